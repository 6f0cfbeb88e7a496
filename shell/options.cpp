#include "shell/options.h"

#include <utility>

#include "base/text.h"

namespace klvd {

std::string BaudCodeForRate(const std::string& rate) {
  static constexpr std::pair<const char*, const char*> kRates[] = {
      {"19200", "1"}, {"9600", "2"}, {"4800", "3"}, {"2400", "4"},
      {"1200", "5"},  {"600", "6"},  {"300", "7"},
  };
  for (const auto& [text, code] : kRates)
    if (rate == text) return code;
  return {};
}

std::string PortCodeForName(const std::string& port) {
  const std::string name = UpperCase(port);
  const std::string digit = name.size() == 4 && name.rfind("COM", 0) == 0 ? name.substr(3) : name;
  if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '4') return digit;
  return {};
}

namespace {

// The options that are switched on by being there, and those that take a
// value.
constexpr std::pair<const char*, bool ModernOptions::*> kFlags[] = {
    {"--help", &ModernOptions::help},           {"--version", &ModernOptions::version},
    {"--sim", &ModernOptions::sim},             {"--list-ports", &ModernOptions::listPorts},
    {"--keys", &ModernOptions::keys},           {"--disable-ok", &ModernOptions::disableOk},
    {"--same-scale", &ModernOptions::sameScale}, {"--json", &ModernOptions::json},
};
constexpr std::pair<const char*, std::string ModernOptions::*> kValues[] = {
    {"--port", &ModernOptions::port},
    {"--baud", &ModernOptions::baud},
    {"--plot", &ModernOptions::plotFile},
    {"--png", &ModernOptions::pngFile},
    {"--dump", &ModernOptions::dumpFile},
    {"--dump-tl", &ModernOptions::dumpTlFile},
    {"--diff", &ModernOptions::diffFile},
    {"--send-changed", &ModernOptions::sendChangedFile},
    {"--log", &ModernOptions::logFile},
    {"--axis", &ModernOptions::axis},
    {"--watch", &ModernOptions::watch},
    {"--csv", &ModernOptions::csvFile},
    {"--seconds", &ModernOptions::seconds},
    {"--scope", &ModernOptions::scopeFile},
};
// The options that may be given more than once, each value kept in order.
constexpr std::pair<const char*, std::vector<std::string> ModernOptions::*> kLists[] = {
    {"--command", &ModernOptions::commands},
};

bool ModernOptions::*FlagFor(const std::string& name) {
  for (const auto& [text, field] : kFlags)
    if (name == text) return field;
  return nullptr;
}

std::string ModernOptions::*ValueFor(const std::string& name) {
  for (const auto& [text, field] : kValues)
    if (name == text) return field;
  return nullptr;
}

std::vector<std::string> ModernOptions::*ListFor(const std::string& name) {
  for (const auto& [text, field] : kLists)
    if (name == text) return field;
  return nullptr;
}

// The modes of a run, of which a run does one: each given with another is
// refused, naming both. A new mode joins with one line.
struct RunMode {
  const char* name;
  bool (*given)(const ModernOptions&);
};
constexpr RunMode kRunModes[] = {
    {"batch mode (/L)",
     [](const ModernOptions& o) {
       return UpperCase(o.dosCommandLine).find("/L") != std::string::npos;
     }},
    {"--dump", [](const ModernOptions& o) { return !o.dumpFile.empty(); }},
    {"--dump-tl", [](const ModernOptions& o) { return !o.dumpTlFile.empty(); }},
    {"--diff", [](const ModernOptions& o) { return !o.diffFile.empty(); }},
    {"--send-changed", [](const ModernOptions& o) { return !o.sendChangedFile.empty(); }},
    {"--watch", [](const ModernOptions& o) { return !o.watch.empty(); }},
    {"--plot", [](const ModernOptions& o) { return !o.plotFile.empty(); }},
    {"--list-ports", [](const ModernOptions& o) { return o.listPorts; }},
    {"--keys", [](const ModernOptions& o) { return o.keys; }},
    {"--command", [](const ModernOptions& o) { return !o.commands.empty(); }},
    {"--scope", [](const ModernOptions& o) { return !o.scopeFile.empty(); }},
};

// "A and B: one mode per run" for the first two modes given, or "".
std::string TwoModesProblem(const ModernOptions& options) {
  const char* first = nullptr;
  for (const RunMode& mode : kRunModes) {
    if (!mode.given(options)) continue;
    if (first != nullptr) return std::string(first) + " and " + mode.name + ": one mode per run";
    first = mode.name;
  }
  return {};
}

bool IsAxis(const std::string& axis) {
  const std::string upper = UpperCase(axis);
  const char c = upper.empty() ? '\0' : upper[0];
  return upper.size() == 1 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
}

}  // namespace

ModernOptions TakeModernOptions(const std::vector<std::string>& args) {
  ModernOptions options;
  // The short forms most programs answer, but only as the whole command
  // line: anywhere else they belong to the DOS-style line.
  if (args.size() == 1 && args[0] == "-h") {
    options.help = true;
    return options;
  }
  if (args.size() == 1 && args[0] == "-V") {
    options.version = true;
    return options;
  }
  std::vector<std::string> rest;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      rest.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    auto takeValue = [&](std::string& into) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          options.errors.push_back(name + " needs a value");
          return false;
        }
        value = args[++i];
      }
      into = value;
      return true;
    };
    auto noValue = [&](bool& flag) {
      if (hasValue) options.errors.push_back(name + " takes no value");
      flag = true;
    };
    if (const auto flag = FlagFor(name)) {
      noValue(options.*flag);
    } else if (const auto field = ValueFor(name)) {
      takeValue(options.*field);
    } else if (const auto list = ListFor(name)) {
      if (std::string item; takeValue(item)) (options.*list).push_back(item);
    } else {
      options.errors.push_back("unknown option " + name);
    }
  }
  if (!options.port.empty() && PortCodeForName(options.port).empty())
    options.errors.push_back("--port takes COM1, COM2, COM3 or COM4");
  if (!options.baud.empty() && BaudCodeForRate(options.baud).empty())
    options.errors.push_back("--baud takes 300, 600, 1200, 2400, 4800, 9600 or 19200");
  if (options.plotFile.empty() != options.pngFile.empty())
    options.errors.push_back("--plot and --png go together");
  if (options.watch.empty() &&
      (!options.csvFile.empty() || !options.seconds.empty() || options.sameScale))
    options.errors.push_back("--csv, --seconds and --same-scale go with --watch");
  if (!options.axis.empty() && !IsAxis(options.axis))
    options.errors.push_back("--axis takes one of 0-9 and A-F");
  if (options.json && !options.listPorts && options.diffFile.empty() && options.commands.empty())
    options.errors.push_back("--json goes with --list-ports, --diff or --command");
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i > 0) options.dosCommandLine += ' ';
    options.dosCommandLine += rest[i];
  }
  if (const std::string problem = TwoModesProblem(options); !problem.empty())
    options.errors.push_back(problem);
  return options;
}

namespace {

// Everything of --help after the program's name.
constexpr const char* kHelpText =
    " [OPTIONS] [/<videomode>] [/LFILE] [SERVICEWORD]\n"
    "\n"
    "Options:\n"
    "  --help, -h      show this text and exit\n"
    "  --version, -V   show the version and exit (-h and -V only on their own)\n"
    "  --sim           every COM port is the built-in simulated drive\n"
    "  --list-ports    print which device each COM port is and exit\n"
    "  --keys          show the code of every key typed, to check a terminal\n"
    "  --port COMn     use this COM port instead of the configured one\n"
    "  --baud RATE     use this baud rate instead of the configured one\n"
    "  --plot FILE.CSV --png OUT.PNG\n"
    "                  draw the plot of a scope file into a PNG picture and exit\n"
    "  --log FILE      append every byte sent to and received from the drive to\n"
    "                  FILE, one line per chunk: UTC time (ISO 8601, ms), -> sent,\n"
    "                  <- received, -- port event (works in every mode)\n"
    "\n"
    "Automation (no start-up screen, no terminal needed; one mode per run):\n"
    "  --dump FILE     receive all variables (DUMP) and save them to FILE ('-':\n"
    "                  standard output); a device or FIFO is written, not replaced\n"
    "  --dump-tl FILE  receive the TL variables (DUMP TL) and save them to FILE\n"
    "  --diff FILE     compare FILE's variables with the drive's, one line each:\n"
    "                  'NAME: same', 'NAME: differs: file X drive Y' or\n"
    "                  'NAME: unknown to the drive' (.DTL in the name: TL variables)\n"
    "  --send-changed FILE\n"
    "                  the diff, then transmit only the lines whose values differ\n"
    "  --disable-ok    --send-changed (and batch mode) may disable an enabled drive;\n"
    "                  without it an enabled drive is left alone and nothing is sent\n"
    "  --axis X        address axis X (0-9, A-F) of a multi-drop line first (batch\n"
    "                  mode too)\n"
    "  --port and --baud choose the line, otherwise KLVD.CNF's settings are used.\n"
    "\n"
    "Scripts (no start-up screen, no terminal needed; one mode per run):\n"
    "  --command TEXT  type TEXT at the drive (echo checked, then CR) and print\n"
    "                  its answer lines; repeatable, in order; - reads commands\n"
    "                  from standard input, one a line. An ERR answer ends the\n"
    "                  run (status 6). EN, J and the like move the motor.\n"
    "  --scope FILE.CSV\n"
    "                  upload the drive's recording (PLAY) and save it as the\n"
    "                  Scope menu's SAVE does (- for standard output)\n"
    "  --json          with --list-ports, --diff or --command: one JSON document\n"
    "                  on standard output (keys in the README and kelvadrome(1))\n"
    "\n"
    "Watch (a live chart of drive variables; --port, --baud, --axis apply):\n"
    "  --watch NAME[,NAME...]\n"
    "                  poll one to five variables (P NAME ...) back to back and\n"
    "                  draw them as a strip chart: Esc or q ends, Space pauses\n"
    "                  the chart (the polls go on), s saves it as WATCHnnn.PNG\n"
    "  --csv FILE      write every sample to FILE as it comes: the seconds since\n"
    "                  the start, then each value, after a header line of the\n"
    "                  names; without a terminal only the file is written\n"
    "  --seconds N     end after N seconds\n"
    "  --same-scale    one vertical scale for every trace\n"
    "\n"
    "DOS-style arguments:\n"
    "  ? or /?         list the video switches and exit\n"
    "  /MONO /HERC /CGAM /CGA /MCGAM /MCGA /EGAM /EGA /VGAM /VGA\n"
    "                  force a display kind\n"
    "  /LFILE          batch mode: load FILE, transmit it to the drive, end\n"
    "\n"
    "Exit status of batch mode, the automation modes and the watch:\n"
    "  0  done: the whole file sent with no ERR answer; --diff: every variable\n"
    "     the same\n"
    "  1  --diff: some differ or are unknown to the drive; --send-changed: names\n"
    "     unknown to the drive were left out; the program could not start\n"
    "  2  the options could not be taken (also two modes in one run, a bad --axis)\n"
    "  3  no drive: the port has no device or did not open, no answer, a time-out,\n"
    "     or the configuration is offline; --watch: no poll was answered\n"
    "  4  FILE or the log file is missing, unsuitable or could not be read or\n"
    "     written\n"
    "  5  stopped early: FILE or the listing is longer than the editor holds, Esc,\n"
    "     the start question not confirmed, or the run waited for keys\n"
    "  6  the drive answered ERR, garbled an echo, answered DUMP with no listing,\n"
    "     sent a bad TL listing, or (--scope) something other than a recording\n"
    "  7  the drive is enabled and --disable-ok was not given: nothing was sent\n"
    "  8  --scope: the drive holds no recording (ERR 65): nothing was saved\n"
    "  141 the output (standard output, the --csv pipe) was closed by its reader\n"
    "\n"
    "Environment (the default when unset in brackets):\n"
    "  KLVD_COM1..KLVD_COM4  the device of COM1..COM4: a device path, 'sim',\n"
    "                        tcp:HOST:PORT or rfc2217:HOST:PORT (the machine's\n"
    "                        serial devices in order, USB and ACM adapters first)\n"
    "  KLVD_SERVICE_WORD     the service word (the built-in one)\n"
    "  KLVD_PRINTER          print command, split on blanks (lp when it is on PATH,\n"
    "                        else the listing is appended to KLVD.PRN)\n"
    "  KLVD_GRAPHICS         sixel or braille for the plot (asked of the terminal)\n"
    "  KLVD_FONT             the plot's 8 x 8 console font file (the first of\n"
    "                        Uni2-VGA8, Uni1-VGA8, Lat15-VGA8, default8x8 in\n"
    "                        /usr/share/consolefonts)\n"
    "  KLVD_LOCK_DIR         where the serial ports' lock files go (/var/lock)\n"
    "  KLVD_SYSFS            the sysfs root to read USB adapters from (/sys; for\n"
    "                        tests)\n"
    "  NO_COLOR              not empty: treat the terminal as monochrome (colours\n"
    "                        when the terminal has them)\n"
    "  TERM                  the terminal type (needed for the full screen)\n"
    "  SHELL                 the shell of DOS SHELL (/bin/sh)\n"
    "  HOME                  the file dialog's home place [-~-] (the home folder\n"
    "                        of the password file)\n"
    "  LANG, LC_ALL          a UTF-8 locale draws boxes with line characters, any\n"
    "                        other with ASCII stand-ins\n";

}  // namespace

std::string ModernOptionsHelp(const std::string& programName) {
  return "Usage: " + programName + kHelpText;
}

}  // namespace klvd
