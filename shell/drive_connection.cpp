/*
 * Brings up the serial line to the drive in steps, and a step that fails ends the run with a
 * message and the no-drive status. Connecting works on the settings the program already holds,
 * with command-line values put in their place first. Then the port is opened, the drive is woken
 * and, when one is requested, an axis is addressed. Between these steps waiting input is drained
 * into the terminal window, because a leftover prompt would count as the next answer.
 */
#include "shell/drive_connection.h"

#include <ostream>
#include <vector>

#include "base/text.h"
#include "drivelink/comm_setup.h"
#include "drivelink/exchange.h"
#include "drivelink/port_map.h"
#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "screen/colors.h"
#include "screen/terminal_window.h"
#include "shell/configuration.h"
#include "shell/exit_status.h"
#include "shell/program.h"

namespace klvd {

void TakeConfiguration(Program& program, std::ostream& err) {
  ReadConfiguration(program);
  if (const std::string problem = ConfigurationProblemText(program.config); !problem.empty())
    err << "kelvadrome: " << problem << '\n';
  TerminalReset(program);
  ComputeAttributes(program.colors, program.screen);
}

bool AddressAxis(Program& program, const std::string& axis) {
  // A prompt still waiting would be taken for the axis's answer.
  TerminalWrite(program, ComRead(program, ComWaiting(program)));
  SendToDrive(program, "\\" + axis + "\r");
  std::string answer;
  // The text read is shown even when no prompt came; only the count decides the result.
  const int answered = ReadUntilPrompt(program, false, answer);
  TerminalWrite(program, answer);
  return answered != 0;
}

int ConnectToDrive(Program& program, const LineOptions& request, std::ostream& err) {
  CommSettings& comm = program.comm;
  if (request.portCode) comm.ComPortCode = *request.portCode;
  if (request.baudCode) comm.BaudCode = *request.baudCode;
  // The mapping follows the override, so that what it derives in comm belongs to the rate chosen
  // for this run.
  MapBaudCode(comm.BaudCode, comm);
  if (comm.Offline) {
    err << "kelvadrome: the configuration says offline; give --baud RATE to reach the drive\n";
    return kExitNoDrive;
  }
  const ComPort port = comm.ComPortCode;
  const std::vector<std::string>& devices = program.config.ComPorts.devices;
  // Port numbers start at 1 and the list at 0, so COM3 looks at index 2. With no port chosen the
  // index is the list's size, which the next test refuses before devices[index] is read.
  const std::size_t index =
      port == ComPort::None ? devices.size() : static_cast<std::size_t>(PortNumber(port) - 1);
  if (index >= devices.size() || devices[index].empty()) {
    const std::string code = PortCodeText(port);
    err << "kelvadrome: COM" << code << " has no device (set KLVD_COM" << code
        << " or use --sim)\n";
    return kExitNoDrive;
  }
  MapPortCode(program, port);

  TerminalWrite(program,
                "** OPENING " + comm.ComPortName + " AT " + comm.BaudText + " BAUD **\r\n");
  TerminalWrite(program, "** " + ComDeviceNotice(program) + " **\r\n");
  if (const int error = ComOpen(program, PortOpenText(program)); error != 0) {
    err << "kelvadrome: could not open " << comm.ComPortName << " (" << OutsideText(devices[index])
        << "): error " << error << '\n';
    return kExitNoDrive;
  }
  // Has to be set before Autobaud runs, which here must wait for a clean prompt.
  program.drive.CheckPromptAfterAutobaud = true;
  if (!Autobaud(program)) {
    err << "kelvadrome: no drive answered on " << comm.ComPortName << " at " << comm.BaudText
        << " baud\n";
    return kExitNoDrive;
  }
  // The prompts that answered the autobaud would be taken for the first
  // command's echo.
  TerminalWrite(program, ComRead(program, ComWaiting(program)));

  if (!request.axis.empty() && !AddressAxis(program, request.axis)) {
    err << "kelvadrome: axis " << request.axis << " did not answer\n";
    return kExitNoDrive;
  }
  return kExitOk;
}

void WriteLinkNotices(Program& program, std::ostream& err) {
  // A run that ended before it had a port has no notices to take.
  if (program.drive.Port == nullptr) return;
  for (const std::string& notice : program.drive.Port->TakeNotices())
    err << "kelvadrome: " << DeviceNoticeText(program.comm.ComPortName, notice) << '\n';
}

// The guard holds only a reference, so the program must outlive it.
PortClosedAtEnd::~PortClosedAtEnd() { ComClose(program); }

}  // namespace klvd
