/*
 * Interprets text from the drive and the program as terminal output and draws it into the window
 * held in ui.terminal. TerminalWrite splits its text into printable runs and control codes and
 * hands both to a Writer, which wraps, scrolls and moves the window's cursor. Row, Column and
 * WrapPending live in the window and not in the Writer, so a line can be built up over several
 * calls. TerminalAnnounce only frames a notice and sends it down the same path.
 */
#include "screen/terminal_window.h"

#include <algorithm>

#include "platform/key_codes.h"
#include "screen/keys.h"
#include "screen/ui.h"

namespace klvd {

namespace {

constexpr char kLineFeed = 10;
constexpr char kFormFeed = 12;
constexpr char kCarriageReturn = 13;
constexpr char kAck = 6;
constexpr char kNak = 21;

// One TerminalWrite call: the window, the screen and the text attribute.
class Writer {
 public:
  explicit Writer(Ui& ui)
      : ui_(ui), w_(ui.terminal), attr_(ui.colors.NormalAttr) {}

  void Clamp() {
    w_.Row = std::clamp(w_.Row, w_.Top, w_.Bottom);
    w_.Column = std::clamp(w_.Column, w_.Left, w_.Right);
  }

  // Writes a run of printable characters, one screen write per piece that
  // fits on the current row.
  void Printable(std::string_view run) {
    while (!run.empty()) {
      // A wrap left over from the last character is carried out first, so at least one column is
      // free below. From column 75 with Left 1 and Right 80, a run of 10 puts 6 characters at 75
      // to 80, wraps, puts 4 at 1 to 4 and leaves the cursor at 5.
      if (w_.WrapPending) {
        w_.Column = w_.Left;
        NextRow();
        w_.WrapPending = false;
      }
      std::size_t room = static_cast<std::size_t>(w_.Right - w_.Column + 1);
      std::string_view piece = run.substr(0, room);
      ui_.screen.PutTextAt(piece, w_.Row, w_.Column, attr_);
      run.remove_prefix(piece.size());
      int last = w_.Column + static_cast<int>(piece.size()) - 1;
      if (last >= w_.Right) {
        w_.Column = w_.Right;
        w_.WrapPending = true;
      } else {
        w_.Column = last + 1;
      }
    }
  }

  void CarriageReturn() {
    w_.Column = w_.Left;
    w_.WrapPending = false;
  }

  void LineFeed() {
    NextRow();
    w_.WrapPending = false;
  }

  void Backspace() {
    // With a wrap pending the cursor still stands on the last character written, so that one is
    // erased in place; stepping left first would erase its neighbour.
    if (w_.WrapPending) {
      w_.WrapPending = false;
    } else {
      w_.Column = std::max(w_.Column - 1, w_.Left);
    }
    ui_.screen.PutTextAt(" ", w_.Row, w_.Column, attr_);
  }

  void FormFeed() {
    ui_.screen.FillRect(w_.Top, w_.Left, w_.Bottom, w_.Right, attr_, ' ');
    w_.Row = w_.Top;
    w_.Column = w_.Left;
    w_.WrapPending = false;
  }

  void PlaceScreenCursor() { ui_.screen.Locate(w_.Row, w_.Column); }

 private:
  void NextRow() {
    if (w_.Row < w_.Bottom) {
      ++w_.Row;
      return;
    }
    // Scroll the window up one line as one move of its rows.
    TextScreen& screen = ui_.screen;
    // Going from the top down reads each row before it is overwritten.
    for (int r = w_.Top; r < w_.Bottom; ++r) {
      const Cell* from = &screen.At(r + 1, w_.Left);
      std::copy(from, from + (w_.Right - w_.Left + 1), &screen.At(r, w_.Left));
    }
    screen.FillRect(w_.Bottom, w_.Left, w_.Bottom, w_.Right, MakeAttr(w_.FillFg, w_.FillBg), ' ');
  }

  Ui& ui_;
  TerminalWindow& w_;
  int attr_;
};

}  // namespace

void TerminalReset(Ui& ui) {
  TerminalWindow& w = ui.terminal;
  w.Top = 2;
  w.Bottom = 24;
  w.Left = 1;
  w.Right = 80;
  w.Row = 24;
  w.Column = 1;
  w.WrapPending = false;
  w.FillFg = ui.colors.NormalFg;
  w.FillBg = ui.colors.NormalBg;
}

void TerminalWrite(Ui& ui, std::string_view text) {
  // The echo gets the raw text, control codes included, before anything is interpreted.
  if (ui.TerminalEcho) ui.TerminalEcho(text);
  Writer writer(ui);
  // A column well beyond Right would make the room computed in Printable negative, which as an
  // unsigned size lets the text run out of the window.
  writer.Clamp();
  // Printable characters (with ack and nak spelled out) are gathered into
  // runs so that a fast listing costs one screen write per line piece.
  std::string run;
  auto flush = [&] {
    writer.Printable(run);
    run.clear();
  };
  for (char c : text) {
    // Where char is signed, codes from 128 up are negative and would be dropped as control codes
    // without this cast.
    unsigned char code = static_cast<unsigned char>(c);
    if (code >= 32) {
      run += c;
      continue;
    }
    switch (c) {
      case kAck:
        run += "<ack>";
        break;
      case kNak:
        run += "<nak>";
        break;
      case kCarriageReturn:
        // The gathered run must be written before the cursor moves, or its text would land at the
        // new position.
        flush();
        writer.CarriageReturn();
        break;
      case kLineFeed:
        flush();
        writer.LineFeed();
        break;
      case kBackspace:
        flush();
        writer.Backspace();
        break;
      case kFormFeed:
        flush();
        writer.FormFeed();
        break;
      case kBell:
        flush();
        Beep(ui);
        break;
      default:
        break;  // tab, escape and the rest: nothing shown, no move
    }
  }
  flush();
  writer.PlaceScreenCursor();
}

void TerminalAnnounce(Ui& ui, std::string_view text, std::string& second) {
  std::string notice = "\n\r** ";
  notice += text;
  notice += " **";
  if (!second.empty()) {
    notice += "\n\r** " + second + " **";
    second.clear();
  }
  notice += "\n\r";
  TerminalWrite(ui, notice);
}

void TerminalAnnounce(Ui& ui, std::string_view text) {
  std::string none;
  TerminalAnnounce(ui, text, none);
}

}  // namespace klvd
