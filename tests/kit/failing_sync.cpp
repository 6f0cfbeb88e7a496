#include "kit/failing_sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace klvd::test {

const char kSyncFails[] = "SYNC-FAILS";

}  // namespace klvd::test

// Defined in the test program, this fsync is the one every call in it
// reaches; the object is linked in only where kSyncFails is used.
extern "C" int fsync(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length > 0) {
    path[length] = '\0';
    if (std::strstr(path, klvd::test::kSyncFails) != nullptr) {
      errno = EIO;
      return -1;
    }
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
