/*
 * Tells character devices from other paths; a failed stat answers false.
 */
#include "platform/device_path.h"

#include <sys/stat.h>

namespace klvd {

bool IsCharacterDevice(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace klvd
