// The dialogue with the drive's command line: commands paced by their echo,
// reads with time-outs, the prompt, and the two helpers several commands
// share (the enable check and the answer error box).
//
// The drive echoes every character it receives, a carriage return as CR LF,
// so a command of n characters plus CR echoes as n + 2; every answer ends
// with a prompt, recognised by "->", "l>" or "=>" anywhere.
//
// Time-outs: a time-out of t seconds is reached when the clock has gone past
// start + t (strictly later). Reads take a report flag: when set, a failure
// shows its box before returning. They return ok (1 success, 0 failure) and
// leave what did arrive in their result. Nothing here keeps state; unread
// characters stay waiting for the terminal display.
#pragma once

#include <string>
#include <string_view>

namespace klvd {

struct Comms;

// Sends a command. Offline: writes CR LF and the offline prompt into the
// terminal window instead. A text of 0 or 1 characters goes out at once;
// a longer one character by character, each followed by a wait that ends at
// its echo (any new character waiting) or after max(CharTimeMs, 55 ms). The
// echo itself is not read.
void SendToDrive(Comms& comms, std::string_view text);

// Reads exactly `count` characters, each within `seconds`.
int ReadChars(Comms& comms, int count, double seconds, bool report, std::string& text);

// Reads one character within `seconds`; `ch` is 0 when none came.
int ReadChar(Comms& comms, double seconds, bool report, char& ch);

// Reads until `text` holds at least `length` characters, within 4 seconds.
// Reports nothing.
int ReadAtLeast(Comms& comms, int length, std::string& text);

// Reads until the answer holds a prompt: at most 2 s for each character and
// 4 s in all. The answer keeps everything read (echo, reply, prompt).
int ReadUntilPrompt(Comms& comms, bool report, std::string& answer);

// Asks the drive READY; when the answer holds a "1" anywhere, asks the user
// whether to disable it and sends DIS. 0 when the drive did not answer or
// stays enabled.
int DisableDriveIfEnabled(Comms& comms);

// A wrong or failed answer to the editor line `lineIndex` (0-based): the
// drive's error when `received` holds "ERR" or a bell, else the comparison.
// Returns the key that closed the box.
std::string ShowAnswerError(Comms& comms, const std::string& expected, int lineIndex,
                            const std::string& received);

// Keeps the characters of code 32 and above; each bell sounds the error tone
// once; every other control character is dropped.
std::string PrintableOnly(Comms& comms, std::string_view text);

// True when the text holds the drive's prompt.
bool HasPrompt(std::string_view text);

}  // namespace klvd
