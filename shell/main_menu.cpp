/*
 * Builds the menu bar from the command table and turns the user's choice into an action. Command
 * codes travel through the generic menu as text and are parsed back into numbers afterwards.
 */
#include "shell/main_menu.h"

#include <charconv>
#include <string>
#include <vector>

#include "base/branding.h"
#include "screen/ui.h"

namespace klvd {

MenuSet MainMenuSet(const Branding& branding) {
  std::vector<PullDown> menus;
  for (const MainMenuColumn& column : MainMenuTable(branding.DriveShort)) {
    PullDown menu{column.title, {}};
    for (const MainMenuEntry& entry : column.entries)
      menu.entries.push_back(MenuItem{entry.text, std::to_string(entry.command.code)});
    menus.push_back(std::move(menu));
  }
  return MakeMenuSet(menus);
}

MainAction MainMenu(Ui& ui, BarMenu menu) {
  MenuSet set = MainMenuSet(ui.branding);
  // Menus are numbered from 1, and titles has one element more than there are menus.
  const int menuCount = static_cast<int>(set.titles.size()) - 1;
  int current = static_cast<int>(menu);
  if (current < 1 || current > menuCount) return MainAction::Nothing();
  int entry = 1;
  std::string code;
  PullDownMenu(ui, set.titles, set.items, set.layout, menuCount, current, entry, code);
  int number = 0;
  // The whole text has to be a number: "60" runs command 60, while an empty code or trailing
  // characters give no action.
  const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), number);
  if (code.empty() || error != std::errc() || end != code.data() + code.size())
    return MainAction::Nothing();
  return MainAction::Run(number);
}

}  // namespace klvd
