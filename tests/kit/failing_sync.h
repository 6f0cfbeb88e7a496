// A disk that loses a write says so only when the file is synced. A test
// program that uses kSyncFails gets, with it, an fsync in place of the C
// library's: it fails with EIO for every file whose path holds kSyncFails
// (a save's temporary file is named after its target) and syncs any other.
#pragma once

namespace klvd::test {

extern const char kSyncFails[];

}  // namespace klvd::test
