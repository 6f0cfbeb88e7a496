#include "sim/drive_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "base/text.h"

namespace klvd {
namespace {

// Bits that combine in Var::flags. Assign enforces the access rules among them, DoDump filters by
// them and DoRecord looks for kSignal.
enum VarFlags : unsigned {
  kReadOnly = 1,       // a feedback value: P and NAME read it, assignment fails
  kInteger = 2,        // whole numbers only
  kTl = 4,             // listed by DUMP TL instead of DUMP
  kLocked = 8,         // written only while the service word has unlocked the drive
  kDisabledOnly = 16,  // changed only while the drive is disabled
  kNotListed = 32,     // a mode switch, not a setting: DUMP leaves it out
  kSignal = 64,        // a motion signal: recordings add the test sine
};

constexpr std::size_t kMaxLine = 80;
constexpr int kMaxSamples = 1000;
constexpr int kMaxChannels = 5;
constexpr double kCountsPerTurn = 4096;
constexpr double kUnitsPer100Rpm = 223685;
constexpr double kZeroPosition = 12;  // PRD while the zero mode holds the shaft

// Code 10 has no case of its own: it takes the initial text, as would a code not listed here.
std::string ErrorText(int code) {
  const char* text = "UNKNOWN COMMAND";
  switch (code) {
    case 11:
      text = "UNKNOWN VARIABLE";
      break;
    case 12:
      text = "VALUE OUT OF RANGE";
      break;
    case 13:
      text = "INVALID ARGUMENT";
      break;
    case 14:
      text = "READ ONLY VARIABLE";
      break;
    case 20:
      text = "DRIVE IS ENABLED";
      break;
    case 21:
      text = "DRIVE IS DISABLED";
      break;
    case 22:
      text = "WRONG OPMODE";
      break;
    case 30:
      text = "SERVICE WORD REQUIRED";
      break;
    case 65:
      text = "NO DATA RECORDED";
      break;
    default:
      break;
  }
  return "ERR " + std::to_string(code) + " " + text + "\r\n";
}

// Strips blanks only, not tabs. The result is a view into the caller's text and lives no longer
// than that.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Runs of separators count as one, so no empty word comes out: with blank, comma and quote,
// 100,20,"PFB" gives 100, 20 and PFB.
std::vector<std::string> Words(std::string_view text, std::string_view separators = " ") {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A whole-text number; nullopt for anything else ("12X", "").
std::optional<double> ParseNumber(std::string_view text) {
  // Copied because strtod needs a terminated string, which a view does not promise.
  std::string s(Trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(s.c_str(), &end);
  // The end test refuses "12X"; isfinite refuses "INF", "NAN" and overflow such as "1E999".
  if (end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string ValueText(double value) {
  char buffer[32];
  // Whole numbers below 1e12 are written in full: 2000000 stays 2000000, where %.6g would give
  // 2e+06.
  if (value == std::floor(value) && std::fabs(value) < 1e12) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
  }
  return buffer;
}

// Pads on the left to 12 characters but never cuts, so a longer text widens its field.
std::string Field12(double value) {
  std::string text = ValueText(value);
  if (text.size() < 12) text.insert(0, 12 - text.size(), ' ');
  return text;
}

// Hex digit to 0-15 in either case, -1 for other characters; 'b' gives 11.
int AxisValue(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Names are matched whole, so their order is free and "P" does not catch "PLAY". Commands are
// tried before variables, so a variable sharing one of these names could not be reached by typing
// it.
const DriveModel::Command DriveModel::kCommands[] = {
    {"DUMP", &DriveModel::DoDump},     {"PLAY", &DriveModel::DoPlay},
    {"RECORD", &DriveModel::DoRecord}, {"ERR", &DriveModel::DoErr},
    {"READY", &DriveModel::DoReady},   {"EN", &DriveModel::DoEnable},
    {"DIS", &DriveModel::DoDisable},   {"P", &DriveModel::DoPrint},
    {"J", &DriveModel::DoJog},         {"TUNE", &DriveModel::DoTune},
    {"VER", &DriveModel::DoVersion},
};

// config_ is declared before selected_ in the class, so it is already filled when selected_ reads
// from it.
DriveModel::DriveModel(DriveConfig config)
    : config_(std::move(config)), selected_(config_.selected) {
  // An axis character that is no hex digit gives -1, which becomes address 0.
  const double axis = std::max(0, AxisValue(config_.axis));
  // Each row is name, value, flags, minimum, maximum, and the row order is the DUMP order.
  // Read-only rows carry 0, 0 as limits because Assign refuses them before looking at the range.
  // RefreshFeedback uses PFB, PRD, VFB and IMON without a null test, so these rows must exist.
  vars_ = {
      {"ACC", 1000, kInteger, 1, 100000},
      {"ADDR", axis, kInteger, 0, 15},
      {"DEC", 1000, kInteger, 1, 100000},
      {"ECHO", 1, kInteger, 0, 1},
      {"ENCOUT", 1024, kInteger, 1, 16384},
      {"ICONT", 50, 0, 0, 100},
      {"ILIM", 100, 0, 0, 100},
      {"KP", 20, 0, 0, 10000},
      {"KV", 150, 0, 0, 10000},
      {"KVI", 10, 0, 0, 10000},
      {"MPOLES", 4, kInteger | kDisabledOnly, 2, 32},
      {"MSPEED", 3000, kInteger, 1, 20000},
      {"OPMODE", 0, kInteger | kDisabledOnly, 0, 9},
      {"PROMPT", 1, kInteger, 0, 1},
      {"VDEN", 1, 0, -1e9, 1e9},
      {"VLIM", 4000, 0, 0, 1e9},
      {"VNUM", 1, 0, -1e9, 1e9},
      {"ZERO", 0, kInteger | kNotListed, 0, 1},
      {"IZERO", 25, kLocked | kNotListed, 0, 100},
      {"TLIMAX", 200, kTl, 0, 1000},
      {"TLVMAX", 6000, kTl | kInteger, 0, 100000},
      {"TLKT", 0.52, kTl, 0, 100},
      {"TLRES", 4096, kTl | kInteger, 1024, 65536},
      {"TLOFFSET", 0, kTl | kInteger, -2048, 2047},
      {"TLFILT", 800, kTl | kInteger, 0, 10000},
      {"PFB", 0, kReadOnly | kSignal, 0, 0},
      {"PRD", 0, kReadOnly | kSignal, 0, 0},
      {"VFB", 0, kReadOnly | kSignal, 0, 0},
      {"IMON", 0, kReadOnly | kSignal, 0, 0},
      {"PEXT", 0, kReadOnly, 0, 0},
      {"VBUS", 325, kReadOnly, 0, 0},
      {"TEMP", 38, kReadOnly, 0, 0},
  };
  for (int k = 1; k <= config_.extraVariables; ++k) {
    char name[16];
    // Four digits are a minimum width: 7 gives V0007, 12345 gives V12345.
    std::snprintf(name, sizeof name, "V%04d", k);
    vars_.push_back({name, static_cast<double>(k), 0, -1e9, 1e9});
  }
  RefreshFeedback();
}

std::string DriveModel::Receive(std::string_view bytes, double now) {
  // Returns before Advance, so a silent drive neither reads the bytes nor moves its motor in this
  // call.
  if (config_.faults.silent) return {};
  // The motor moves first so that the time gone by counts at the old speed, before a J or DIS in
  // these bytes takes effect.
  Advance(now);
  std::string out;
  for (char c : bytes) ReceiveChar(static_cast<unsigned char>(c), out);
  return out;
}

void DriveModel::Advance(double now) {
  // The first call only sets the time base; whatever its value, the shaft does not move.
  if (!timeStarted_) {
    timeStarted_ = true;
    lastTime_ = now;
  }
  if (now <= lastTime_) return;
  const double dt = now - lastTime_;
  lastTime_ = now;
  if (enabled_ && Value("ZERO") != 0) {
    // Zero mode overrides a jog and places the shaft within its present turn: 5000 counts becomes
    // 4096 + 12 = 4108.
    position_ = std::floor(position_ / kCountsPerTurn) * kCountsPerTurn + kZeroPosition;
  } else if (enabled_ && jog_ != 0) {
    // RPM / 60 is turns a second. At 100 RPM, 0.6 s adds 100 / 60 * 4096 * 0.6 = 4096 counts, one
    // turn.
    position_ += Rpm(jog_) / 60 * kCountsPerTurn * dt;
  }
  RefreshFeedback();
}

// Rewrites the motion feedback from position, jog and enable state, so a value stored directly in
// these four variables does not last.
void DriveModel::RefreshFeedback() {
  const double counts = std::round(position_);
  Find("PFB")->value = counts;
  // floor instead of a truncating remainder keeps the result in 0-4095 for negative positions too:
  // -1 gives 4095.
  Find("PRD")->value = counts - std::floor(counts / kCountsPerTurn) * kCountsPerTurn;
  const bool moving = enabled_ && Value("ZERO") == 0;
  Find("VFB")->value = moving ? jog_ : 0;
  // At 100 RPM this is 0.4 + 0.1 = 0.5, rounded to two decimals.
  Find("IMON")->value = enabled_ ? std::round((0.4 + std::fabs(Rpm(jog_)) * 0.001) * 100) / 100 : 0;
}

void DriveModel::ReceiveChar(unsigned char c, std::string& out) {
  // The previous character was a held backslash. A valid axis character settles the selection
  // here; any other falls through and is handled as ordinary input.
  if (addressing_) {
    addressing_ = false;
    if (AxisValue(static_cast<char>(c)) >= 0) {
      // With ADDR 3, "\3" selects this drive and "\5" silences it. A deselected drive is then in
      // mid-line, so it heeds the next backslash only after a carriage return or Esc.
      selected_ = AxisValue(static_cast<char>(c)) == AxisValue(Axis());
      atLineStart_ = false;
      if (selected_) {
        line_ = std::string("\\") + static_cast<char>(std::toupper(c));
        Echo('\\', out);
        Echo(c, out);
      }
      return;
    }
    if (selected_) {
      // No axis followed, so the backslash becomes typed text and its echo is made up for. A
      // carriage return right after it thus runs the line "\" and answers ERR 13.
      line_ = "\\";
      Echo('\\', out);
    }
  }
  // A silenced drive stores and echoes nothing; it only tracks line starts, so a backslash inside
  // another drive's command does not select it.
  if (!selected_) {
    if (c == '\\' && atLineStart_) {
      addressing_ = true;
    } else if (c == '\r' || c == 27) {
      atLineStart_ = true;
    } else if (c >= 32) {
      atLineStart_ = false;
    }
    return;
  }
  if (c == '\r') {
    out += "\r\n";
    // Execute gets a view of line_, so the line may be cleared only afterwards.
    out += Execute(line_);
    line_.clear();
    atLineStart_ = true;
  } else if (c == 27) {
    line_.clear();
    atLineStart_ = true;
    out += "\r\n";
    if (!config_.faults.noPrompt && Value("PROMPT") != 0) out += config_.prompt;
  } else if (c == 8 || c == 127) {
    if (!line_.empty()) {
      line_.pop_back();
      // DEL is echoed as a backspace as well.
      Echo(8, out);
    }
  } else if (c == '\\' && line_.empty()) {
    // Held without echo, because another drive may be the one addressed. The line is empty here,
    // so setting line_ once the next character arrives loses nothing.
    addressing_ = true;
  } else if (c >= 32) {
    // The 81st character rings the bell and is dropped; the line so far stays and can still be run
    // or edited.
    if (line_.size() >= kMaxLine) {
      out += '\a';
      return;
    }
    line_ += static_cast<char>(c);
    atLineStart_ = false;
    Echo(c, out);
  }
}

void DriveModel::Echo(unsigned char c, std::string& out) const {
  if (config_.faults.noEcho || Value("ECHO") == 0) return;
  // Flips the lowest bit, so 'A' comes back as '@'. Control characters, such as the backspace
  // echo, stay as they are.
  if (config_.faults.garbledEcho && c >= 32) c ^= 0x01;
  out += static_cast<char>(c);
}

std::string DriveModel::Execute(std::string_view line) {
  // With errAlways the line never reaches Dispatch, so no command takes effect.
  std::string answer = config_.faults.errAlways ? ErrorText(10) : Dispatch(Trim(line));
  // PROMPT is read after the command has run, so PROMPT=0 already suppresses the prompt of its own
  // answer.
  if (!config_.faults.noPrompt && Value("PROMPT") != 0) answer += config_.prompt;
  return answer;
}

std::string DriveModel::Dispatch(std::string_view line) {
  if (line.empty()) return {};
  const std::string upper = UpperCase(line);
  if (upper[0] == '\\') {
    return upper.size() == 2 && AxisValue(upper[1]) >= 0 ? std::string() : ErrorText(13);
  }
  const std::string word = UpperCase(config_.serviceWord);
  if (upper == word) {
    unlocked_ = true;
    return {};
  }
  if (upper == word + " OFF") {
    unlocked_ = false;
    return {};
  }
  const std::size_t nameEnd = upper.find_first_of(" =");
  const std::string name = upper.substr(0, nameEnd);
  std::string_view args =
      nameEnd == std::string::npos ? std::string_view() : std::string_view(upper).substr(nameEnd);
  for (const Command& command : kCommands) {
    if (name == command.name) return (this->*command.handler)(Trim(args));
  }
  Var* var = Find(name);
  if (var == nullptr) return ErrorText(10);
  args = Trim(args);
  if (args.empty()) return ValueText(var->value) + "\r\n";
  if (args.front() == '=') args = Trim(args.substr(1));
  return Assign(*var, args);
}

// The order of the tests decides which error is answered: IZERO 200 on a locked drive gives ERR 12
// for the range, not ERR 30. Nothing is stored unless all of them pass.
std::string DriveModel::Assign(Var& var, std::string_view valueText) {
  if (var.flags & kReadOnly) return ErrorText(14);
  const std::optional<double> value = ParseNumber(valueText);
  if (!value || ((var.flags & kInteger) && *value != std::floor(*value))) return ErrorText(13);
  if (*value < var.min || *value > var.max) return ErrorText(12);
  if ((var.flags & kLocked) && !unlocked_) return ErrorText(30);
  // Assigning the present value is allowed while enabled, so sending back an unchanged listing
  // does not fail on OPMODE or MPOLES.
  if ((var.flags & kDisabledOnly) && enabled_ && *value != var.value) return ErrorText(20);
  var.value = *value;
  RefreshFeedback();
  return {};
}

std::string DriveModel::DoDump(std::string_view args) {
  const bool tl = args == "TL";
  if (!args.empty() && !tl) return ErrorText(13);
  if (config_.faults.dumpErr) return ErrorText(99);
  if (config_.faults.dumpBell) return "\a\r\n";
  std::string answer;
  if (tl) answer = "; " + config_.driveName + " TL VARIABLES\r\n";
  for (const Var& var : vars_) {
    if (var.flags & (kReadOnly | kLocked | kNotListed)) continue;
    if (((var.flags & kTl) != 0) != tl) continue;
    answer += var.name + "=" + ValueText(var.value) + "\r\n";
  }
  return answer;
}

std::string DriveModel::DoPlay(std::string_view args) {
  if (!args.empty()) return ErrorText(13);
  if (config_.faults.playErr) return ErrorText(99);
  if (!HasRecording()) return "HX PLAY\r\n0,0\r\n" + ErrorText(65);
  std::string answer = "HX RECORDING\r\n";
  answer += std::to_string(recording_.samples.size()) + "," + std::to_string(recording_.interval) +
            "\r\n";
  for (std::size_t k = 0; k < recording_.names.size(); ++k) {
    answer += (k ? ",\"" : "\"") + recording_.names[k] + "\"";
  }
  answer += "\r\n";
  for (const auto& sample : recording_.samples) {
    for (std::size_t k = 0; k < sample.size(); ++k) answer += (k ? "," : "") + ValueText(sample[k]);
    answer += "\r\n";
  }
  return answer;
}

std::string DriveModel::DoRecord(std::string_view args) {
  const std::vector<std::string> words = Words(args, " ,\"");
  // Two numbers and one to five names, so 3 to 7 words.
  if (words.size() < 3 || words.size() > 2 + kMaxChannels) return ErrorText(13);
  const std::optional<double> count = ParseNumber(words[0]);
  const std::optional<double> interval = ParseNumber(words[1]);
  if (!count || !interval || *count != std::floor(*count) || *interval != std::floor(*interval)) {
    return ErrorText(13);
  }
  if (*count < 1 || *count > kMaxSamples || *interval < 1 || *interval > 32767)
    return ErrorText(12);
  std::vector<std::string> names(words.begin() + 2, words.end());
  for (const std::string& name : names) {
    // Names are resolved before recording starts, so the lookup in the loop below cannot fail and
    // a refused request keeps the previous recording.
    if (Find(name) == nullptr) return ErrorText(11);
  }
  Recording recording;
  recording.interval = static_cast<int>(*interval);
  recording.names = names;
  for (int i = 0; i < static_cast<int>(*count); ++i) {
    // The interval counts 1/2000 s: sample 5 at interval 20 lies at 5 * 20 / 2000 = 0.05 s.
    const double t = i * *interval / 2000;
    std::vector<double> sample;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const Var& var = *Find(names[k]);
      double value = var.value;
      if (var.flags & kSignal) {
        // A sine of amplitude 100, rounded to tenths, with channel k shifted by k radians so that
        // the curves differ. At 0.05 s channel 0 is at sin(pi / 2), which adds 100.
        value +=
            std::round(1000 * std::sin(2 * std::numbers::pi * 5 * t + static_cast<double>(k))) / 10;
      }
      sample.push_back(value);
    }
    recording.samples.push_back(std::move(sample));
  }
  recording_ = std::move(recording);
  return {};
}

std::string DriveModel::DoErr(std::string_view args) {
  if (args != "HIST") return ErrorText(13);
  std::string answer;
  for (const std::string& entry : config_.errorHistory) answer += entry + "\r\n";
  return answer;
}

std::string DriveModel::DoReady(std::string_view args) {
  if (!args.empty()) return ErrorText(13);
  return enabled_ ? "1\r\n" : "0\r\n";
}

std::string DriveModel::DoEnable(std::string_view args) {
  if (!args.empty()) return ErrorText(13);
  // The shaft stays at rest: a jog needs an enabled drive and DIS clears it, so no old speed is
  // waiting.
  enabled_ = true;
  RefreshFeedback();
  return {};
}

std::string DriveModel::DoDisable(std::string_view args) {
  if (!args.empty()) return ErrorText(13);
  enabled_ = false;
  // Without this the next EN would resume the old jog.
  jog_ = 0;
  RefreshFeedback();
  return {};
}

std::string DriveModel::DoPrint(std::string_view args) {
  const std::vector<std::string> names = Words(args);
  if (names.empty()) return ErrorText(13);
  std::string answer;
  for (const std::string& name : names) {
    const Var* var = Find(name);
    // One unknown name discards the fields gathered so far; the answer is the error line alone.
    if (var == nullptr) return ErrorText(11);
    answer += Field12(var->value);
  }
  return answer + "\r\n";
}

std::string DriveModel::DoJog(std::string_view args) {
  const std::optional<double> speed = ParseNumber(args);
  if (!speed) return ErrorText(13);
  // J 0 skips the checks, so it stops the motor in any state.
  if (*speed != 0) {
    if (!enabled_) return ErrorText(21);
    if (Value("OPMODE") != 0) return ErrorText(22);
    // VDEN 0 needs its own test because Rpm then returns 0, which would pass the limit. With VNUM
    // and VDEN 1 and VLIM 4000, the highest speed is 40 * 223685 = 8947400 units.
    if (Value("VDEN") == 0 || std::fabs(Rpm(*speed)) > Value("VLIM")) return ErrorText(12);
  }
  jog_ = *speed;
  RefreshFeedback();
  return {};
}

std::string DriveModel::DoTune(std::string_view args) {
  const std::vector<std::string> words = Words(args);
  if (words.size() != 2) return ErrorText(13);
  const std::optional<double> bandwidth = ParseNumber(words[0]);
  // The second word must be a number, but its value has no effect.
  if (!bandwidth || !ParseNumber(words[1])) return ErrorText(13);
  if (*bandwidth < 1 || *bandwidth > 200) return ErrorText(12);
  Find("KP")->value = *bandwidth;
  // Bandwidth 25 gives KP 25 and KV 150; the highest, 200, gives KV 1200, within the limits of
  // both variables.
  Find("KV")->value = 6 * *bandwidth;
  return "TUNING COMPLETE\r\n";
}

std::string DriveModel::DoVersion(std::string_view args) {
  if (!args.empty()) return ErrorText(13);
  return config_.driveName + " FIRMWARE 3.41\r\n";
}

// The mask keeps the index inside the 16 digits even when SetVariable has stored an ADDR beyond
// 15.
char DriveModel::Axis() const { return "0123456789ABCDEF"[static_cast<int>(Value("ADDR")) & 15]; }

DriveModel::Var* DriveModel::Find(std::string_view name) {
  const std::string upper = UpperCase(name);
  for (Var& var : vars_) {
    if (var.name == upper) return &var;
  }
  return nullptr;
}

const DriveModel::Var* DriveModel::Find(std::string_view name) const {
  // The cast only shares the lookup; the other overload changes nothing, and the result goes out
  // as a pointer to const.
  return const_cast<DriveModel*>(this)->Find(name);
}

double DriveModel::Rpm(double speed) const {
  const double den = Value("VDEN");
  // With VNUM and VDEN 1, 223685 units are 100 RPM. A zero VDEN counts as standstill instead of
  // dividing by zero.
  return den == 0 ? 0 : speed * Value("VNUM") / den * 100 / kUnitsPer100Rpm;
}

// An unknown name reads as 0, so a misspelt one in this code would go unnoticed.
double DriveModel::Value(std::string_view name) const {
  const Var* var = Find(name);
  return var ? var->value : 0;
}

std::optional<double> DriveModel::Variable(std::string_view name) const {
  const Var* var = Find(name);
  if (var == nullptr) return std::nullopt;
  return var->value;
}

bool DriveModel::SetVariable(std::string_view name, double value) {
  Var* var = Find(name);
  if (var == nullptr) return false;
  // PFB is derived from position_, so the shaft itself must move or the refresh would restore the
  // old count. PRD, VFB and IMON are recalculated at once, while PEXT, VBUS and TEMP keep what is
  // set here.
  if (var->name == "PFB") position_ = value;
  var->value = value;
  RefreshFeedback();
  return true;
}

}  // namespace klvd
