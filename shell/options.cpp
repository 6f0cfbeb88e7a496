/*
 * Parses the command line into one options record and collects problems as messages instead of
 * stopping at the first. Tables tie option names to members of the record, and the parsing, the
 * mode rules and the spelling suggestions all read them. The arguments are walked once, sorting
 * them into options, a device and words of the DOS-style line. Checks that involve several options
 * run only after that walk, and the run modes are checked once the DOS-style line is joined, since
 * batch mode is recognised by its text. The line settings are derived last, from the checked
 * values.
 */
#include "shell/options.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>

#include "base/text.h"
#include "platform/device_path.h"
#include "platform/files.h"
#include "platform/rfc2217.h"
#include "platform/serial_tcp.h"

namespace klvd {

// Takes the full name or the bare code, in any case: "com2" is cut to "2", and "2" is looked up as
// it is. No value means that the text is not a COM port, which lets --port go on to try it as a
// device.
std::optional<ComPort> PortCodeForName(const std::string& port) {
  const std::string name = UpperCase(port);
  const std::string digit = name.size() == 4 && name.rfind("COM", 0) == 0 ? name.substr(3) : name;
  const ComPort found = ComPortFromCode(digit);
  if (found == ComPort::None) return std::nullopt;
  return found;
}

namespace {

// The options that are switched on by being there, and those that take a
// value.
constexpr std::pair<const char*, bool ModernOptions::*> kFlags[] = {
    {"--help", &ModernOptions::help},
    {"--version", &ModernOptions::version},
    {"--sim", &ModernOptions::sim},
    {"--list-ports", &ModernOptions::listPorts},
    {"--keys", &ModernOptions::keys},
    {"--disable-ok", &ModernOptions::disableOk},
    {"--same-scale", &ModernOptions::sameScale},
    {"--json", &ModernOptions::json},
    {"--timestamps", &ModernOptions::timestamps},
};
// Parsing and the suggestions for misspelt names both read these tables, so a new entry is
// accepted and suggested without further code. The help text and the checks on combinations are
// separate and need their own change.
constexpr std::pair<const char*, std::string ModernOptions::*> kValues[] = {
    {"--port", &ModernOptions::port},       {"--baud", &ModernOptions::baud},
    {"--plot", &ModernOptions::plotFile},   {"--png", &ModernOptions::pngFile},
    {"--dump", &ModernOptions::dumpFile},   {"--dump-tl", &ModernOptions::dumpTlFile},
    {"--diff", &ModernOptions::diffFile},   {"--send-changed", &ModernOptions::sendChangedFile},
    {"--log", &ModernOptions::logFile},     {"--axis", &ModernOptions::axis},
    {"--watch", &ModernOptions::watch},     {"--csv", &ModernOptions::csvFile},
    {"--seconds", &ModernOptions::seconds}, {"--transcript", &ModernOptions::transcriptFile},
    {"--scope", &ModernOptions::scopeFile},
};
// The options that may be given more than once, each value kept in order.
constexpr std::pair<const char*, std::vector<std::string> ModernOptions::*> kLists[] = {
    {"--command", &ModernOptions::commands},
};
// The short forms.
constexpr const char* kShortOptions[] = {"-h", "-V", "-b"};

// Gives a pointer to the member that the option sets, to be applied to a record with .* by the
// caller. A null pointer means that the name is not in this table. The match is exact, so "--SIM"
// is not found and ends as an unknown option with "--sim" suggested.
bool ModernOptions::*FlagFor(const std::string& name) {
  for (const auto& [text, field] : kFlags)
    if (name == text) return field;
  return nullptr;
}

// The three lookups are tried one after another, so a name should stand in only one table; in two,
// the flag table would win over this one, and this one over the lists.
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
// refused, naming both. A new mode joins with one line, saying what else
// it takes from the command line and whether it shows the terminal window.
enum class Takes { DosLine, Device, Nothing };
struct RunMode {
  // As the messages print it.
  const char* name;
  // A plain function pointer, so the tests in the table are lambdas without captures and the table
  // can be constexpr.
  bool (*given)(const ModernOptions&);
  // What else may stand on the line: DOS-style words, a device alone, or neither.
  Takes takes;
  // Whether --transcript makes sense with this mode.
  bool window;
};
// The order here is the order in which two clashing modes are named, whatever their order on the
// command line. --diff given before --dump is still reported as "--dump and --diff".
constexpr RunMode kRunModes[] = {
    {"batch mode (/L)",
     [](const ModernOptions& o) {
       // The search covers the whole joined line in capitals, so "/lfile" counts as well. It
       // depends on dosCommandLine, which has to be filled in before the modes are checked.
       return UpperCase(o.dosCommandLine).find("/L") != std::string::npos;
     },
     Takes::DosLine, true},
    {"--dump", [](const ModernOptions& o) { return !o.dumpFile.empty(); }, Takes::Device, true},
    {"--dump-tl", [](const ModernOptions& o) { return !o.dumpTlFile.empty(); }, Takes::Device,
     true},
    {"--diff", [](const ModernOptions& o) { return !o.diffFile.empty(); }, Takes::Device, true},
    {"--send-changed", [](const ModernOptions& o) { return !o.sendChangedFile.empty(); },
     Takes::Device, true},
    {"--watch", [](const ModernOptions& o) { return !o.watch.empty(); }, Takes::Device, false},
    {"--plot", [](const ModernOptions& o) { return !o.plotFile.empty(); }, Takes::Nothing, false},
    {"--list-ports", [](const ModernOptions& o) { return o.listPorts; }, Takes::Nothing, false},
    {"--keys", [](const ModernOptions& o) { return o.keys; }, Takes::Nothing, false},
    {"--command", [](const ModernOptions& o) { return !o.commands.empty(); }, Takes::Device, false},
    {"--scope", [](const ModernOptions& o) { return !o.scopeFile.empty(); }, Takes::Device, false},
};

// "A and B: one mode per run" for the first two modes given, or "".
std::string TwoModesProblem(const ModernOptions& options) {
  const char* first = nullptr;
  // Stops at the second mode found, so three modes in one run still give one message, about the
  // first two in the table.
  for (const RunMode& mode : kRunModes) {
    if (!mode.given(options)) continue;
    if (first != nullptr) return std::string(first) + " and " + mode.name + ": one mode per run";
    first = mode.name;
  }
  return {};
}

bool IsAxis(const std::string& axis) {
  // Small letters are accepted, and LineOptionsOf stores the capital: "a" is axis A, while "G",
  // "10" and an empty text are refused.
  const std::string upper = UpperCase(axis);
  const char c = upper.empty() ? '\0' : upper[0];
  return upper.size() == 1 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
}

// How far apart two option names are: 100 for each letter put in, left out
// or changed, 1 for a letter that only differs in case, so that "-v" is
// nearer "-V" than "-h".
int OptionDistance(const std::string& a, const std::string& b) {
  constexpr int kEdit = 100;
  // One row of the edit-distance table is enough. It starts as the cost of building each beginning
  // of b from nothing: 0, 100, 200 and so on.
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j) * kEdit;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value for j - 1, which the loop below overwrites before it is
    // needed.
    int diagonal = row[0];
    row[0] = static_cast<int>(i) * kEdit;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const char x = a[i - 1];
      const char y = b[j - 1];
      // Comparing single characters in capitals tells a change of case, cost 1, from a real
      // change, cost 100.
      const int change = x == y                                                         ? 0
                         : UpperCase(std::string(1, x)) == UpperCase(std::string(1, y)) ? 1
                                                                                        : kEdit;
      // At this point row[j] still belongs to the previous row and stands for leaving out a letter
      // of a. row[j - 1] is already new and stands for putting in a letter of b. The diagonal
      // stands for keeping or changing one.
      const int best = std::min({row[j] + kEdit, row[j - 1] + kEdit, diagonal + change});
      diagonal = row[j];
      row[j] = best;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string DeviceArgument(const std::string& arg) {
  // Any case is accepted and one spelling returned, so that giving "SIM" and "sim" together does
  // not count as two devices.
  if (EqualIgnoringCase(arg, "sim")) return "sim";
  if (IsTcpText(arg) || IsRfc2217Text(arg)) return arg;
  // Taken without looking whether it exists, so that a missing device is not mistaken for a
  // DOS-style word.
  if (arg.rfind("/dev/", 0) == 0) return arg;
  // DOS-style switches hold a "/" too, so any other path counts only when it leads to a character
  // device. "/LFILE" normally does not and comes back empty, which sends it to the words. A
  // relative path is made absolute and normalised, so that different spellings can compare equal.
  if (arg.find('/') != std::string::npos)
    return IsCharacterDevice(arg) ? std::filesystem::absolute(arg).lexically_normal().string()
                                  : std::string();
  // A bare name must exist under /dev here, since any other word may belong to the DOS-style line.
  // --port has no such doubt and takes a missing one too.
  if (arg.rfind("tty", 0) == 0 && IsCharacterDevice("/dev/" + arg)) return "/dev/" + arg;
  return {};
}

std::string NearestOption(const std::string& given) {
  std::vector<std::string> names(std::begin(kShortOptions), std::end(kShortOptions));
  for (const auto& [name, field] : kFlags) names.push_back(name);
  for (const auto& [name, field] : kValues) names.push_back(name);
  for (const auto& [name, field] : kLists) names.push_back(name);
  // Within one change for each three letters, and at least one; any case.
  const std::size_t letters = given.size() - std::min(given.find_first_not_of('-'), given.size());
  // The 99 leaves room for differences in case, which cost 1 each, without reaching another full
  // change. "--csb" has three letters and a limit of 199, so "--csv" at 100 is near enough.
  // "--cxb" has the same limit but is 200 away and gets no suggestion.
  const int limit = 100 * static_cast<int>(std::max<std::size_t>(1, letters / 3)) + 99;
  std::string nearest;
  // Starts one above the limit, so a name exactly at the limit still counts and one beyond it
  // leaves nearest empty.
  int best = limit + 1;
  bool tie = false;
  for (const std::string& name : names) {
    const int distance = OptionDistance(given, name);
    // A nearer name also clears the tie, so a draw between two farther names does not matter once
    // a better one turns up.
    if (distance < best) {
      best = distance;
      nearest = name;
      tie = false;
    } else if (distance == best) {
      tie = true;
    }
  }
  // Equally near names give no suggestion: "-x" is 100 away from each of "-h", "-V" and "-b", and
  // picking the first would be a guess.
  return tie ? std::string() : nearest;
}

namespace {

// "unknown option NAME", with the nearest option when there is one.
std::string UnknownOptionText(const std::string& name) {
  // The name comes from the command line and goes into a message, so it is filtered first.
  std::string text = "unknown option " + OutsideText(name);
  if (const std::string nearest = NearestOption(name); !nearest.empty())
    text += " (did you mean " + nearest + "?)";
  return text;
}

// Takes the long option at args[i] ("--name" or "--name=value"), and its
// value from args[i + 1] when it needs one.
void TakeLongOption(const std::vector<std::string>& args, std::size_t& i, ModernOptions& options) {
  const std::string& arg = args[i];
  std::string name = arg;
  std::string value;
  bool hasValue = false;
  // Only the first "=" separates, so a value may hold more of them: "--command=A=1" passes on
  // "A=1".
  if (auto eq = arg.find('='); eq != std::string::npos) {
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    hasValue = true;
  }
  if (const auto flag = FlagFor(name)) {
    // The flag is set all the same, so that the later checks see the option as given and do not
    // add a misleading message about a missing one.
    if (hasValue) options.errors.push_back(OutsideText(name) + " takes no value");
    options.*flag = true;
  } else if (const auto field = ValueFor(name)) {
    // Only the end of the arguments counts as a missing value. The error is noted and parsing ends
    // there by itself, as nothing is left.
    if (!hasValue && i + 1 >= args.size()) {
      options.errors.push_back(name + " needs a value");
      return;
    }
    // Moving i on here makes the caller's loop skip the value. Whatever stands next is taken, even
    // with a leading dash, which lets "--dump -" name standard output. When an option is repeated
    // the last value stays.
    options.*field = hasValue ? value : args[++i];
  } else if (const auto list = ListFor(name)) {
    // A list option takes its value by the same rules, but appends it, so earlier values are kept.
    if (!hasValue && i + 1 >= args.size()) {
      options.errors.push_back(name + " needs a value");
      return;
    }
    (options.*list).push_back(hasValue ? value : args[++i]);
  } else {
    options.errors.push_back(UnknownOptionText(name));
  }
}

// Takes the short option at args[i]: "-h", "-V", "-b RATE" or "-bRATE".
void TakeShortOption(const std::vector<std::string>& args, std::size_t& i, ModernOptions& options) {
  const std::string& arg = args[i];
  if (arg == "-h" || arg == "-V") {
    (arg == "-h" ? options.help : options.version) = true;
  } else if (arg == "-b") {
    // The value is taken unchecked; the rate is tested once in TakeModernOptions, for this form
    // and for --baud alike.
    if (i + 1 < args.size()) {
      options.baud = args[++i];
    } else {
      options.errors.push_back("-b needs a value");
    }
  } else if (arg.size() > 2 && arg.rfind("-b", 0) == 0 &&
             arg.find_first_not_of("0123456789", 2) == std::string::npos) {
    // Only digits reach this line, so "-b9600" gives "9600", while "-bfast" is reported as an
    // unknown option.
    options.baud = arg.substr(2);
  } else {
    options.errors.push_back(UnknownOptionText(arg));
  }
}

// The device of the run; a second, different one is an error.
void SetDevice(ModernOptions& options, const std::string& device) {
  // Naming the same device twice is accepted. With two different ones the first stays and the
  // message names both.
  if (!options.device.empty() && options.device != device) {
    options.errors.push_back("two devices given: " + OutsideText(options.device) + " and " +
                             OutsideText(device));
    return;
  }
  options.device = device;
}

// --port takes a COM port or a device: a device goes to `device`.
void TakePortDevice(ModernOptions& options) {
  // A COM port name stays in `port`, where LineOptionsOf looks it up.
  if (options.port.empty() || PortCodeForName(options.port)) return;
  const std::string name = UpperCase(options.port);
  // COM with a number outside the known ports, such as COM7, is refused here. Without this it
  // would be taken for a device called /dev/COM7.
  if (name.rfind("COM", 0) == 0 && name.size() > 3 &&
      name.find_first_not_of("0123456789", 3) == std::string::npos) {
    options.errors.push_back("--port takes COM1, COM2, COM3, COM4 or a device");
    return;
  }
  std::string device = DeviceArgument(options.port);
  // A name with no "/" is one of /dev's, whether it is there now or not.
  if (device.empty())
    device = options.port.find('/') == std::string::npos
                 ? "/dev/" + options.port
                 : std::filesystem::absolute(options.port).lexically_normal().string();
  // From here on `port` holds only a COM name or nothing, and the device follows the same rule
  // against a second one as a device given as an argument.
  options.port.clear();
  SetDevice(options, device);
}

// The mode whose arguments are checked: --help or --version before any
// other, else the one mode of the run given by an option ("" for none: the
// full screen and batch mode take the DOS-style line).
RunMode ModeOf(const ModernOptions& o) {
  const auto none = [](const ModernOptions&) { return false; };
  if (o.help) return {"--help", none, Takes::Nothing, false};
  if (o.version) return {"--version", none, Takes::Nothing, false};
  // The caller has already ruled out two modes, so the first match is the only one. Batch mode is
  // passed over, because it takes the DOS-style words itself.
  for (const RunMode& mode : kRunModes)
    if (mode.takes != Takes::DosLine && mode.given(o)) return mode;
  // The missing name is never printed: the messages that use it need a mode that refuses words or
  // shows no terminal window, and this one does neither.
  return {nullptr, none, Takes::DosLine, true};
}

// The arguments a mode has no use for, and the options that do not go
// together with the device or the transcript.
void RefuseStrayArguments(ModernOptions& options, const std::vector<std::string>& words) {
  const RunMode mode = ModeOf(options);
  // A stray word is named before a stray device, and only one of them is reported.
  if (mode.takes == Takes::Nothing && (!words.empty() || !options.device.empty()))
    options.errors.push_back("unexpected argument " +
                             OutsideText(words.empty() ? options.device : words.front()) + ": " +
                             mode.name + " takes no other arguments");
  else if (mode.takes == Takes::Device && !words.empty())
    options.errors.push_back("unexpected argument " + OutsideText(words.front()) + ": " +
                             mode.name + " takes a device, no DOS-style arguments");
  // Tested apart from the modes, since --sim already makes every port simulated and a device would
  // contradict it.
  if (options.sim && !options.device.empty())
    options.errors.push_back("--sim and a device do not go together: give one of them");
  if (!options.transcriptFile.empty() && !mode.window)
    options.errors.push_back(std::string("--transcript does not go with ") + mode.name);
  if (options.timestamps && options.transcriptFile.empty())
    options.errors.push_back("--timestamps goes with --transcript");
}

// The line the checked options ask for; a value that was refused is left
// out (the run then ends on the error).
LineOptions LineOptionsOf(const ModernOptions& options) {
  LineOptions line;
  line.device = options.device;
  // A device given for the run stands as COM1 and overrides any COM name from --port. With
  // neither, the code can stay without a value, and ConnectToDrive then keeps the configured port.
  line.portCode = line.device.empty() ? PortCodeForName(options.port) : ComPort::Com1;
  // No value when the text is not a known rate, in which case the configured rate is kept.
  line.baudCode = BaudRateFromText(options.baud);
  if (IsAxis(options.axis)) line.axis = UpperCase(options.axis);
  return line;
}

}  // namespace

ModernOptions TakeModernOptions(const std::vector<std::string>& args) {
  ModernOptions options;
  std::vector<std::string> words;  // the DOS-style line's
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After a bare "--" nothing is interpreted any more: "sim" or "--dump" then becomes a
    // DOS-style word.
    if (optionsEnded) {
      words.push_back(arg);
    } else if (arg == "--") {
      // This test must come before the one for the "--" prefix, which would report the bare
      // separator as an unknown option.
      optionsEnded = true;
    } else if (arg.rfind("--", 0) == 0) {
      TakeLongOption(args, i, options);
    } else if (arg.rfind("-", 0) == 0) {
      // Reached only by arguments with a single leading dash, as the longer prefix is tested
      // above.
      TakeShortOption(args, i, options);
    } else if (const std::string device = DeviceArgument(arg); !device.empty()) {
      SetDevice(options, device);
    } else {
      words.push_back(arg);
    }
  }
  // Done after the walk, so that only the last --port counts and a device given as an argument is
  // already known. If the two differ, the argument is named first in the error.
  TakePortDevice(options);
  if (!options.baud.empty() && !BaudRateFromText(options.baud))
    options.errors.push_back("--baud takes 300, 600, 1200, 2400, 4800, 9600 or 19200");
  // True when exactly one of the two is missing; both or neither is fine.
  if (options.plotFile.empty() != options.pngFile.empty())
    options.errors.push_back("--plot and --png go together");
  if (options.watch.empty() &&
      (!options.csvFile.empty() || !options.seconds.empty() || options.sameScale))
    options.errors.push_back("--csv, --seconds and --same-scale go with --watch");
  if (!options.axis.empty() && !IsAxis(options.axis))
    options.errors.push_back("--axis takes one of 0-9 and A-F");
  // Tested against the options rather than a mode's name, so a new mode with JSON output has to be
  // added here as well.
  if (options.json && !options.listPorts && options.diffFile.empty() && options.commands.empty())
    options.errors.push_back("--json goes with --list-ports, --diff or --command");
  // Joined with single blanks, without the options and the device. This has to be finished before
  // the modes are checked, because batch mode is found by searching this text.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) options.dosCommandLine += ' ';
    options.dosCommandLine += words[i];
  }
  // Two modes say more than the arguments one of them has no use for.
  if (const std::string problem = TwoModesProblem(options); !problem.empty())
    options.errors.push_back(problem);
  else
    RefuseStrayArguments(options, words);
  // Comes last because it reads what the steps above settled, above all the device that --port may
  // have become.
  options.line = LineOptionsOf(options);
  return options;
}

namespace {

// Everything of --help after the program's name.
constexpr const char* kHelpText =
    " [OPTIONS] [DEVICE] [/<videomode>] [/LFILE] [SERVICEWORD]\n"
    "\n"
    "DEVICE is the drive's line for this run, standing as COM1 (KLVD.CNF and\n"
    "the COM ports of later runs stay as they are): a device path such as\n"
    "/dev/ttyUSB0 or /dev/serial/by-id/..., a bare tty name such as ttyUSB0,\n"
    "tcp:HOST:PORT, rfc2217:HOST:PORT or sim. An argument is a device when it\n"
    "is one of these forms, a /dev/ path or a path to a character device.\n"
    "\n"
    "Options:\n"
    "  --help, -h      show this text and exit\n"
    "  --version, -V   show the version and exit\n"
    "  --sim           every COM port is the built-in simulated drive\n"
    "  --list-ports    print which device each COM port is and exit\n"
    "  --keys          show the code of every key typed, to check a terminal\n"
    "  --port COMn, --port DEVICE\n"
    "                  use this COM port, or this device as COM1, instead of the\n"
    "                  configured one\n"
    "  --baud RATE, -b RATE\n"
    "                  use this baud rate instead of the configured one\n"
    "  --plot FILE.CSV --png OUT.PNG\n"
    "                  draw the plot of a scope file into a PNG picture and exit\n"
    "  --log FILE      append every byte sent to and received from the drive to\n"
    "                  FILE, one line per chunk: UTC time (ISO 8601, ms), -> sent,\n"
    "                  <- received, -- port event (works in every mode)\n"
    "  --transcript FILE\n"
    "                  append what the terminal window shows to FILE as plain\n"
    "                  text lines (UTF-8), each as soon as it is complete (the\n"
    "                  full screen, batch mode and the automation modes)\n"
    "  --timestamps    start each transcript line with the local time it was\n"
    "                  shown: YYYY-MM-DD HH:MM:SS.mmm and a blank\n"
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
    "  (? also lists /EGAC, which is no switch: it leaves the detected display)\n"
    "\n"
    "Keys of the full screen:\n"
    "  Alt-X           leave the program (it asks first; in the start-up menu it\n"
    "                  quits at once)\n"
    "  F10             open the menus, as do Alt-V, Alt-C, Alt-S, Alt-E, Alt-O and\n"
    "                  Alt-H (Variables, Capture, Scope, sEtup, Options, Help);\n"
    "                  arrows move, Enter chooses, Esc closes, Alt-X asks to leave\n"
    "  F1, F3          the drive's help file; recall the last ten command lines\n"
    "  Alt-F10         memory statistics\n"
    "  other keys      go to the drive, Ctrl-C, Ctrl-A and Ctrl-T too\n"
    "  The editor:     arrows, PgUp, PgDn, Home, End and the WordStar keys move\n"
    "                  (^E ^X ^S ^D, ^R ^C, ^A ^F); ^G or Del deletes, ^Y deletes\n"
    "                  the line, ^U undeletes it; ^Q the quick menu (find, goto),\n"
    "                  ^L finds again, ^K the block menu, F9 or F10 the editor's\n"
    "                  menus, F1 help, ^P prints, Esc leaves\n"
    "  The plot:       F1-F5 one channel, F6 channels 1-3, F7 all, F8 the grid,\n"
    "                  F10 clears, P saves a PNG, Esc, Space or Alt-X go back\n"
    "  The watch:      Esc or q ends (Ctrl-C and Alt-X too), Space pauses the\n"
    "                  chart, s saves it as WATCHnnn.PNG\n"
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
    "  128 + signal  ended by SIGHUP, SIGTERM, SIGINT or SIGQUIT (in every mode):\n"
    "     the port closed and its lock removed, a modified editor saved as\n"
    "     NAME.RESCUE\n"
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
  // The text starts with a blank, so the name can be put in front of it directly.
  return "Usage: " + programName + kHelpText;
}

}  // namespace klvd
