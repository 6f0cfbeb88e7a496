// The terminal's ten-line command recall.
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace klvd {

struct CommandHistory {
  int Capacity = 10;
  int Count = 0;
  int NewestIndex = -1;
  int OldestIndex = 0;
  int RecallIndex = 0;
  bool RecallWrapped = false;
  std::vector<std::string> Lines = std::vector<std::string>(10);
  // Clock time of the last recall; F3 repeats sooner than 0.1 s after it are
  // ignored.
  double LastRecallTime = -std::numeric_limits<double>::infinity();
};

}  // namespace klvd
