// Atomic file replacement and bounded reads (see atomic_file.h).
#include "client/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tw::platform_io {
namespace {

// Shared by all threads. With the process id it gives each call its own temporary name; only the
// uniqueness of the value counts, so relaxed order is enough.
std::atomic<uint32_t> g_temp_counter{0};

// Reads errno, so callers that clean up first must save it and put it back. The result is false in
// every case, which lets a failure path return it directly.
bool fail(std::string* error, const std::string& what) {
    if (error != nullptr) *error = what + ": " + std::strerror(errno);
    return false;
}

ssize_t system_write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

}  // namespace

namespace detail {

bool write_fully(int fd, const void* data, size_t size, WriteCall call) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = call(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes no byte would take none the next time either.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace detail

bool write_file_atomic(const std::filesystem::path& path, const void* data, size_t size, mode_t mode,
                       std::string* error) {
    // A path such as "saves/" has no file name. No system call has failed at this point, so errno
    // is set by hand for fail() to read.
    if (path.empty() || !path.has_filename()) {
        errno = EINVAL;
        return fail(error, "no file name");
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name that exists, a planted symbolic link included;
    // a fresh name is tried a few times.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(g_temp_counter.fetch_add(1, std::memory_order_relaxed));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Only a name already taken is worth another try, since the next counter value changes it;
        // other errors would come back.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(error, "cannot create " + temp);
    // The process umask must not widen nor narrow the mode asked for.
    if (::fchmod(fd, mode) != 0 || !detail::write_fully(fd, data, size, &system_write) || ::fsync(fd) != 0) {
        // close and unlink may overwrite errno, and the message has to name the first failure.
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return fail(error, "cannot write " + temp);
    }
    // close can still report a delayed write error, so it has to succeed before the target is
    // touched.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail(error, "cannot close " + temp);
    }
    // Both names are in one folder, so the rename is a single step: a reader opens the old file or
    // the complete new one. It comes after fsync so that the target's name never leads to unsynced
    // bytes.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail(error, "cannot replace " + path.string());
    }
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool read_file_bounded(const std::filesystem::path& path, size_t max_bytes, std::string& out, bool* truncated) {
    out.clear();
    if (truncated != nullptr) *truncated = false;
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the file type check below
    // then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // After a read error `out` may hold the bytes read so far, so only the return value tells
        // whether it is complete.
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // `out` never outgrows max_bytes, so this cannot wrap. With a limit of 5000, a first read
        // of 4096 leaves room for 904; a second of 1000 adds 904 and sets `truncated`. A file of
        // exactly 5000 bytes ends at the zero read above, unflagged.
        const size_t room = max_bytes - out.size();
        if (static_cast<size_t>(n) > room) {
            out.append(buf, room);
            if (truncated != nullptr) *truncated = true;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace tw::platform_io
