/*
 * Prepares the signal state a spawned child starts with, independent of how this process has set
 * its own signals.
 */
#include "platform/child_process.h"

#include <csignal>

namespace klvd {

void InitChildSpawnAttributes(posix_spawnattr_t& attr, short extraFlags) {
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // posix_spawn applies the two sets only when their flags are set, hence the flags below.
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF |
                                                     POSIX_SPAWN_SETSIGMASK | extraFlags));
}

}  // namespace klvd
