// The frame of the set-up screens that show the drive live. Whenever no key
// waits the screen polls the drive, so a key is handled as soon as the poll
// under way ends. Esc, F10 and Alt-X leave, and so does a poll whose link
// failed; leaving disables a drive this screen enabled and puts back the
// screen it covered. Each screen gives its drawing, its poll and its keys.
#pragma once

#include <string>

namespace klvd {

struct Comms;

class LiveScreen {
 public:
  LiveScreen(const LiveScreen&) = delete;
  LiveScreen& operator=(const LiveScreen&) = delete;

  // Shows the screen until it is left.
  void Run();

 protected:
  // The key list's ENABLE and DISABLE rows.
  static constexpr int kEnableRow = 13, kDisableRow = 14;

  explicit LiveScreen(Comms& tools) : tools_(tools) {}
  ~LiveScreen() = default;

  // Everything over the shaded backdrop.
  virtual void Draw() = 0;
  // One read of the values shown; false when the link failed (its box has
  // been shown).
  virtual bool Poll() = 0;
  // A key other than the leaving ones.
  virtual void HandleKey(int key) = 0;
  // Only when a signal ends the program at a wait of the screen: what must
  // stop before the drive is disabled.
  virtual void StopMotion() {}
  // After the disable, on every way out: the modes the screen must not
  // leave behind.
  virtual void EndModes() {}

  // Sends `command` and reads its echo of `echoLength` characters and the
  // prompt; true when the prompt came.
  bool Send(const std::string& command, int echoLength);
  // Paints columns 2..right of `onRow` as the active choice when `on`, else
  // those of `offRow`.
  void MarkSwitch(int onRow, int offRow, int right, bool on);
  // The switch of the key list's ENABLE and DISABLE rows.
  void MarkEnabled(bool on, int right);
  // A window in the screens' colours.
  void Window(int top, int left, int bottom, int right);
  int Reverse() const;
  // `text` in ReverseAttr.
  void Put(const std::string& text, int row, int col);

  Comms& tools_;
  // Set once this screen has enabled the drive, so leaving disables it.
  bool enabled_ = false;

 private:
  // DIS when this screen enabled the drive, then the screen's modes ended.
  void Leave();
};

}  // namespace klvd
