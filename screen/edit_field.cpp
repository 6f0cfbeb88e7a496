#include "screen/edit_field.h"

#include <algorithm>
#include <string_view>

#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace klvd {

namespace {

// Characters no file name or path may hold ("/" separates, so "\" is out).
constexpr std::string_view kRefusedInNames = "\"\\[ ]|<>+=;,";

char Capital(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

bool EndsWith(const std::string& text, char ch) { return !text.empty() && text.back() == ch; }

}  // namespace

bool FileNameCharAllowed(const std::string& typed, char ch) {
  if (kRefusedInNames.find(ch) != std::string_view::npos) return false;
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
      if (typed.find('.', 4) != std::string::npos) return false;
      if (typed.size() == 3 && EndsWith(typed, '.') && typed[1] != ':') return false;
      return true;
    }
    default:
      return true;
  }
}

void EditField(Program& program, std::string& value, int& exitCode, int row,
               int column, int maxLength, int& clickRow, int& clickColumn,
               bool fileNameMode, int attr) {
  TextScreen& screen = program.screen;
  const int length = std::max(maxLength, 0);
  auto allowed = [&](const std::string& typed, char ch) {
    return static_cast<unsigned char>(ch) >= ' ' &&
           (!fileNameMode || FileNameCharAllowed(typed, ch));
  };
  // Letters become capitals, except in file names, whose case is kept.
  auto shown = [&](char ch) { return fileNameMode ? ch : Capital(ch); };
  auto blankField = [&] { screen.FillRect(row, column, row, column + length, attr, ' '); };
  auto finish = [&](int code) {
    exitCode = code;
    std::string padded = value.substr(0, static_cast<std::size_t>(length));
    padded.resize(static_cast<std::size_t>(length), ' ');
    screen.PutTextAt(padded, row, column, -1);
  };

  blankField();
  screen.PutTextAt(value.substr(0, static_cast<std::size_t>(length)), row, column, -1);
  screen.Locate(row, column, true);

  // The first key decides between keeping, replacing and leaving.
  std::string text;
  for (bool editing = false; !editing;) {
    DialogInput input = WaitKeyOrClick(program);
    if (input.clicked) {
      clickRow = input.row;
      clickColumn = input.col;
      return finish(field_exit::Click);
    }
    const std::string& key = input.key;
    if (key.size() == 2) {
      switch (static_cast<unsigned char>(key[1])) {
        case scan::End:
          text = value.substr(0, static_cast<std::size_t>(length));
          editing = true;
          break;
        case scan::Up: return finish(field_exit::Up);
        case scan::Down: return finish(field_exit::Down);
        case scan::F1: return finish(field_exit::F1);
        case scan::F10: return finish(field_exit::F10);
        case scan::F2: return finish(field_exit::F2);
        case scan::AltX: return finish(field_exit::AltX);
        default: Beep(program); break;
      }
      continue;
    }
    const char ch = key[0];
    if (ch == kEnter) return finish(field_exit::Enter);
    if (ch == kEsc) return finish(field_exit::Esc);
    if (ch == kTab) return finish(field_exit::Tab);
    if (ch == kBackspace) {
      blankField();
      editing = true;
    } else if (allowed(text, ch) && length > 0) {
      blankField();
      text = std::string(1, shown(ch));
      screen.PutTextAt(text, row, column, -1);
      editing = true;
    } else {
      Beep(program);
    }
  }

  for (;;) {
    screen.Locate(row, column + static_cast<int>(text.size()));
    DialogInput input = WaitKeyOrClick(program);
    if (input.clicked) {
      clickRow = input.row;
      clickColumn = input.col;
      value = text;
      return finish(field_exit::Click);
    }
    const std::string& key = input.key;
    if (key.size() == 2) {
      Beep(program);
      continue;
    }
    const char ch = key[0];
    if (ch == kEnter) {
      value = text;
      return finish(field_exit::Enter);
    }
    if (ch == kEsc) return finish(field_exit::Esc);
    if (ch == kTab) return finish(field_exit::Tab);
    if (ch == kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        screen.PutTextAt(" ", row, column + static_cast<int>(text.size()), -1);
      }
    } else if (allowed(text, ch) && static_cast<int>(text.size()) < length) {
      text += shown(ch);
      screen.PutTextAt(text.substr(text.size() - 1), row,
                       column + static_cast<int>(text.size()) - 1, -1);
    } else {
      Beep(program);
    }
  }
}

}  // namespace klvd
