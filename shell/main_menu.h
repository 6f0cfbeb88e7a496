// The main screen's pull-down menus: the command table shown through the
// generic menu bar, and what the main loop does next.
#pragma once

#include "screen/menus.h"
#include "shell/commands.h"

namespace klvd {

struct Branding;
struct Ui;

// What the main loop does next: nothing, open a menu of the bar on its
// first entry, or run the command with `code` through its guards.
struct MainAction {
  enum class Kind { Nothing, OpenMenu, RunCommand };
  Kind kind = Kind::Nothing;
  BarMenu menu = BarMenu::None;  // for OpenMenu
  int code = 0;                  // for RunCommand

  static MainAction Nothing() { return {}; }
  static MainAction Open(BarMenu menu) { return {Kind::OpenMenu, menu, 0}; }
  static MainAction Run(int code) { return {Kind::RunCommand, BarMenu::None, code}; }
  bool operator==(const MainAction&) const = default;
};

// The six menus of the main screen for the menu bar, each entry's code
// its command's code in text.
MenuSet MainMenuSet(const Branding& branding);

// Opens `menu` on its first entry and returns what was chosen: the entry's
// command, the Alt-X command (99), or nothing for Esc (and for a menu that
// does not exist).
MainAction MainMenu(Ui& ui, BarMenu menu);

}  // namespace klvd
