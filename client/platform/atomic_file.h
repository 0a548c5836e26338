// Whole-file replacement that a crash or a second writer cannot tear: the
// bytes go to a fresh temporary file beside the target (created exclusively,
// never through a symbolic link), are synced, and the temporary file is
// renamed over the target; the folder is synced after the rename.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace tw::platform_io {

// Files that hold a session ticket use this mode (owner read and write only).
constexpr mode_t kSecretFileMode = 0600;
// Ordinary player files.
constexpr mode_t kPlainFileMode = 0644;

// Writes `size` bytes to `path` with file mode `mode`. On failure returns
// false, writes a reason into `error` (when given), removes the temporary file
// and leaves the target as it was.
bool write_file_atomic(const std::filesystem::path& path, const void* data, size_t size, mode_t mode,
                       std::string* error);

// Reads at most `max_bytes` of a regular file (not through a symbolic link)
// into `out`. Returns false when it cannot be opened or is not a regular file;
// `truncated` says whether the file held more than `max_bytes`.
bool read_file_bounded(const std::filesystem::path& path, size_t max_bytes, std::string& out, bool* truncated);

namespace detail {
// One write(2)-shaped call; the file writer goes through it so a test can
// stand in a device that takes nothing.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);
// Writes all `size` bytes, going on after partial writes and interruptions;
// false on an error or on a write that takes no byte.
bool write_fully(int fd, const void* data, size_t size, WriteCall call);
}  // namespace detail

}  // namespace tw::platform_io
