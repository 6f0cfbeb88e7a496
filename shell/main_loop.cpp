/*
 * Turns keys into bytes for the drive or into menu and command actions, and shows what the drive
 * sends. A pass reads one key, dispatches it and then polls the port. Dispatching is a loop over
 * actions, since a menu yields a command and a command may lead back to a menu. ExitRequested is
 * the shared flag that ends both the dispatch and the main loop.
 */
#include "shell/main_loop.h"

#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "shell/commands.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/utility_screens.h"

namespace klvd {

void AbandonCommand(Program& program) {
  program.CaptureActive = false;
  ColorSet& colors = program.colors;
  MouseControl(program, 0);
  program.screen.SetTextColors(colors.NormalFg, colors.NormalBg);
  program.screen.Clear();
  // The reset comes before Locate, which takes the cursor's cell from the window state.
  TerminalReset(program);
  program.screen.Locate(program.terminal.Row, program.terminal.Column, true);
}

MainAction DirectKeyAction(int key) {
  // Extended keys arrive as negative scan codes. An ordinary character turns negative here and
  // falls to the default.
  switch (-key) {
    case scan::F10:
    case scan::Left:
    case scan::Right:
    case scan::AltV:
      return MainAction::Open(BarMenu::Variables);
    case scan::AltC:
      return MainAction::Open(BarMenu::Capture);
    case scan::AltS:
      return MainAction::Open(BarMenu::Scope);
    case scan::AltE:
      return MainAction::Open(BarMenu::Setup);
    case scan::AltO:
      return MainAction::Open(BarMenu::Options);
    case scan::AltH:
      return MainAction::Open(BarMenu::Help);
    case scan::F1:
      return MainAction::Run(kDriveHelpCode);
    case scan::AltX:
      return MainAction::Run(kAltXCode);
    default:
      return MainAction::Nothing();
  }
}

namespace {

// Runs a command whose guards let it; returns what follows it.
MainAction RunCommand(Program& program, const Command& command) {
  // A guard that refuses names the menu to show in place of running the command.
  if (BarMenu refused = CheckGuards(program, command.guards); refused != BarMenu::None)
    return MainAction::Open(refused);
  try {
    if (command.run != nullptr) command.run(program);
  } catch (const CommandAbandoned&) {
    // Clearing the screen also wipes the bars, so they are drawn after it. The command's follow-up
    // menu is skipped.
    AbandonCommand(program);
    DrawMainScreen(program);
    return MainAction::Nothing();
  }
  if (command.then != BarMenu::None) return MainAction::Open(command.then);
  return MainAction::Nothing();
}

}  // namespace

void DispatchAction(Program& program, MainAction action) {
  // The exit flag is tested too, so a command that ends the program opens no further menu.
  while (action.kind != MainAction::Kind::Nothing && !program.ExitRequested) {
    if (action.kind == MainAction::Kind::OpenMenu) {
      action = MainMenu(program, action.menu);
      continue;
    }
    const Command* command = FindCommand(action.code);
    if (command == nullptr) break;
    action = RunCommand(program, *command);
  }
}

void MainLoopPass(Program& program) {
  int key = ReadKey(program);
  if (key > 0) {
    HandleTerminalKey(program, key);
  } else if (key == -scan::F3) {
    RecallCommand(program);
  } else if (key == -scan::AltF10) {
    MemoryStatistics(program);
  } else if (key < 0) {
    DispatchAction(program, DirectKeyAction(key));
  }
  if (program.ExitRequested) return;
  ShowIncoming(program);
  // This wait has no time limit, so it is entered only with no key read and no byte waiting. After
  // a key the next pass looks for another at once.
  if (key == 0 && ComWaiting(program) == 0) WaitForInput(program, kForever);
}

void RunMainLoop(Program& program) {
  while (!program.ExitRequested) MainLoopPass(program);
}

}  // namespace klvd
