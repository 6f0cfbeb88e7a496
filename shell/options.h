// The program's modern options ("--..."), taken off the command line before
// the DOS-style rest of it is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drivelink/comm_settings.h"

namespace klvd {

// The line a run talks on, taken from --port, --baud, --axis and the
// device of the command line once they have been checked. Every mode reads
// the line from here, not from the options as given.
struct LineOptions {
  // PortCodeForName's (COM1 with a device); none: the configured port.
  std::optional<ComPort> portCode;
  std::optional<BaudRate> baudCode;  // BaudRateFromText's; none: the configured rate
  std::string axis;                  // in capitals; "": no addressing
  // The device that stands as COM1 of this run; "": the configured COM port.
  std::string device;
};

struct ModernOptions {
  bool help = false;
  bool version = false;
  bool sim = false;        // every COM port is the built-in simulated drive
  bool listPorts = false;  // print the COM mapping and exit
  bool keys = false;       // show the code of every key typed (a terminal check)
  bool disableOk = false;  // batch mode may disable an enabled drive without asking
  std::string port;        // --port COMn
  std::string baud;        // --baud RATE, -b RATE
  // DEVICE or --port DEVICE: the device this run talks to, standing as COM1
  // ("/dev/ttyUSB0", "tcp:HOST:PORT", "rfc2217:HOST:PORT" or "sim"); ""
  // for the configured COM port.
  std::string device;
  std::string transcriptFile;  // --transcript FILE: the terminal window as text lines
  bool timestamps = false;     // --timestamps: the local time before each of them
  // Scope: render a scope file to a PNG without a terminal.
  std::string plotFile;    // --plot FILE.CSV
  std::string pngFile;     // --png OUT.PNG
  // Automation: each runs without the start-up screen and ends the program.
  std::string dumpFile;         // --dump FILE: all variables to a file
  std::string dumpTlFile;       // --dump-tl FILE: the TL variables to a file
  std::string diffFile;         // --diff FILE: compare a variables file with the drive
  std::string sendChangedFile;  // --send-changed FILE: transmit only what differs
  std::string logFile;          // --log FILE: every byte to and from the drive
  std::string axis;             // --axis X: address one axis first
  // Watch: a live chart of drive variables, and a data log.
  std::string watch;       // --watch NAME[,NAME...]
  std::string csvFile;     // --csv FILE: every sample to FILE
  std::string seconds;     // --seconds N: end after N seconds
  bool sameScale = false;  // --same-scale: one scale for every trace
  // Scripts: commands typed at the drive, the recording fetched, JSON out.
  std::vector<std::string> commands;  // --command TEXT (repeatable; "-": standard input)
  std::string scopeFile;              // --scope FILE.CSV ("-": standard output)
  bool json = false;                  // --json: one JSON document on standard output
  std::vector<std::string> errors;  // one line per option that could not be taken
  // What is left, joined with blanks, as DOS delivered its command line.
  std::string dosCommandLine;
  // --port, --baud, --axis and the device, checked (empty when refused).
  LineOptions line;
};

// Options may stand anywhere; "--opt VALUE" and "--opt=VALUE" both work for
// options that take a value, "-b RATE" and "-bRATE" for the short one. An
// argument before "--" that names a device (see DeviceArgument) is the
// device; the other arguments are the DOS-style line. "--" ends the
// options: everything after it belongs to the DOS-style line. An argument
// that starts with "-" and is no option is an error that names the nearest
// option; so are arguments the chosen mode does not use.
ModernOptions TakeModernOptions(const std::vector<std::string>& args);

// The device an argument names, or "" when it names none and so belongs to
// the DOS-style line: "sim" (any case), tcp:HOST:PORT, rfc2217:HOST:PORT, a
// path starting "/dev/", a path with a "/" to a character device (made
// absolute, a link kept as it was given) or a bare tty name such as
// "ttyUSB0" for a character device in /dev.
std::string DeviceArgument(const std::string& arg);

// The option nearest to an unknown `given` one ("-v" -> "-V", "--lst-ports"
// -> "--list-ports"), "" when none is near or two are equally near.
std::string NearestOption(const std::string& given);

// The port of "COMn" or "n" (1-4, any case), or nullopt.
std::optional<ComPort> PortCodeForName(const std::string& port);

// The text of --help.
std::string ModernOptionsHelp(const std::string& programName);

}  // namespace klvd
