// Starting other programs (the user's shell, the print command).
#pragma once

#include <spawn.h>

namespace klvd {

// Spawn attributes for a child that must behave as if started from a shell:
// SIGINT, SIGQUIT and SIGPIPE at their default action and nothing blocked,
// whatever the program itself ignores or blocks. `extraFlags` adds spawn
// flags (POSIX_SPAWN_SETPGROUP, ...) whose values the caller sets. The caller
// destroys the attributes.
void InitChildSpawnAttributes(posix_spawnattr_t& attr, short extraFlags = 0);

}  // namespace klvd
