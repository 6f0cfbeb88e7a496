// What a path given by the user is, before anything opens it.
#pragma once

#include <string>

namespace klvd {

// True when `path` (a link followed) is a character device. Only looks:
// nothing is opened, so a FIFO or a device cannot block the caller.
bool IsCharacterDevice(const std::string& path);

}  // namespace klvd
