#include "shell/automation.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

#include "base/text.h"
#include "drivelink/comm_setup.h"
#include "drivelink/exchange.h"
#include "drivelink/port_map.h"
#include "drivelink/receive.h"
#include "drivelink/serial.h"
#include "drivelink/transmit.h"
#include "drivelink/variable_diff.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "platform/files.h"
#include "platform/logging_serial.h"
#include "platform/null_devices.h"
#include "platform/real_clock.h"
#include "platform/serial_ports.h"
#include "screen/colors.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "screen/video.h"
#include "shell/batch.h"
#include "shell/configuration.h"
#include "shell/drive_connection.h"
#include "shell/json_report.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/startup.h"
#include "shell/transcript.h"

namespace klvd {

namespace {

namespace fs = std::filesystem;

enum class Mode { Dump, DumpTl, Diff, SendChanged };

struct Request {
  Mode mode = Mode::Diff;
  std::string file;
  LineRequest line;
};

// The request the options make, or kExitUsage with the reasons written.
int ReadRequest(const ModernOptions& options, Request& request, std::ostream& err) {
  std::vector<std::pair<Mode, const std::string*>> modes;
  if (!options.dumpFile.empty()) modes.push_back({Mode::Dump, &options.dumpFile});
  if (!options.dumpTlFile.empty()) modes.push_back({Mode::DumpTl, &options.dumpTlFile});
  if (!options.diffFile.empty()) modes.push_back({Mode::Diff, &options.diffFile});
  if (!options.sendChangedFile.empty())
    modes.push_back({Mode::SendChanged, &options.sendChangedFile});
  bool ok = true;
  if (modes.size() != 1) {
    err << "kelvadrome: give one of --dump, --dump-tl, --diff and --send-changed\n";
    ok = false;
  } else {
    request.mode = modes.front().first;
    request.file = *modes.front().second;
  }
  if (!ReadLineRequest(options, request.line, err)) ok = false;
  return ok ? kExitOk : kExitUsage;
}

// Variables or TL variables, chosen as batch mode chooses them: by ".DTL" in
// the file's name.
DocumentKind DocumentTypeFor(const Request& request) {
  switch (request.mode) {
    case Mode::Dump:
      return DocumentKind::AllVariables;
    case Mode::DumpTl:
      return DocumentKind::TlVariables;
    case Mode::Diff:
    case Mode::SendChanged:
      break;
  }
  return UpperCase(request.file).find(".DTL") != std::string::npos ? DocumentKind::TlVariables
                                                                   : DocumentKind::AllVariables;
}

std::vector<std::string> EditorLines(const EditorBuffer& editor) {
  return {editor.Lines.begin(), editor.Lines.begin() + editor.EditorLineCount};
}

// The file as the transfer would get it from the editor (tabs expanded,
// trailing blanks removed, an EXIT line ending it).
int LoadFile(Program& program, const Request& request, std::vector<std::string>& lines,
             std::ostream& err) {
  std::error_code error;
  if (fs::is_directory(request.file, error)) {
    err << "kelvadrome: " << OutsideText(request.file) << " is a directory\n";
    return kExitFileProblem;
  }
  {
    std::ifstream probe(request.file, std::ios::binary);
    if (!probe) {
      err << "kelvadrome: cannot read " << OutsideText(request.file) << ": " << std::strerror(errno)
          << '\n';
      return kExitFileProblem;
    }
  }
  // The editor would keep only the file's first lines: a diff of them would
  // pass over the rest, and sending them would leave the drive with part of
  // a set of variables.
  if (const long long count = CountEditorFileLines(request.file); count > kEditorHoldsLines) {
    err << "kelvadrome: " << OutsideText(request.file) << " has " << count << " lines; only "
        << kEditorHoldsLines << " fit in the editor: nothing was compared or sent\n";
    return kExitStoppedEarly;
  }
  program.editor.CurrentFileName = request.file;
  bool loaded = false;
  try {
    loaded = LoadEditorFile(program, request.file);
  } catch (const CommandAbandoned&) {
    loaded = false;
  }
  if (!loaded) {
    err << "kelvadrome: " << OutsideText(request.file) << " could not be read in full\n";
    return kExitFileProblem;
  }
  lines = EditorLines(program.editor);
  ClearEditor(program.editor);
  return kExitOk;
}

// The drive's answer, one line for a message: outside text, filtered.
std::string AnswerForMessage(const EditorBuffer& editor, bool bell) {
  std::string first = editor.EditorLineCount > 0 ? OutsideText(editor.Lines[0]) : std::string();
  if (first.size() > 60) first = first.substr(0, 60) + "...";
  if (bell) first = first.empty() ? "a bell" : "a bell and " + first;
  return first.empty() ? "an empty line" : first;
}

// The listing to standard output ("-") or to the file.
int SaveListing(const EditorBuffer& editor, const std::string& file, std::ostream& out,
                std::ostream& err) {
  const std::string where = file == "-" ? std::string("standard output") : file;
  if (file == "-") {
    for (int i = 0; i < editor.EditorLineCount; ++i) out << editor.Lines[i] << "\r\n";
    if (!out.flush()) return StandardOutputFailed(err);
  } else {
    FileSave save(file);
    for (int i = 0; i < editor.EditorLineCount; ++i) save.Write(editor.Lines[i] + "\r\n");
    if (const int error = save.Commit(); error != 0) {
      err << "kelvadrome: cannot write " << OutsideText(file) << ": " << SaveErrorText(error)
          << '\n';
      return kExitFileProblem;
    }
  }
  // The notice never goes into the listing's own stream.
  const bool listingOnOut = file == "-" || IsStandardOutput(file);
  (listingOnOut ? err : out) << "saved " << editor.EditorLineCount << " lines of "
                             << editor.TypeDescription << " to " << OutsideText(where) << '\n';
  return kExitOk;
}

int Dump(Program& program, const Request& request, std::ostream& out, std::ostream& err) {
  if (const int status = ReceiveListing(program, err); status != kExitOk) return status;
  EditorBuffer& editor = program.editor;
  if (editor.DocumentType == DocumentKind::TlVariables &&
      editor.Lines[0].find(program.branding.DriveName) == std::string::npos) {
    err << "kelvadrome: ERROR - INVALID START OF TL VARIABLE DATA (nothing saved)\n";
    return kExitDriveErrors;
  }
  return SaveListing(editor, request.file, out, err);
}

// Sends the lines of the file whose values the drive does not hold, in the
// file's order.
int SendChanged(Program& program, const ModernOptions& options,
                const std::vector<std::string>& fileLines, const VariableDiff& diff,
                std::ostream& out, std::ostream& err) {
  std::vector<int> changed;
  for (const VariableComparison& variable : diff.variables)
    if (variable.state == VariableState::Differs) changed.push_back(variable.lineIndex);
  std::sort(changed.begin(), changed.end());
  const int unknown = diff.CountOf(VariableState::Unknown);
  if (unknown > 0)
    err << "kelvadrome: " << unknown << " variable(s) unknown to the drive are not sent\n";
  if (changed.empty()) {
    err << "kelvadrome: nothing to send\n";
    return unknown > 0 ? kExitSomeDiffer : kExitOk;
  }

  EditorBuffer& editor = program.editor;
  ClearEditor(editor);
  for (std::size_t i = 0; i < changed.size(); ++i)
    editor.Lines[i] = fileLines[static_cast<std::size_t>(changed[i])];
  editor.EditorLineCount = static_cast<int>(changed.size());

  TransmitOptions transmit;
  transmit.unattended = true;
  transmit.disableAllowed = options.disableOk;
  const TransmitResult result = TransmitEditor(program, transmit);
  const int status = ExitStatusOf(result);
  switch (result) {
    case TransmitResult::Completed:
    case TransmitResult::CompletedWithErrors:
      for (int index : changed)
        out << "sent: " << TransmitCommandText(fileLines[static_cast<std::size_t>(index)]) << '\n';
      if (result == TransmitResult::CompletedWithErrors)
        err << "kelvadrome: the drive answered ERR to some lines\n";
      break;
    case TransmitResult::DriveEnabled:
      err << "kelvadrome: the drive is enabled and was left enabled; nothing was sent "
             "(--disable-ok lets it be disabled first)\n";
      break;
    default:
      err << "kelvadrome: the transfer stopped early; lines before the failing one were sent\n";
      break;
  }
  if (status == kExitOk && unknown > 0) return kExitSomeDiffer;
  return status;
}

bool DotsOrBlank(const std::string& line) {
  return line.find_first_not_of(". ") == std::string::npos;
}

// The keyboard of a run with nobody there: no keys, but a wait that only a
// key can end gets one Enter; a run that keeps waiting is stopped.
class HeadlessKeyboard : public Keyboard {
 public:
  int Poll() override {
    if (!pending_) return 0;
    pending_ = false;
    return '\r';
  }
  bool KeyWaiting() override { return pending_; }

  void GiveEnter() {
    if (++given_ > kMostKeys) throw NoPersonPresent{};
    pending_ = true;
  }
  int Given() const { return given_; }

 private:
  static constexpr int kMostKeys = 10;
  bool pending_ = false;
  int given_ = 0;
};

class HeadlessClock : public RealClock {
 public:
  explicit HeadlessClock(HeadlessKeyboard& keyboard) : keyboard_(keyboard) {}
  void WaitUntil(double deadline) override {
    if (deadline == kForever) {
      keyboard_.GiveEnter();
      return;
    }
    RealClock::WaitUntil(deadline);
  }

 private:
  HeadlessKeyboard& keyboard_;
};

}  // namespace

int ReceiveListing(Program& program, std::ostream& err) {
  // Only a listing that ended at the drive's prompt is announced as
  // received; one stopped because the editor was full is not.
  bool complete = false;
  const std::string receivedNotice = " RECEIVED FROM " + program.branding.DriveShort;
  std::string seen;
  auto echo = program.TerminalEcho;
  program.TerminalEcho = [&](std::string_view text) {
    seen.append(text);
    if (seen.find(receivedNotice) != std::string::npos) complete = true;
    if (seen.size() > 4 * receivedNotice.size()) seen.erase(0, seen.size() - receivedNotice.size());
    if (echo) echo(text);
  };
  bool bell = false;
  const int ok = ReceiveFromDrive(program, &bell);
  program.TerminalEcho = echo;
  if (ok == 0) {
    err << "kelvadrome: the drive's listing did not arrive (no answer within the time-outs)\n";
    return kExitNoDrive;
  }
  if (!complete) {
    err << "kelvadrome: the drive's listing is longer than " << EditorBuffer::EditorMaxLines + 1
        << " lines; it was stopped\n";
    return kExitStoppedEarly;
  }
  // A recording (PLAY) is checked as a recording by its caller.
  const bool variables = program.editor.DocumentType != DocumentKind::ScopeData;
  if (bell || (variables && !IsVariableListing(EditorLines(program.editor)))) {
    err << "kelvadrome: the drive answered " << AnswerForMessage(program.editor, bell)
        << " instead of a listing: nothing was saved or compared\n";
    return kExitDriveErrors;
  }
  return kExitOk;
}

int StandardOutputFailed(std::ostream& err) {
  if (errno != EPIPE) err << "kelvadrome: cannot write to standard output\n";
  return kExitFileProblem;
}

bool WantsAutomation(const ModernOptions& options) {
  return !options.dumpFile.empty() || !options.dumpTlFile.empty() || !options.diffFile.empty() ||
         !options.sendChangedFile.empty();
}

int RunAutomationOn(Program& program, const ModernOptions& options, std::ostream& out,
                    std::ostream& err) {
  Request request;
  if (const int status = ReadRequest(options, request, err); status != kExitOk) return status;

  TakeConfiguration(program, err);
  SetDocumentType(program, DocumentTypeFor(request));

  std::vector<std::string> fileLines;
  if (request.mode == Mode::Diff || request.mode == Mode::SendChanged) {
    if (const int status = LoadFile(program, request, fileLines, err); status != kExitOk)
      return status;
  }

  PortClosedAtEnd closePort{program};
  const int connected = ConnectToDrive(program, request.line, err);
  WriteLinkNotices(program, err);
  if (connected != kExitOk) return connected;

  if (request.mode == Mode::Dump || request.mode == Mode::DumpTl)
    return Dump(program, request, out, err);

  if (const int status = ReceiveListing(program, err); status != kExitOk) return status;
  const VariableDiff diff = CompareVariables(fileLines, EditorLines(program.editor));
  if (options.json && request.mode == Mode::Diff) {
    out << DiffJson(diff, fileLines) << '\n';
  } else {
    for (const VariableComparison& variable : diff.variables)
      out << OutsideText(DescribeComparison(variable)) << '\n';
  }
  for (int index : diff.otherLines)
    err << "kelvadrome: line " << index + 1 << " sets no variable and is not compared: "
        << OutsideText(fileLines[static_cast<std::size_t>(index)]) << '\n';
  const int differing = static_cast<int>(diff.variables.size()) - diff.CountOf(VariableState::Same);
  err << "kelvadrome: " << differing << " of " << diff.variables.size()
      << " variable(s) differ or are unknown to the drive\n";
  if (request.mode == Mode::Diff) return diff.AllSame() ? kExitOk : kExitSomeDiffer;
  return SendChanged(program, options, fileLines, diff, out, err);
}

struct HeadlessSession::Parts {
  Parts(const Settings& settings, SerialLog* log, std::function<void(const std::string&)> sink)
      : made(display, keyboard, mouse, clock, settings, log),
        program(made.program()),
        lines(std::move(sink)) {}

  HeadlessKeyboard keyboard;
  HeadlessClock clock{keyboard};
  NullDisplay display;
  NoMouse mouse;
  MadeProgram made;
  Program& program;
  // The editor here is no one's typing: a terminate signal rescues
  // nothing, it only gives the port back.
  ExitStep givePortBack{[this] { GivePortBack(program); }};
  TerminalLinePrinter printer;
  std::function<void(const std::string&)> lines;
};

HeadlessSession::HeadlessSession(const ModernOptions& options, const Settings& settings,
                                 const std::string& commandLine, SerialLog* log,
                                 std::function<void(const std::string&)> lines)
    : parts_(std::make_unique<Parts>(settings, log, std::move(lines))) {
  Parts& parts = *parts_;
  Program& program = parts.program;
  program.TerminalEcho = [&parts](std::string_view text) {
    // The window's codes as they were given, less what a terminal would
    // take as a control (DEL and the C1 bytes among them).
    for (const std::string& line : parts.printer.Feed(text))
      if (parts.lines) parts.lines(WithoutControlBytes(line));
  };
  PrepareProgram(program, settings, options.sim, commandLine);
  program.config.ProblemsToStandardError = true;
}

HeadlessSession::~HeadlessSession() = default;

Program& HeadlessSession::program() { return parts_->program; }

int HeadlessSession::BoxesClosed() const { return parts_->keyboard.Given(); }

void HeadlessSession::FinishLines() {
  const std::string partial = parts_->printer.TakePartial();
  if (!partial.empty() && parts_->lines) parts_->lines(WithoutControlBytes(partial));
}

int RunHeadlessMode(const ModernOptions& options, const Settings& settings,
                    const HeadlessWork& work) {
  std::unique_ptr<SerialLog> log;
  if (!OpenSerialLogOption(options, log)) return kExitFileProblem;
  std::unique_ptr<Transcript> transcript;
  if (!OpenTranscriptOption(options.transcriptFile, options.timestamps, transcript))
    return kExitFileProblem;

  int status = kExitStoppedEarly;
  {
    HeadlessSession session(options, settings, "", log.get(), [](const std::string& line) {
      if (!DotsOrBlank(line)) std::cerr << line << '\n';
    });
    if (transcript != nullptr) transcript->Attach(session.program());
    try {
      status = work(session.program());
    } catch (const NoPersonPresent&) {
      ComClose(session.program());
      status = kExitStoppedEarly;
      std::cerr << "kelvadrome: stopped: the run kept waiting for keys and there is no one "
                   "to press them\n";
    }
    session.FinishLines();
  }
  if (!std::cout.flush() && status != kExitFileProblem) status = StandardOutputFailed(std::cerr);
  status = CloseTranscriptOption(transcript.get(), status);
  return CloseSerialLogOption(options, log.get(), status);
}

int RunAutomation(const ModernOptions& options, const Settings& settings) {
  Request request;
  if (const int status = ReadRequest(options, request, std::cerr); status != kExitOk) {
    std::cerr << "Try 'kelvadrome --help'.\n";
    return status;
  }
  return RunHeadlessMode(options, settings, [&options](Program& program) {
    return RunAutomationOn(program, options, std::cout, std::cerr);
  });
}

}  // namespace klvd
