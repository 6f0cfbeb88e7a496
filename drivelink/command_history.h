// The terminal's ten-line command recall.
#pragma once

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
};

}  // namespace klvd
