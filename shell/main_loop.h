// The main loop: keys to the drive or to the menus, commands through their
// guards, and what the drive sends into the terminal window.
#pragma once

#include "shell/main_menu.h"

namespace klvd {

struct Program;

// The action of an extended key on the main screen: a menu for F10 (the
// first), Left, Right and the Alt letters of the bar, the drive help
// command (60) for F1, the Alt-X command (99); nothing for every other key
// (F3 and Alt-F10 are handled by the loop itself).
MainAction DirectKeyAction(int key);

// Carries out `action` and whatever it leads to: a menu's chosen entry, a
// guard's or a separator's menu opened again. Returns when nothing is left
// pending. A command abandoned in a run-time error box ends here: the
// screen is cleaned up and the main screen drawn again.
void DispatchAction(Program& program, MainAction action);

// One pass: a key, its dispatch, the serial poll. Waits for a key, serial
// data or a device notice only when there was nothing to do.
void MainLoopPass(Program& program);

// Runs passes until the user has confirmed leaving.
void RunMainLoop(Program& program);

// The clean-up after an abandoned command, for the dispatch that caught
// CommandAbandoned: capture stops, the screen is cleared in the normal
// colours and the terminal window starts empty with its cursor on row 24.
// The dispatch then draws the main screen's bars and goes on with the
// serial poll.
void AbandonCommand(Program& program);

}  // namespace klvd
