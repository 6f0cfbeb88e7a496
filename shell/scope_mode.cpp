/*
 * Uploads the drive's recording and saves it, one step at a time: options checked, configuration
 * read, drive connected, listing received into the editor, content checked, then written out. Each
 * step gives a status and the first that is not kExitOk ends the run, so nothing is written before
 * the check has passed. The editor buffer of the Program carries the data from one step to the
 * next. RunScopeMode does all this inside a headless run, with the process's own output streams.
 */
#include "shell/scope_mode.h"

#include <iostream>
#include <ostream>

#include "base/text.h"
#include "drivelink/serial.h"
#include "editor/editor_buffer.h"
#include "platform/files.h"
#include "scope/scope_data.h"
#include "scope/scope_file.h"
#include "shell/drive_connection.h"
#include "shell/drive_listing.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/session.h"

namespace klvd {

namespace {

int ReadScopePlan(const ModernOptions& options, std::ostream& err) {
  return OptionsTaken(options, err) ? kExitOk : kExitUsage;
}

// kExitOk when the editor holds a recording, else the status with the
// reason the Scope menu would show.
int CheckRecording(const EditorBuffer& editor, std::ostream& err) {
  if (IsScopeRecording(editor)) return kExitOk;
  // Lines[2] is the third line, so it is looked at only when the count is 3 or more; a shorter
  // answer gets the general message below.
  if (editor.EditorLineCount > 2 && editor.Lines[2].find("ERR 65") != std::string::npos) {
    err << "kelvadrome: NO DATA IS RECORDED... SEE THE RECORD COMMAND (nothing saved)\n";
    return kExitNoRecording;
  }
  err << "kelvadrome: SCOPE DATA NOT VALID: the drive's answer to PLAY is not a recording "
         "(nothing saved)\n";
  return kExitDriveErrors;
}

int SaveRecording(const EditorBuffer& editor, const std::string& target, std::ostream& out,
                  std::ostream& err) {
  const std::string saved =
      "saved " + std::to_string(editor.EditorLineCount) + " lines of SCOPE DATA to ";
  if (target == "-") {
    // Standard output may be a terminal: the drive's text is filtered there
    // (a recording holds none of what the filter drops).
    for (const std::string& line : ScopeFileLines(editor)) out << OutsideText(line) << "\r\n";
    // Flushing brings a failed write to light before the notice claims a save.
    // StandardOutputFailed reads errno, so nothing may come between the two.
    if (!out.flush()) return StandardOutputFailed(err);
    err << "kelvadrome: " << saved << "standard output\n";
    return kExitOk;
  }
  FileSave file(target);
  file.Write(ScopeFileText(editor));
  // Commit gives 0 on success; any other value goes to SaveErrorText and the saved notice is
  // skipped.
  if (const int error = file.Commit(); error != 0) {
    err << "kelvadrome: cannot write " << OutsideText(target) << ": " << SaveErrorText(error)
        << '\n';
    return kExitFileProblem;
  }
  // The notice never goes into the recording's own stream.
  (IsStandardOutput(target) ? err : out) << saved << OutsideText(target) << '\n';
  return kExitOk;
}

}  // namespace

bool WantsScope(const ModernOptions& options) { return !options.scopeFile.empty(); }

int FetchScopeOn(Program& program, const ModernOptions& options, std::ostream& out,
                 std::ostream& err) {
  if (const int status = ReadScopePlan(options, err); status != kExitOk) return status;
  TakeConfiguration(program, err);
  SetDocumentType(program, DocumentKind::ScopeData);

  // Stands before ConnectToDrive so that its destructor runs on each return below, a failed
  // connection included.
  PortClosedAtEnd closePort{program};
  const int connected = ConnectToDrive(program, options.line, err);
  // Written before the status is tested, so that the notices also appear when connecting failed.
  WriteLinkNotices(program, err);
  if (connected != kExitOk) return connected;
  if (const int status = ReceiveListing(program, err); status != kExitOk) return status;
  if (const int status = CheckRecording(program.editor, err); status != kExitOk) return status;
  return SaveRecording(program.editor, options.scopeFile, out, err);
}

int RunScopeMode(const ModernOptions& options, const Settings& settings) {
  // FetchScopeOn checks the options too, but here bad ones end the run before RunHeadlessMode
  // opens the log and transcript files.
  if (ReadScopePlan(options, std::cerr) != kExitOk) {
    std::cerr << "Try 'kelvadrome --help'.\n";
    return kExitUsage;
  }
  return RunHeadlessMode(options, settings, [&options](Program& program) {
    return FetchScopeOn(program, options, std::cout, std::cerr);
  });
}

}  // namespace klvd
