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
#include "drivelink/transmit.h"
#include "drivelink/variable_diff.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "platform/files.h"
#include "screen/runtime_error.h"
#include "shell/drive_connection.h"
#include "shell/drive_listing.h"
#include "shell/json_report.h"
#include "shell/program.h"
#include "shell/session.h"

namespace klvd {

namespace {

namespace fs = std::filesystem;

enum class Mode { Dump, DumpTl, Diff, SendChanged };

struct Request {
  Mode mode = Mode::Diff;
  std::string file;
  LineOptions line;
};

// The request the options make, or kExitUsage with the reasons written.
int ReadRequest(const ModernOptions& options, Request& request, std::ostream& err) {
  bool ok = OptionsTaken(options, err);
  std::vector<std::pair<Mode, const std::string*>> modes;
  if (!options.dumpFile.empty()) modes.push_back({Mode::Dump, &options.dumpFile});
  if (!options.dumpTlFile.empty()) modes.push_back({Mode::DumpTl, &options.dumpTlFile});
  if (!options.diffFile.empty()) modes.push_back({Mode::Diff, &options.diffFile});
  if (!options.sendChangedFile.empty())
    modes.push_back({Mode::SendChanged, &options.sendChangedFile});
  if (modes.size() != 1) {
    err << "kelvadrome: give one of --dump, --dump-tl, --diff and --send-changed\n";
    ok = false;
  } else {
    request.mode = modes.front().first;
    request.file = *modes.front().second;
  }
  request.line = options.line;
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
  // Collects line indexes, not texts, because the same indexes are used again to report what was
  // sent. Sorting restores the file's order whatever order the comparison used.
  std::vector<int> changed;
  for (const VariableComparison& variable : diff.variables)
    if (variable.state == VariableState::Differs) changed.push_back(variable.lineIndex);
  std::sort(changed.begin(), changed.end());
  const int unknown = diff.CountOf(VariableState::Unknown);
  if (unknown > 0)
    err << "kelvadrome: " << unknown << " variable(s) unknown to the drive are not sent\n";
  if (changed.empty()) {
    err << "kelvadrome: nothing to send\n";
    // Variables the drive does not know still count as a difference, so a run with nothing to send
    // is not reported as a full match.
    return unknown > 0 ? kExitSomeDiffer : kExitOk;
  }

  EditorBuffer& editor = program.editor;
  // The buffer still holds the drive's listing, which must go before the lines to send are put in.
  ClearEditor(editor);
  for (std::size_t i = 0; i < changed.size(); ++i)
    editor.Lines[i] = fileLines[static_cast<std::size_t>(changed[i])];
  editor.EditorLineCount = static_cast<int>(changed.size());

  TransmitOptions transmit;
  transmit.unattended = true;
  // An enabled drive may be disabled for the transfer only when the user allowed it with
  // --disable-ok; otherwise the transfer ends as DriveEnabled.
  transmit.disableAllowed = options.disableOk;
  const TransmitResult result = TransmitEditor(program, transmit);
  const int status = ExitStatusOf(result);
  switch (result) {
    case TransmitResult::Completed:
    case TransmitResult::CompletedWithErrors:
      // Lists the lines in both completed cases, so a line the drive answered with ERR is listed
      // as sent too.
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
  // Unknown variables change only a successful status; a status from the transfer itself has
  // precedence.
  if (status == kExitOk && unknown > 0) return kExitSomeDiffer;
  return status;
}

}  // namespace

// Names the same four options as ReadRequest; a new mode has to be added in both, or it would
// never be reached or would be refused.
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
