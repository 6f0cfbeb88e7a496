#include "shell/batch_load.h"

#include "drivelink/transmit.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "platform/files.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "shell/drive_connection.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/session.h"

namespace klvd {

namespace {

const std::string kQuote = "\"";

// The file, its checks, the load and the transfer; the result message and
// status, not yet announced.
BatchResult LoadAndTransmit(Program& program, bool unattended, bool disableOk,
                            const std::string& axis) {
  // A port that could not be opened gets no autobaud, so the flag stays
  // clear; every exchange would only time out.
  const bool noPort = !program.comm.Offline && program.drive.Port == nullptr;
  if (program.drive.BatchCommFailed || noPort)
    return {kExitNoDrive, {"SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS."}};

  EditorBuffer& editor = program.editor;
  const std::string name = program.batchFileName;
  editor.CurrentFileName = name;
  const std::string onDisk = name.empty() ? std::string() : FindIgnoringCase(name);
  if (onDisk.empty())
    return {kExitFileProblem, {"SORRY - THE FILE " + kQuote + name + kQuote + " WAS NOT FOUND"}};

  DocumentKind type = DocumentKind::Unknown;
  if (name.find(".DVA") != std::string::npos) {
    type = DocumentKind::AllVariables;
  } else if (name.find(".DTL") != std::string::npos) {
    type = DocumentKind::TlVariables;
  } else {
    return {kExitFileProblem,
            {"SORRY - THE FILE " + kQuote + name + kQuote + " IS NOT VALID.",
             "VALID FILENAMES HAVE THE EXTENSIONS OF .VAR AND .TL"}};
  }
  // A file the editor cannot hold whole is not sent at all: the editor would
  // keep its first lines and the drive get part of a set of variables.
  const long long lines = CountEditorFileLines(onDisk);
  if (lines > kEditorHoldsLines)
    return {
        kExitStoppedEarly,
        {"SORRY - THE FILE " + kQuote + name + kQuote + " HAS " + std::to_string(lines) + " LINES;",
         "ONLY " + std::to_string(kEditorHoldsLines) +
             " FIT IN THE EDITOR - NOTHING WAS TRANSMITTED."}};

  SetDocumentType(program, type);
  editor.CurrentFileName = name;

  // A file that exists but cannot be read in full is not sent: half a set
  // of variables in the drive is worse than none.
  bool loaded = false;
  try {
    loaded = LoadEditorFile(program, onDisk);
  } catch (const CommandAbandoned&) {
    loaded = false;
  }
  if (!loaded)
    return {kExitFileProblem,
            {"SORRY - THE FILE " + kQuote + name + kQuote + " COULD NOT BE LOADED"}};

  BatchResult result{kExitOk, {"THE BATCH MODE IS FINSHED - EXITING TO DOS."}};
  if (program.comm.Offline) {
    // Nothing reached a drive, so the run did not do its job.
    result.exitStatus = kExitNoDrive;
  } else if (!axis.empty() && !AddressAxis(program, axis)) {
    result = {kExitNoDrive,
              {"SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS.",
               "AXIS " + axis + " DID NOT ANSWER."}};
  } else {
    TransmitOptions options;
    options.unattended = unattended;
    options.disableAllowed = unattended && disableOk;
    result.exitStatus = ExitStatusOf(TransmitEditor(program, options));
  }
  return result;
}

}  // namespace

BatchResult RunBatchMode(Program& program, bool unattended, bool disableOk,
                         const std::string& axis) {
  BatchResult result = LoadAndTransmit(program, unattended, disableOk, axis);
  std::string second = result.message.size() > 1 ? result.message[1] : std::string();
  TerminalAnnounce(program, result.message.front(), second);
  program.screen.FillRect(25, 1, 25, kScreenCols, program.colors.NormalAttr, ' ');
  return result;
}

}  // namespace klvd
