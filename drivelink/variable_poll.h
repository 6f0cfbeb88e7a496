// Reading drive variables with the "P" command: "P NAME ..." answers one
// field per name, the feedback values right-aligned in 12 characters. The
// echo is checked character for character and every field must be a
// number, so a line that garbled either gives no values rather than wrong
// ones.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Comms;

enum class PollOutcome {
  Answered,    // every value came
  NoAnswer,    // the echo or the answer did not come in time
  BadAnswer,   // something came, but not the echo or the fields expected
  DriveError,  // the drive answered ERR (a name it does not know)
};

struct PollAnswer {
  PollOutcome outcome = PollOutcome::NoAnswer;
  std::vector<double> values;  // one per name when Answered
  std::vector<std::string> texts;  // ... and each as the drive wrote it, blanks trimmed
  // When Answered, the clock when the echo had come, the moment the drive
  // took the command; else when the poll gave up.
  double at = 0;
  // DriveError and BadAnswer: what the drive sent after the echo, printable
  // characters only, the prompt left out.
  std::string driveText;
};

// "P" and the names, one blank between each.
std::string PollCommandFor(const std::vector<std::string>& names);

// Drops what is waiting, writes `command` (from PollCommandFor, `count`
// names) in one piece, checks its echo, then sends the carriage return and
// reads the answer. A garbled echo is never ended with the carriage return.
// A poll that did not end at the prompt leaves the drive's line abandoned
// (an escape) and the input flushed, so the next poll starts clean.
PollAnswer PollVariables(Comms& comms, const std::string& command, std::size_t count);

// The values of the answer line (the text between the echo and its CR LF):
// 12-character fields when the line is exactly `count` of them, else
// fields separated by blanks. False unless there are `count` and each is a
// number as a whole.
bool ReadPollFields(const std::string& line, std::size_t count, std::vector<double>& values,
                    std::vector<std::string>& texts);

// Polls a second the wire allows at `baud`: the drive sends the echo of
// `command` and its CR LF, a 12-character field per name, CR LF and a
// three-character prompt back to back, 10 bits a character.
double PollWireLimit(int baud, const std::string& command, std::size_t count);

}  // namespace klvd
