/*
 * Loads the serial settings and screen colours from KLVD.CNF and writes them back after a
 * confirmation. Reading finds the file, takes in its first six lines and then applies them one by
 * one, each recognised by its key text. Both the saved file and ConfigurationFileText come from
 * FileLines, whose line order and keys must stay in step with what ReadConfiguration expects. The
 * outcome of a read is kept in program.config, from which the two reporting functions make their
 * text, so they are of use only after ReadConfiguration.
 */
#include "shell/configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "platform/files.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "screen/video.h"
#include "shell/program.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

// Baud rate, port and four colours, at indexes 0 to 5. The number sizes the array, ends the
// reading and limits the progress dots.
constexpr int kDataLines = 6;

// The explanation after the six data lines; its wording is part of the file
// format.
constexpr const char* kTrailer[] = {
    "",
    "Kelvadrome CONFIGURATION FILE",
    "",
    "Note: Only the data after the Equal Sign (=) in the",
    "         first 7 Lines may be changed !!!!!!!",
    "      Also there cannot be any spaces after the data.",
    "",
    "BAUD RATE:",
    " 19200=> 1  9600=> 2  4800=> 3  2400=> 4  1200=> 5  600=> 6  300=> 7",
    "   OFFLINE (Local)=> L",
    " DEFAULT = 2 (9600)",
    "",
    "COMMUNICATIONS PORTS:",
    " COM1=> 1  COM2=> 2  COM3=> 3  COM4=> 4",
    " DEFAULT = 1 (COM1)",
    "",
    "NORMAL  FOREGROUND COLOR:",
    " DEFAULT = 15 (BRIGHT-WHITE)",
    "",
    "NORMAL  BACKGROUND COLOR:",
    " COLOR DEFAULT =  1 (BLUE)",
    " MONO DEFAULT  =  0 (BLACK)",
    "",
    "REVERSE FOREGROUND COLOR:",
    " DEFAULT =  0 (BLACK)",
    "",
    "REVERSE BACKGROUND COLOR:",
    " DEFAULT =  7 (GREY)",
    "",
    "THE COLORS CODES ARE:",
    "FOREGROUND & BACKGROUND         FOREGROUND ONLY",
    "   0       Black                   8       Gray",
    "   1       Blue                    9       Light Blue",
    "   2       Green                  10       Light Green",
    "   3       Cyan                   11       Light Cyan",
    "   4       Red                    12       Light Red",
    "   5       Magenta                13       Light Magenta",
    "   6       Brown                  14       Yellow",
    "   7       White                  15       Bright White",
};

// Keys of lines 3 to 6, in line order. Two blanks after NORMAL.
constexpr const char* kColorKeys[] = {"NORMAL  FOREGROUND", "NORMAL  BACKGROUND",
                                      "REVERSE FOREGROUND", "REVERSE BACKGROUND"};

// `index` must be 0 to 3, in the order of kColorKeys. The array is local, but the pointers in it
// lead into `colors`, so the result outlives the call.
int* ColorField(ColorSet& colors, int index) {
  int* fields[] = {&colors.NormalFg, &colors.NormalBg, &colors.ReverseFg, &colors.ReverseBg};
  return fields[index];
}

// When `problem` is not empty, `lines` may be partly filled and must not be used.
struct FirstLines {
  std::array<std::string, kDataLines> lines;
  // Why the file could not be read ("" when it was): the system's reason.
  std::string problem;
};

// Copied into a string because a later strerror call may overwrite the text. Callers pass errno at
// once, before another call can change it.
std::string SystemReason(int error) { return std::strerror(error); }

// Lines 1 to 6 of the file, missing ones empty, each cut at
// kConfigLineLimit characters, reading no more than kConfigReadLimit bytes.
// Only regular files are read, so a device or pipe of that name cannot hang
// the start-up.
FirstLines ReadFirstLines(const fs::path& path) {
  FirstLines result;
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer, O_NOCTTY keeps a terminal
  // device from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
  // started later.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.problem = SystemReason(errno);
    return result;
  }
  struct stat info {};
  // Asks about the open descriptor and not the path, so the file examined is the one read even if
  // the name is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    result.problem = SystemReason(errno);
  } else if (S_ISDIR(info.st_mode)) {
    // Opening a directory for reading succeeds, so it has to be caught here; the reason is the one
    // a read would give.
    result.problem = SystemReason(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    result.problem = "Not a regular file";  // a device or pipe
  }
  if (!result.problem.empty()) {
    ::close(fd);
    return result;
  }
  std::size_t line = 0;
  std::size_t total = 0;
  // Kept outside the loop because a CR may be the last byte of one read and its LF the first of
  // the next; they still count as one line end.
  bool afterCarriageReturn = false;
  char buffer[4096];
  while (line < kDataLines && total < kConfigReadLimit) {
    // Never asks for more than the limit allows: with 65000 bytes read, 65536 - 65000 = 536 are
    // requested instead of 4096.
    std::size_t want = std::min(sizeof buffer, kConfigReadLimit - total);
    ssize_t got = ::read(fd, buffer, want);
    // Interrupted by a signal before anything was read, so the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.problem = SystemReason(errno);
      break;
    }
    // End of the file. A last line without a line end is not lost, as its characters were stored
    // as they came.
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    for (ssize_t i = 0; i < got && line < kDataLines; ++i) {
      char c = buffer[i];
      // For CR LF the CR ends the line and the LF is skipped. Two CRs in a row still end two
      // lines, because only an LF is swallowed.
      if (afterCarriageReturn) {
        afterCarriageReturn = false;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        afterCarriageReturn = c == '\r';
        ++line;
      } else if (result.lines[line].size() < kConfigLineLimit) {
        result.lines[line] += c;
      }
    }
  }
  ::close(fd);
  return result;
}

bool Contains(const std::string& line, std::string_view key) {
  return line.find(key) != std::string::npos;
}

// A setting's code is the last character of its line, whatever comes
// before it. `line` is not empty.
std::string_view LastCharacter(const std::string& line) {
  // On an empty line size() - 1 would wrap and substr would throw; callers test for the key first,
  // which rules that out. The view points into `line` and must not outlive it.
  return std::string_view(line).substr(line.size() - 1);
}

// The file's lines, data lines first.
std::vector<std::string> FileLines(const Program& program) {
  const CommSettings& comm = program.comm;
  const ColorSet& colors = program.colors;
  // The keys must contain the texts ReadConfiguration looks for, including the two blanks after
  // NORMAL. Baud rate and port are read back from the last character, so nothing may follow their
  // codes.
  std::vector<std::string> lines = {
      "BAUD RATE=" + BaudCodeText(comm.BaudCode),
      "COM PORT=" + PortCodeText(comm.ComPortCode),
      "NORMAL  FOREGROUND=" + std::to_string(colors.NormalFg),
      "NORMAL  BACKGROUND=" + std::to_string(colors.NormalBg),
      "REVERSE FOREGROUND=" + std::to_string(colors.ReverseFg),
      "REVERSE BACKGROUND=" + std::to_string(colors.ReverseBg),
  };
  for (const char* line : kTrailer) lines.emplace_back(line);
  return lines;
}

// Replaces `target` by the configuration, one progress dot per data line.
// Returns 0 or the run-time error number; on failure `target` is untouched.
int WriteConfigurationFile(Program& program, const std::string& target) {
  FileSave file(target);
  std::vector<std::string> lines = FileLines(program);
  // Stops at the first failed write. The error is not looked at here; Commit is called in either
  // case and its result decides.
  for (std::size_t i = 0; i < lines.size() && file.Write(lines[i] + "\r\n"); ++i)
    if (i < kDataLines) TerminalWrite(program, ".");
  int systemError = file.Commit();
  return systemError == 0 ? 0 : RuntimeErrorFromErrno(systemError);
}

// `path` when it exists, else the entry whose name differs only in case,
// else `path` itself.
std::string ResolveConfigPath(const std::string& path) {
  // Reading and saving both go through here, so a file found as "klvd.cnf" is also the one
  // replaced, and no second file appears beside it.
  std::string found = FindIgnoringCase(path);
  return found.empty() ? path : found;
}

}  // namespace

ConfigFileStatus ReadConfiguration(Program& program, const std::string& path) {
  fs::path file = ResolveConfigPath(path);
  // Cleared first, so that a problem from an earlier read is not reported again.
  program.config.UnreadableFile.clear();
  program.config.UnreadableReason.clear();
  std::error_code error;
  // With the error_code argument a failed lookup does not throw; it gives false and so counts as
  // Missing.
  if (!fs::exists(file, error)) {
    program.config.ConfigStatus = ConfigFileStatus::Missing;
    return ConfigFileStatus::Missing;
  }
  FirstLines read = ReadFirstLines(file);
  if (!read.problem.empty()) {
    // Half a file is no better than none: the defaults stay, whatever was
    // read before the failure.
    program.config.UnreadableFile = file.string();
    program.config.UnreadableReason = read.problem;
    program.config.ConfigStatus = ConfigFileStatus::Faulty;
    return ConfigFileStatus::Faulty;
  }
  const auto& lines = read.lines;
  // Starts as Read and can only turn to Faulty. A bad line does not stop the others, so a file
  // without a valid port still sets its baud rate and colours.
  ConfigFileStatus status = ConfigFileStatus::Read;

  if (Contains(lines[0], "BAUD RATE")) {
    MapBaudCode(BaudRateFromCode(LastCharacter(lines[0])), program.comm);
  } else {
    status = ConfigFileStatus::Faulty;
  }

  if (Contains(lines[1], "COM PORT")) {
    // A line with the right key but a code that maps to no port is faulty too, just like a missing
    // key.
    if (MapPortCode(program, ComPortFromCode(LastCharacter(lines[1]))) == ComPort::None)
      status = ConfigFileStatus::Faulty;
  } else {
    status = ConfigFileStatus::Faulty;
  }

  if (IsColorAdapter(program.video.AdapterCode)) {
    for (int i = 0; i < 4; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(2 + i)];
      // A missing colour line leaves that colour as it was and does not make the file faulty.
      if (!Contains(line, kColorKeys[i])) continue;
      std::string::size_type equals = line.find('=');
      std::string_view value = line;
      // Colours can have two digits, so everything after the equal sign is read, not just the last
      // character: "NORMAL  FOREGROUND=15" gives 15. Without an equal sign the whole line goes to
      // ReadNumber.
      if (equals != std::string::npos) value.remove_prefix(equals + 1);
      long long color = RoundHalfEven(ReadNumber(value));
      // Checked as long long before the cast to int. A value such as 16 is ignored and the earlier
      // colour stays.
      if (color >= 0 && color <= 15) *ColorField(program.colors, i) = static_cast<int>(color);
    }
  }

  program.config.ConfigStatus = status;
  return status;
}

std::string ConfigurationProblemText(const ConfigState& config) {
  // The file name doubles as the flag for a problem. A file that was read but is Faulty, for
  // example through a missing key, leaves it empty and gives no report.
  if (config.UnreadableFile.empty()) return {};
  return config.UnreadableFile + " could not be read (" + config.UnreadableReason +
         "); the default settings are used";
}

void AnnounceConfigurationProblem(Program& program) {
  const ConfigState& config = program.config;
  if (config.UnreadableFile.empty()) return;
  std::string second = "THE DEFAULT SETTINGS ARE USED";
  // Only the reason is put in capitals; the file name keeps its case so that it still matches the
  // one on disk.
  TerminalAnnounce(
      program, config.UnreadableFile + " COULD NOT BE READ: " + UpperCase(config.UnreadableReason),
      second);
}

std::string ConfigurationFileText(const Program& program) {
  std::string text;
  for (const std::string& line : FileLines(program)) text += line + "\r\n";
  return text;
}

// Nothing is written until the user confirms. The dialog shows the names of the settings, such as
// BaudText, while the file gets their codes.
ConfigSaveResult SaveConfiguration(Program& program, const std::string& path) {
  TerminalAnnounce(program, "SAVE CONFIGURATION FILE");

  const CommSettings& comm = program.comm;
  const ColorSet& colors = program.colors;
  const std::string divider(40, '-');
  std::vector<std::string> lines = {
      "",  // dialog line lists start at 1
      "** Kelvadrome CONFIGURATION FILE **",
      divider,
      "BAUD RATE==========> " + comm.BaudText + " BAUD",
      "COM PORT===========> " + comm.ComPortName,
      "NORMAL  FOREGROUND=>" + NumberText(colors.NormalFg),
      "NORMAL  BACKGROUND=>" + NumberText(colors.NormalBg),
      "REVERSE FOREGROUND=>" + NumberText(colors.ReverseFg),
      "REVERSE BACKGROUND=>" + NumberText(colors.ReverseBg),
      divider,
      "o Pressing <Enter> will save these",
      "  default values to the file \"KLVD.CNF\".",
      "o This file is read by the Kelvadrome",
      "  program (KLVD.EXE) on startup.",
      "Press <Enter> to Save or <Esc> to Abort ",
  };
  std::string key;
  int width = 39;
  // Index 0 is the unused first element, so the 15 elements make 14 dialog lines, and size() - 1
  // is the index of the last one.
  TextBox(program, lines, key, static_cast<int>(lines.size()) - 1, width, colors.NormalAttr,
          colors.ReverseAttr, 2);
  // Any key but Enter abandons the save. The default result, not saved with error 0, lets the
  // caller tell this from a failed write, which carries its error number.
  if (key != "\r") return {};

  int number = WriteConfigurationFile(program, ResolveConfigPath(path));
  if (number != 0) {
    RaiseRuntimeError(program, number);
    return {false, number};
  }
  TerminalAnnounce(program, "THE CONFIGURATION FILE IS SAVED");
  return {true, 0};
}

}  // namespace klvd
