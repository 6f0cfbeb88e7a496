#include "shell/plot_export.h"

#include <iostream>

#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "platform/console_font.h"
#include "platform/files.h"
#include "platform/null_devices.h"
#include "platform/png_file.h"
#include "platform/real_clock.h"
#include "platform/serial_port.h"
#include "scope/scope_data.h"
#include "scope/scope_plot.h"
#include "screen/colors.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace klvd {

namespace {

// Nobody is there to press a key: a wait for one (an error box of the
// loader) ends the run instead of hanging it.
struct WaitedForAKey {};

class NoWaitClock : public RealClock {
 public:
  void WaitUntil(double deadline) override {
    // Only an endless wait throws; a wait with a finite deadline still runs on the real clock.
    if (deadline == kForever) throw WaitedForAKey{};
    RealClock::WaitUntil(deadline);
  }
};

std::string BaseName(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  // "runs/a.csv" gives "a.csv"; a path without a slash comes back whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Fail(const std::string& text) {
  std::cerr << "kelvadrome: " << text << '\n';
  return 1;
}

}  // namespace

int RenderScopeFileToPng(const std::string& csvPath, const std::string& pngPath,
                         const Settings& settings) {
  // The devices are declared before the Program, so they are destroyed after it.
  NullDisplay display(true);
  NoKeys keyboard;
  NoMouse mouse;
  NoWaitClock clock;
  NoSerialPorts serial;
  Platform platform{display, keyboard, mouse, clock, serial, settings};
  Program program(platform);
  // The colours of a colour display at start-up.
  program.video.AdapterCode = 7;
  SetVideoDefaultColors(program);
  ComputeAttributes(program.colors, program.screen);

  const std::string onDisk = FindIgnoringCase(csvPath);
  if (onDisk.empty()) return Fail(csvPath + ": no such file");
  SetDocumentType(program, DocumentKind::ScopeData);
  program.editor.CurrentFileName = BaseName(csvPath);
  bool loaded = false;
  // The exception of NoWaitClock ends here too, so a loader that waits for a key counts as a
  // failed load.
  try {
    loaded = LoadEditorFile(program, onDisk);
  } catch (...) {
    loaded = false;
  }
  if (!loaded) return Fail(csvPath + ": the file could not be read");
  StripScopeTimeColumn(program.editor);
  if (!IsScopeRecording(program.editor)) return Fail(csvPath + ": not a scope recording (no RECORDING on its first line)");
  ScopeDataSet data = ParseScopeData(program.editor);
  // Checked before the view is made, because `data` is moved into it and must not be read
  // afterwards.
  if (data.sampleCount <= 0) return Fail(csvPath + ": SCOPE DATA NOT VALID (no samples)");

  // A missing font only warns: the picture is still written and the status can still be 0.
  if (!FindPlotFont(program.scope.plotFont, CString(program.platform.settings.font)))
    std::cerr << "kelvadrome: no 8 x 8 console font found (set KLVD_FONT): the plot has no texts\n";
  ScopePlotView view(std::move(data), program.editor.CurrentFileName, program.scope.plotFont);
  view.SetMode(true, program.colors.NormalFg, program.colors.NormalBg);
  view.Start();
  std::string error;
  if (!WritePng(view.Frame(), pngPath, error)) return Fail(pngPath + ": " + error);
  return 0;
}

}  // namespace klvd
