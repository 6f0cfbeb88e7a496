#include "platform/key_decoder.h"

#include <array>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace klvd {

namespace {

// Longer than any key or mouse sequence: a run this long without a final
// byte is noise, not a key.
constexpr std::size_t kMaxSequence = 48;

// The keys that take modifiers, and their PC scan codes plain and with
// Shift, Ctrl and Alt (enhanced keyboard codes).
struct ModifiedKey {
  int plain, shift, ctrl, alt;
};
enum Base { kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn,
            kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kNone };
constexpr std::array<ModifiedKey, kNone> kModified = {{
    {scan::Up, scan::Up, 141, 152},
    {scan::Down, scan::Down, 145, 160},
    {scan::Right, scan::Right, scan::CtrlRight, 157},
    {scan::Left, scan::Left, scan::CtrlLeft, 155},
    {scan::Home, scan::Home, scan::CtrlHome, 151},
    {scan::End, scan::End, scan::CtrlEnd, 159},
    {scan::Ins, scan::Ins, 146, 162},
    {scan::Del, scan::Del, 147, 163},
    {scan::PgUp, scan::PgUp, scan::CtrlPgUp, 153},
    {scan::PgDn, scan::PgDn, scan::CtrlPgDn, 161},
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, scan::AltF10},
    {133, 135, 137, 139}, {134, 136, 138, 140},
}};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int KeyCode(Base base, int modifier) {
  if (base == kNone) return 0;
  const ModifiedKey& k = kModified[base];
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 2) return -k.alt;
  if (bits & 4) return -k.ctrl;
  if (bits & 1) return -k.shift;
  return -k.plain;
}

// The Alt version of a decoded key (for meta-prefixed sequences).
int WithAlt(int key) {
  for (const ModifiedKey& k : kModified) {
    if (key == -k.plain) return -k.alt;
  }
  return key;
}

Base LetterKey(char final) {
  switch (final) {
    case 'A': case 'a': return kUp;
    case 'B': case 'b': return kDown;
    case 'C': case 'c': return kRight;
    case 'D': case 'd': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return kNone;
  }
}

// ESC [ n ~ (vt220 / xterm / tmux / screen / rxvt / Linux console).
Base TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return kNone;
  }
}

// Numeric parameters of a CSI sequence; an empty one reads as 0.
std::vector<int> Params(std::string_view text) {
  std::vector<int> values(1, 0);
  for (char c : text) {
    if (c == ';' || c == ':') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& v = values.back();
      if (v < 100000) v = v * 10 + (c - '0');
    }
  }
  return values;
}

// Alt+digit, Alt+- and Alt+= have scan codes of their own on the PC.
int AltDigitScan(char c) {
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

bool IsParam(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

bool KeyDecoder::AddSequence(std::string_view bytes, int key) {
  if (bytes.size() < 3 || bytes[0] != kEsc || key == 0) return false;
  if (bytes[1] == '[' || bytes[1] == 'O') {
    sequences_[std::string(bytes)] = key;
  } else {
    oddSequences_.emplace_back(std::string(bytes), key);
  }
  return true;
}

void KeyDecoder::Feed(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  lastFeed_ = now;
  Decode(false);
}

void KeyDecoder::Flush(double now) {
  if (!pending_.empty() && now >= lastFeed_ + escapeWait_) Decode(true);
}

double KeyDecoder::Deadline() const {
  return pending_.empty() ? kForever : lastFeed_ + escapeWait_;
}

bool KeyDecoder::Next(InputEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void KeyDecoder::Decode(bool force) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    std::size_t used = DecodeOne(pos, force);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

void KeyDecoder::EmitKey(int key) {
  if (key == 0) return;
  InputEvent event;
  event.key = key;
  events_.push_back(event);
}

void KeyDecoder::EmitMouse(int code, bool release, int col, int row) {
  // Wheel, extra buttons and motion are not clicks.
  if ((code & (32 | 64 | 128)) != 0 || col < 1 || row < 1) return;
  InputEvent event;
  event.kind = InputEvent::Kind::Mouse;
  int button = code & 3;
  event.mouse.button = button == 3 ? 0 : button + 1;
  event.mouse.pressed = !release && button != 3;
  event.mouse.col = col;
  event.mouse.row = row;
  events_.push_back(event);
}

std::size_t KeyDecoder::DecodeOne(std::size_t pos, bool force) {
  unsigned char b = static_cast<unsigned char>(pending_[pos]);
  if (b == 0x1b) return DecodeEscape(pos, force);
  if (b == 0x7f) {
    EmitKey(8);  // the Backspace key of most terminals
    return 1;
  }
  if (b < 0x80) {
    EmitKey(b);  // NUL (Ctrl+Space) is no key and is dropped by EmitKey
    return 1;
  }
  if (!utf8_) {
    std::uint8_t code = UnicodeToCp437(b);
    if (code >= 0x80) EmitKey(code);
    return 1;
  }
  return DecodeUtf8(pos, force);
}

std::size_t KeyDecoder::DecodeUtf8(std::size_t pos, bool force) {
  unsigned char lead = static_cast<unsigned char>(pending_[pos]);
  std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0) return 1;  // a stray continuation byte or no UTF-8 at all
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (pos + i >= pending_.size()) return force ? pending_.size() - pos : 0;
    unsigned char next = static_cast<unsigned char>(pending_[pos + i]);
    if ((next & 0xC0) != 0x80) return i;  // broken: drop what was read
    value = (value << 6) | (next & 0x3F);
  }
  std::uint8_t code = UnicodeToCp437(value);
  if (code >= 0x80) EmitKey(code);  // below 0x80 only by an overlong form
  return length;
}

std::size_t KeyDecoder::MatchOddSequence(std::size_t pos, bool* partial) {
  std::string_view rest = std::string_view(pending_).substr(pos);
  for (const auto& [bytes, key] : oddSequences_) {
    if (rest.substr(0, bytes.size()) == bytes) {
      EmitKey(key);
      return bytes.size();
    }
    if (bytes.size() > rest.size() && std::string_view(bytes).substr(0, rest.size()) == rest) {
      *partial = true;
    }
  }
  return 0;
}

std::size_t KeyDecoder::DecodeEscape(std::size_t pos, bool force) {
  std::size_t left = pending_.size() - pos;
  if (left == 1) {
    if (!force) return 0;
    EmitKey(27);
    return 1;
  }
  char c = pending_[pos + 1];
  if (c == '[') return DecodeCsi(pos, force, false);
  if (c == 'O') return DecodeSs3(pos, force, false);
  if (!oddSequences_.empty()) {
    bool partial = false;
    if (std::size_t used = MatchOddSequence(pos, &partial)) return used;
    if (partial && !force) return 0;
  }
  if (c == kEsc) {
    // ESC ESC [ ... is a meta-prefixed key (rxvt's Alt+F10); otherwise the
    // Esc key pressed twice.
    if (left == 2) {
      if (!force) return 0;
    } else if (pending_[pos + 2] == '[' || pending_[pos + 2] == 'O') {
      std::size_t used = pending_[pos + 2] == '[' ? DecodeCsi(pos + 1, force, true)
                                                   : DecodeSs3(pos + 1, force, true);
      return used == 0 ? 0 : used + 1;
    }
    EmitKey(27);
    return 1;
  }
  if (int scanCode = AltLetterScan(c)) {
    EmitKey(-scanCode);
    return 2;
  }
  if (int scanCode = AltDigitScan(c)) {
    EmitKey(-scanCode);
    return 2;
  }
  // Esc followed by some other key: both keys.
  EmitKey(27);
  return 1;
}

std::size_t KeyDecoder::DecodeX10Mouse(std::size_t pos, bool force) {
  // ESC [ M, then button, column and row, each + 32.
  if (pending_.size() - pos < 6) return force ? pending_.size() - pos : 0;
  int code = static_cast<unsigned char>(pending_[pos + 3]) - 32;
  int col = static_cast<unsigned char>(pending_[pos + 4]) - 32;
  int row = static_cast<unsigned char>(pending_[pos + 5]) - 32;
  EmitMouse(code, false, col, row);
  return 6;
}

std::size_t KeyDecoder::DecodeCsi(std::size_t pos, bool force, bool alt) {
  const std::size_t size = pending_.size();
  std::size_t i = pos + 2;
  if (i >= size) return force ? size - pos : 0;
  if (pending_[i] == '[') {
    // Linux console F1-F5: ESC [ [ A .. E.
    if (i + 1 >= size) return force ? size - pos : 0;
    std::string seq = pending_.substr(pos, 4);
    auto known = sequences_.find(seq);
    char f = pending_[i + 1];
    int key = known != sequences_.end() ? known->second
              : (f >= 'A' && f <= 'E') ? KeyCode(static_cast<Base>(kF1 + (f - 'A')), 1)
                                       : 0;
    EmitKey(alt ? WithAlt(key) : key);
    return 4;
  }
  if (pending_[i] == 'M') return DecodeX10Mouse(pos, force);

  std::size_t j = i;
  while (j < size && IsParam(static_cast<unsigned char>(pending_[j]))) ++j;
  // rxvt ends its Shift forms with '$', an intermediate byte elsewhere.
  bool dollar = j < size && pending_[j] == '$';
  if (!dollar) {
    while (j < size && IsIntermediate(static_cast<unsigned char>(pending_[j]))) ++j;
  }
  if (j - pos >= kMaxSequence) return j - pos;  // noise: drop it
  if (j >= size) return force ? j - pos : 0;
  unsigned char final = static_cast<unsigned char>(pending_[j]);
  if (!dollar && !IsFinal(final)) return j - pos;  // broken off: drop the start
  std::size_t used = j + 1 - pos;

  std::string_view seq = std::string_view(pending_).substr(pos, used);
  auto known = sequences_.find(seq);
  if (known != sequences_.end()) {
    EmitKey(alt ? WithAlt(known->second) : known->second);
    return used;
  }

  std::string_view params = std::string_view(pending_).substr(i, j - i);
  char marker = params.empty() ? '\0' : params[0];
  if (marker == '<') {
    // SGR mouse: ESC [ < button ; column ; row M (press) or m (release).
    std::vector<int> v = Params(params.substr(1));
    if ((final == 'M' || final == 'm') && v.size() >= 3) EmitMouse(v[0], final == 'm', v[1], v[2]);
    return used;
  }
  if (marker == '?' || marker == '>' || marker == '=') return used;  // replies, not keys

  std::vector<int> v = Params(params);
  int modifier = v.size() >= 2 ? v[1] : 1;
  int key = 0;
  switch (final) {
    case '~':
      key = KeyCode(TildeKey(v[0]), modifier);
      break;
    case '^':  // rxvt: Ctrl
      key = KeyCode(TildeKey(v[0]), 5);
      break;
    case '$':  // rxvt: Shift
      key = KeyCode(TildeKey(v[0]), 2);
      break;
    case '@':  // rxvt: Ctrl+Shift
      key = KeyCode(TildeKey(v[0]), 6);
      break;
    case 'Z':
      key = -scan::ShiftTab;
      break;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift+arrow
      key = KeyCode(LetterKey(static_cast<char>(final)), 2);
      break;
    default:
      key = KeyCode(LetterKey(static_cast<char>(final)), modifier);
      break;
  }
  EmitKey(alt ? WithAlt(key) : key);
  return used;
}

std::size_t KeyDecoder::DecodeSs3(std::size_t pos, bool force, bool alt) {
  const std::size_t size = pending_.size();
  std::size_t j = pos + 2;
  if (j >= size) {
    if (!force) return 0;
    // Nothing followed: the user typed Alt-O.
    EmitKey(-scan::AltO);
    return 2;
  }
  while (j < size && IsParam(static_cast<unsigned char>(pending_[j]))) ++j;
  if (j - pos >= kMaxSequence) return j - pos;
  if (j >= size) return force ? j - pos : 0;
  unsigned char final = static_cast<unsigned char>(pending_[j]);
  if (!IsFinal(final)) {
    if (j == pos + 2) {
      EmitKey(-scan::AltO);
      return 2;
    }
    return j - pos;
  }
  std::size_t used = j + 1 - pos;
  std::string_view seq = std::string_view(pending_).substr(pos, used);
  auto known = sequences_.find(seq);
  int key = 0;
  if (known != sequences_.end()) {
    key = known->second;
  } else {
    // Old xterm forms put the modifier between O and the final byte.
    std::vector<int> v = Params(std::string_view(pending_).substr(pos + 2, j - pos - 2));
    int modifier = v.back() > 0 ? v.back() : 1;
    if (final >= 'a' && final <= 'd') {
      key = KeyCode(LetterKey(static_cast<char>(final)), 5);  // rxvt: Ctrl+arrow
    } else if (final == 'M') {
      key = 13;  // keypad Enter
    } else if (final >= 'j' && final <= 'y') {
      key = "*+,-./0123456789"[final - 'j'];  // application keypad
    } else {
      key = KeyCode(LetterKey(static_cast<char>(final)), modifier);
    }
  }
  EmitKey(alt ? WithAlt(key) : key);
  return used;
}

}  // namespace klvd
