/*
 * Each pass reads one key, routes it by sign and then shows what the serial line brought. Positive
 * codes go to the terminal handler, negative ones are extended keys that mostly become action
 * numbers, and 0 means no key. An action runs through menus, guards and commands, each handing
 * back the next action, until one yields 0, has no command or leaving is confirmed.
 */
#include "shell/main_loop.h"

#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "screen/keys.h"
#include "screen/menus.h"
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
  TerminalReset(program);
  program.screen.Locate(program.terminal.Row, program.terminal.Column, true);
}

int DirectKeyAction(int key) {
  switch (-key) {
    case scan::F10:
    case scan::Left:
    case scan::Right:
    case scan::AltV: return 1;
    case scan::AltC: return 2;
    case scan::AltS: return 3;
    case scan::AltE: return 4;
    case scan::AltO: return 5;
    case scan::AltH: return 6;
    case scan::F1: return 60;
    case scan::AltX: return 99;
    default: return 0;
  }
}

void DispatchAction(Program& program, int action) {
  while (action != 0 && !program.ExitRequested) {
    program.PendingAction = action;
    if (action >= 1 && action <= 9) {
      action = MainMenu(program, action);
      continue;
    }
    const Command* command = FindCommand(action);
    if (command == nullptr) break;
    // A non-zero guard result replaces the action, so the command does not run; a result from 1 to
    // 9 opens that menu on the next turn.
    if (int menu = CheckGuards(program, command->guards); menu != 0) {
      action = menu;
      continue;
    }
    try {
      action = command->run(program);
    } catch (const CommandAbandoned&) {
      AbandonCommand(program);
      DrawMainScreen(program);
      action = 0;
    }
  }
  program.PendingAction = 0;
}

void MainLoopPass(Program& program) {
  program.PendingAction = 0;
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
  // A pass that read a key or left bytes waiting returns without blocking, so a burst is worked
  // off before the loop sleeps.
  if (key == 0 && ComWaiting(program) == 0) WaitForInput(program, kForever);
}

void RunMainLoop(Program& program) {
  while (!program.ExitRequested) MainLoopPass(program);
}

}  // namespace klvd
