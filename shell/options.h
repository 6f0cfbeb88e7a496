// The program's modern options ("--..."), taken off the command line before
// the DOS-style rest of it is read.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct ModernOptions {
  bool help = false;
  bool version = false;
  bool sim = false;        // every COM port is the built-in simulated drive
  bool listPorts = false;  // print the COM mapping and exit
  bool keys = false;       // show the code of every key typed (a terminal check)
  bool disableOk = false;  // batch mode may disable an enabled drive without asking
  std::string port;        // --port COMn
  std::string baud;        // --baud RATE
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
};

// Options may stand anywhere; "--opt VALUE" and "--opt=VALUE" both work for
// options that take a value. "--" ends the options: everything after it
// belongs to the DOS-style line.
ModernOptions TakeModernOptions(const std::vector<std::string>& args);

// The configuration's code of a baud rate ("19200" -> "1" ... "300" ->
// "7"), or "" for a rate the drive does not take.
std::string BaudCodeForRate(const std::string& rate);

// The port code of "COMn" or "n" (1-4, any case), or "".
std::string PortCodeForName(const std::string& port);

// The text of --help.
std::string ModernOptionsHelp(const std::string& programName);

}  // namespace klvd
