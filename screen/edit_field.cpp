/*
 * Edits one line of text in place as a small state machine. EditField shows the old value and
 * feeds each key or click to TakeFieldInput, which looks the key up in the table for the current
 * phase and otherwise treats it as a character. The typed text lives in a working copy, and the
 * caller's value changes only when Enter or a click accepts that copy. Leave is the one way out:
 * it sets the exit code, repaints the field from the value and ends the loop.
 */
#include "screen/edit_field.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/key_bindings.h"
#include "screen/keys.h"
#include "screen/ui.h"

namespace klvd {

namespace {

// Characters no file name or path may hold ("/" separates, so "\" is out).
constexpr std::string_view kRefusedInNames = "\"\\[ ]|<>+=;,";

char Capital(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

bool EndsWith(const std::string& text, char ch) { return !text.empty() && text.back() == ch; }

}  // namespace

bool FileNameCharAllowed(const std::string& typed, char ch) {
  if (kRefusedInNames.find(ch) != std::string_view::npos) return false;
  // The number of dots tells how far the path has got: two are normally a leading "..", three are
  // "../x.y", after which no further dot or "/" is taken.
  const auto dots = std::count(typed.begin(), typed.end(), '.');
  switch (ch) {
    case ':':
      // Only as a place's second character ("A:"), never first.
      return typed.size() == 1 && typed[0] != '/' && typed[0] != '.';
    case '/':
      // Not after a name with an extension, nor after "../x.y".
      return dots != 1 && dots != 3;
    case '.': {
      if (dots >= 3 || EndsWith(typed, '/')) return false;
      if (dots == 1 && !EndsWith(typed, '.')) return false;
      if (dots == 2 && EndsWith(typed, '.')) return false;
      // These two tests limit doubled dots: "README." takes no second one because its dot lies at
      // index 4 or later, and "AB." is refused while "A:." may grow into "A:..".
      if (typed.find('.', 4) != std::string::npos) return false;
      if (typed.size() == 3 && EndsWith(typed, '.') && typed[1] != ':') return false;
      return true;
    }
    default:
      return true;
  }
}

namespace {

// The first key decides between keeping, replacing and leaving; then the
// text is edited until a key or a click ends it.
enum class FieldPhase { FirstKey, Editing, Done };

// EditField fills this by position, so the order of the members must match its initializer. The
// references write straight into the caller's variables.
struct FieldEdit {
  Ui& ui;
  TextScreen& screen;
  std::string& value;
  int& exitCode;
  int& clickRow;
  int& clickColumn;
  const int row, column, length;
  const bool fileNameMode;
  const int attr;
  std::string text{};
  FieldPhase phase = FieldPhase::FirstKey;

  bool Allowed(char ch) const {
    // Without the cast, characters above 127 would be negative where char is signed and be refused
    // as control characters.
    return static_cast<unsigned char>(ch) >= ' ' &&
           (!fileNameMode || FileNameCharAllowed(text, ch));
  }
  // Letters become capitals, except in file names, whose case is kept.
  char Shown(char ch) const { return fileNameMode ? ch : Capital(ch); }
  // Covers length + 1 cells, because the cursor stands one past the text when the field is full.
  void BlankField() { screen.FillRect(row, column, row, column + length, attr, ' '); }
  void ShowOldValue() {
    BlankField();
    screen.PutTextAt(value.substr(0, static_cast<std::size_t>(length)), row, column, -1);
    screen.Locate(row, column, true);
  }
};

void Leave(FieldEdit& field, int code) {
  field.exitCode = code;
  // Padding wipes what a longer edited text left behind: "AB" in a field of 8 is written with 6
  // blanks. The value itself is not padded or cut.
  std::string padded = field.value.substr(0, static_cast<std::size_t>(field.length));
  padded.resize(static_cast<std::size_t>(field.length), ' ');
  field.screen.PutTextAt(padded, field.row, field.column, -1);
  field.phase = FieldPhase::Done;
}

void TakeTextAndLeave(FieldEdit& field, int code) {
  // The value must be set before Leave, which repaints from it.
  field.value = field.text;
  Leave(field, code);
}

void EditOldValue(FieldEdit& field, int) {
  // Cut to the field, so that the length check in Append holds from the start; accepting the edit
  // stores the cut text.
  field.text = field.value.substr(0, static_cast<std::size_t>(field.length));
  field.phase = FieldPhase::Editing;
}

void EditFromEmpty(FieldEdit& field, int) {
  field.BlankField();
  field.phase = FieldPhase::Editing;
}

void EraseLast(FieldEdit& field, int) {
  if (field.text.empty()) return;
  field.text.pop_back();
  // After pop_back the size is the offset of the character just removed.
  field.screen.PutTextAt(" ", field.row, field.column + static_cast<int>(field.text.size()), -1);
}

// A character as the first key replaces the old value.
void TypeFirst(FieldEdit& field, char ch) {
  // A refused character leaves the phase alone, so the old value stays and the next key is again a
  // first key.
  if (!field.Allowed(ch) || field.length == 0) return Beep(field.ui);
  field.BlankField();
  field.text = std::string(1, field.Shown(ch));
  field.screen.PutTextAt(field.text, field.row, field.column, -1);
  field.phase = FieldPhase::Editing;
}

void Append(FieldEdit& field, char ch) {
  if (!field.Allowed(ch) || static_cast<int>(field.text.size()) >= field.length)
    return Beep(field.ui);
  field.text += field.Shown(ch);
  field.screen.PutTextAt(field.text.substr(field.text.size() - 1), field.row,
                         field.column + static_cast<int>(field.text.size()) - 1, -1);
}

// A key, what it does, and the exit code it leaves with where it leaves.
struct FieldKey {
  int key;
  void (*action)(FieldEdit&, int exitCode);
  int exitCode;
};

// Enter uses plain Leave here: the working text is still empty, and taking it would wipe the old
// value.
constexpr std::array kFirstKeys{
    FieldKey{kEnter, Leave, field_exit::Enter},     FieldKey{kEsc, Leave, field_exit::Esc},
    FieldKey{kTab, Leave, field_exit::Tab},         FieldKey{kBackspace, EditFromEmpty, 0},
    FieldKey{-scan::End, EditOldValue, 0},          FieldKey{-scan::Up, Leave, field_exit::Up},
    FieldKey{-scan::Down, Leave, field_exit::Down}, FieldKey{-scan::F1, Leave, field_exit::F1},
    FieldKey{-scan::F10, Leave, field_exit::F10},   FieldKey{-scan::F2, Leave, field_exit::F2},
    FieldKey{-scan::AltX, Leave, field_exit::AltX},
};

// Esc and Tab keep the old value; Enter takes the edited text.
constexpr std::array kEditingKeys{
    FieldKey{kEnter, TakeTextAndLeave, field_exit::Enter},
    FieldKey{kEsc, Leave, field_exit::Esc},
    FieldKey{kTab, Leave, field_exit::Tab},
    FieldKey{kBackspace, EraseLast, 0},
};

// A click takes the edited text once editing has begun.
void LeaveWithClick(FieldEdit& field, const DialogInput& input) {
  field.clickRow = input.row;
  field.clickColumn = input.col;
  if (field.phase == FieldPhase::Editing) field.value = field.text;
  Leave(field, field_exit::Click);
}

void TakeFieldInput(FieldEdit& field, const DialogInput& input) {
  if (input.clicked) return LeaveWithClick(field, input);
  const bool first = field.phase == FieldPhase::FirstKey;
  const int key = KeyCode(input.key);
  // Arrows and function keys are bound only in the first phase; during editing they find no entry
  // and beep below as two-character keys.
  const FieldKey* binding = first ? FindBoundKey(kFirstKeys, key) : FindBoundKey(kEditingKeys, key);
  if (binding != nullptr) return binding->action(field, binding->exitCode);
  if (input.key.size() == 2) return Beep(field.ui);
  // A key without a click is never empty, as WaitKeyOrClick returns only on one or the other.
  const char ch = input.key[0];
  first ? TypeFirst(field, ch) : Append(field, ch);
}

}  // namespace

void EditField(Ui& ui, std::string& value, int& exitCode, int row, int column,
               int maxLength, int& clickRow, int& clickColumn, bool fileNameMode, int attr) {
  // A negative length becomes 0; cast to size_t it would turn into a huge count. At 0 every typed
  // character beeps.
  FieldEdit field{
      ui, ui.screen,         value,        exitCode, clickRow, clickColumn, row,
      column,  std::max(maxLength, 0), fileNameMode, attr};
  field.ShowOldValue();
  while (field.phase != FieldPhase::Done) {
    // Before editing starts the cursor stays on the field's first column, where ShowOldValue put
    // it.
    if (field.phase == FieldPhase::Editing)
      field.screen.Locate(row, column + static_cast<int>(field.text.size()));
    TakeFieldInput(field, WaitKeyOrClick(ui));
  }
}

}  // namespace klvd
