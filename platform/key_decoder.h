// Terminal input bytes to the PC's key codes.
//
// Terminals send extended keys as escape sequences that differ between
// xterm, tmux, screen, rxvt and the Linux console; the decoder knows their
// common forms and takes the terminal's own key strings (from terminfo) on
// top. Keys come out in the Keyboard interface's form: a positive CP437
// character code, or the negated PC scan code (-59 F1, -72 Up, -45 Alt-X).
//
// A lone Esc and the start of a sequence look the same until more bytes
// come, so bytes that may still grow into a sequence are held back for a
// short wait (escapeWait seconds after the last bytes arrived); Flush then
// takes them as they are. Sequences the decoder does not know are dropped
// whole, so they never turn into stray keys.
//
// Pure: no I/O and no clock of its own; the caller passes the time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace klvd {

// A mouse button report at a text cell (1-based row and column).
struct MouseReport {
  int button = 0;  // 1 left, 2 middle, 3 right; 0 a release of unknown button
  bool pressed = false;
  int row = 0;
  int col = 0;
};

struct InputEvent {
  enum class Kind { Key, Mouse };
  Kind kind = Kind::Key;
  int key = 0;  // Kind::Key
  MouseReport mouse;  // Kind::Mouse
};

// Wait for the rest of a sequence; tmux and local terminals deliver a
// sequence in one write, a slow link may split it.
inline constexpr double kEscapeWait = 0.035;

class KeyDecoder {
 public:
  explicit KeyDecoder(double escapeWait = kEscapeWait) : escapeWait_(escapeWait) {}

  // Adds a key string of the terminal (terminfo's kf1, khome, ...): these
  // bytes then mean `key`, whatever the built-in forms say. Only strings of
  // at least three bytes that begin with ESC are taken (shorter ones would
  // hide control keys or Alt+letter); returns whether it was taken.
  bool AddSequence(std::string_view bytes, int key);

  // UTF-8 input (the default) or single-byte ISO 8859-1 input.
  void SetUtf8(bool utf8) { utf8_ = utf8; }

  // Takes bytes read from the terminal at time `now` and decodes every
  // complete key and mouse report in them.
  void Feed(std::string_view bytes, double now);

  // Once the wait for held-back bytes has passed, decodes them as they are:
  // a lone ESC becomes the Esc key (27), ESC O Alt-O, a partial sequence is
  // dropped.
  void Flush(double now);

  // When Flush has work to do: the held-back bytes' deadline, kForever when
  // nothing is held back.
  double Deadline() const;

  // Takes the next decoded event; false when there is none.
  bool Next(InputEvent& event);
  bool HasEvents() const { return !events_.empty(); }

 private:
  // Each returns the bytes used at `pos` (0: incomplete, wait for more).
  std::size_t DecodeOne(std::size_t pos, bool force);
  std::size_t DecodeEscape(std::size_t pos, bool force);
  std::size_t DecodeCsi(std::size_t pos, bool force, bool alt);
  std::size_t DecodeSs3(std::size_t pos, bool force, bool alt);
  std::size_t DecodeUtf8(std::size_t pos, bool force);
  std::size_t DecodeX10Mouse(std::size_t pos, bool force);
  // A terminfo string of another shape than CSI / SS3 at `pos`: bytes used,
  // 0 when none matches; *partial is set when one may still match.
  std::size_t MatchOddSequence(std::size_t pos, bool* partial);
  void Decode(bool force);
  void EmitKey(int key);
  void EmitMouse(int code, bool release, int col, int row);

  double escapeWait_;
  bool utf8_ = true;
  std::string pending_;
  double lastFeed_ = 0;
  std::map<std::string, int, std::less<>> sequences_;
  std::vector<std::pair<std::string, int>> oddSequences_;
  std::deque<InputEvent> events_;
};

}  // namespace klvd
