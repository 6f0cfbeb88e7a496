// The configuration file KLVD.CNF.
#pragma once

namespace klvd {

struct ConfigState {
  // 0 no file, 1 read, 2 invalid
  int ConfigStatus = 0;
};

}  // namespace klvd
