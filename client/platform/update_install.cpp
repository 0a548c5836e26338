/*
 * Installs a downloaded update held in memory, replacing either a single executable with its
 * companions or a whole macOS bundle. Control starts in stage_and_apply_archive_update, which
 * checks the bytes, writes them to a staging folder beside the program, has run_archive_extractor
 * unpack them there, then looks for the new program and renames it into place. The staging folder
 * sits next to the installed program so that the final renames normally stay within one file
 * system. Failures come back as false plus one of the fixed texts in `error`. The order matters:
 * the digest is checked before the first write, and the old program stays recoverable until the
 * new one has its name.
 */
#include "client/platform/update_install.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "shared/base/sha256.h"

namespace platform {

namespace {

// Removes the staging folder on every way out.
struct ScopedStageCleanup {
    fs::path dir;
    // Uses the error_code form because a destructor must not throw. After a successful bundle swap
    // the previous bundle lies in this folder as the backup, so this is also what deletes it.
    ~ScopedStageCleanup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Best effort: a failure is dropped and the caller goes on. `replace` sets the mode to exactly
// 0755 instead of adding bits to what the file had.
void make_executable(const fs::path& p) {
    std::error_code ec;
    fs::permissions(p, static_cast<fs::perms>(kExecutableMode), fs::perm_options::replace, ec);
}

bool ends_with(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// --- The ustar reader --------------------------------------------------------

constexpr size_t kNameOffset = 0, kNameBytes = 100;
// Offsets count from the start of a 512-byte header block; the size is octal text, not a binary
// number.
constexpr size_t kSizeOffset = 124, kSizeBytes = 12;
constexpr size_t kTypeOffset = 156;
constexpr size_t kMagicOffset = 257;
// Older tar writers leave the type byte as NUL for a regular file, so both values are treated as
// one.
constexpr char kTypeFile = '0', kTypeFileOld = '\0', kTypeFolder = '5';

// Reads octal text up to the first NUL or space. "00000001750" gives 1*512 + 7*64 + 5*8 + 0 = 1000
// bytes.
uint64_t ustar_size(const char* field) {
    uint64_t v = 0;
    for (size_t i = 0; i < kSizeBytes; ++i) {
        const char c = field[i];
        if (c == '\0' || c == ' ') break;
        if (c < '0' || c > '7') continue;
        if (v > (UINT64_MAX >> 3)) return UINT64_MAX;
        v = (v << 3) | static_cast<uint64_t>(c - '0');
    }
    return v;
}

// Reads the bytes instead of seeking over them: a seek past the end of a file can succeed, while a
// short read shows at once that the archive was cut. With n = 0 the stream is not touched.
bool skip_bytes(std::ifstream& in, uint64_t n) {
    char buf[kUstarCopyChunkBytes];
    while (n > 0) {
        const auto want = static_cast<std::streamsize>(std::min<uint64_t>(n, sizeof buf));
        in.read(buf, want);
        if (in.gcount() != want) return false;
        n -= static_cast<uint64_t>(want);
    }
    return true;
}

// Writes one member below `destination`; the name was checked already. The
// file is made fresh, never through a link.
bool write_member(std::ifstream& in, const fs::path& target, uint64_t size) {
    // The result is not looked at, since the open below fails anyway when the parent folder could
    // not be made.
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // O_TRUNC means that a name occurring twice in the archive ends up with the contents of the
    // later member.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char buf[kUstarCopyChunkBytes];
    bool ok = true;
    // On success exactly `size` bytes have been consumed, which leaves the stream at the member's
    // padding. The caller's walk from header to header depends on that.
    while (ok && size > 0) {
        const auto want = static_cast<std::streamsize>(std::min<uint64_t>(size, sizeof buf));
        in.read(buf, want);
        if (in.gcount() != want) {
            ok = false;
            break;
        }
        const char* p = buf;
        size_t left = static_cast<size_t>(want);
        // write() may accept fewer bytes than asked or be interrupted by a signal, so the rest of
        // the chunk is offered again until nothing is left.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        size -= static_cast<uint64_t>(want);
    }
    // close() comes first in the expression so that the descriptor is released after a failed copy
    // too; an error that only close() reports also fails the member.
    return ::close(fd) == 0 && ok;
}

// --- The zip listing ---------------------------------------------------------

constexpr uint32_t kZipEndSignature = 0x06054b50, kZipEntrySignature = 0x02014b50;
// The comment length in the end record is a 16-bit field, which is why the comment cannot exceed
// 65535 bytes and the search for the record can be bounded.
constexpr size_t kZipEndBytes = 22, kZipMaxComment = 65535, kZipEntryBytes = 46;
constexpr size_t kZipEndEntries = 10, kZipEndDirSize = 12, kZipEndDirOffset = 16, kZipEndCommentLen = 20;
// Offsets within one central directory entry; the name, extra field and comment follow its 46
// fixed bytes in that order.
constexpr size_t kZipMadeBy = 4, kZipUnpackedSize = 24, kZipNameLen = 28, kZipExtraLen = 30, kZipCommentLen = 32;
constexpr size_t kZipExternal = 38;
constexpr uint8_t kZipHostUnix = 3;
// Unix archivers keep the file mode in the upper 16 bits of the external attributes. 0xA1FF0000
// shifted by 16 is 0120777, and masked with 0170000 it leaves 0120000, a symbolic link.
constexpr uint32_t kZipModeShift = 16, kZipTypeMask = 0170000, kZipTypeLink = 0120000;
// A 32-bit field with all bits set says that the real value is in a Zip64 record, which the
// listing does not read.
constexpr uint32_t kZip64Marker = 0xffffffffu;

// The casts through unsigned char matter where char is signed: a byte of 0xff would otherwise
// widen to 0xffffffff and overwrite the other byte.
uint32_t le16(const char* p) {
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8);
}
uint32_t le32(const char* p) { return le16(p) | (le16(p + 2) << 16); }

// clear() is needed because an earlier short read leaves the stream in a failed state, in which
// seekg does nothing. `out` has n bytes even after a failure, so its contents count only when this
// returns true.
bool read_at(std::ifstream& in, uint64_t at, size_t n, std::string& out) {
    out.resize(n);
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(out.data(), static_cast<std::streamsize>(n));
    return in.gcount() == static_cast<std::streamsize>(n);
}

// Escapes a member name for the extractor's name patterns: "*", "?" and "["
// match only themselves.
std::string zip_literal_pattern(const std::string& name) {
    // Each special character becomes a one-character class: "a[1].txt" turns into "a[[]1].txt".
    // Without this, excluding one link could also exclude ordinary files that its name happens to
    // match.
    std::string out;
    for (const char c : name) {
        if (c == '*' || c == '?' || c == '[') {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Fills the listing in stages and returns early with whatever it has. `is_zip` is set once the end
// record is found and `complete` only after the last entry, so `members` may be partial and a
// caller must test `complete` before relying on it.
ZipListing list_zip_members(const fs::path& archive_path) {
    ZipListing z;
    std::ifstream in(archive_path, std::ios::binary | std::ios::ate);
    if (!in) return z;
    // The file was opened at its end, so tellg() gives its length; a failed tellg() returns -1,
    // becomes 0 here and is turned away by the next check.
    const auto length = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    if (length < kZipEndBytes) return z;
    // The end record: the last one within the longest comment of the end.
    const uint64_t tail_len = std::min<uint64_t>(length, kZipEndBytes + kZipMaxComment);
    std::string tail;
    if (!read_at(in, length - tail_len, static_cast<size_t>(tail_len), tail)) return z;
    size_t end_at = std::string::npos;
    // Walks backwards from the last position where a whole 22-byte record fits. With a 22-byte
    // tail, i starts at 1 and the body runs once with i = 0. The length check above keeps the
    // subtraction from wrapping.
    for (size_t i = tail.size() - kZipEndBytes + 1; i-- > 0;) {
        if (le32(tail.data() + i) == kZipEndSignature) {
            end_at = i;
            break;
        }
    }
    if (end_at == std::string::npos) return z;
    z.is_zip = true;
    const char* e = tail.data() + end_at;
    const uint32_t entries = le16(e + kZipEndEntries), dir_size = le32(e + kZipEndDirSize);
    const uint32_t dir_at = le32(e + kZipEndDirOffset);
    // The sum is taken in 64 bits because two 32-bit values could wrap round to a small number.
    // The check also limits the buffer allocated for the directory to the size of the file.
    if (dir_size == kZip64Marker || dir_at == kZip64Marker || uint64_t{dir_at} + dir_size > length) return z;
    std::string dir;
    if (!read_at(in, dir_at, dir_size, dir)) return z;
    size_t at = 0;
    for (uint32_t n = 0; n < entries; ++n) {
        // `at` never exceeds dir.size(), since `next` is checked below before it is taken over;
        // here the fixed part of the entry must fit before its fields are read.
        if (at + kZipEntryBytes > dir.size() || le32(dir.data() + at) != kZipEntrySignature) return z;
        const char* h = dir.data() + at;
        const size_t name_len = le16(h + kZipNameLen);
        // An entry with an 8-byte name, 24 bytes of extra field and no comment spans 46 + 8 + 24 =
        // 78 bytes.
        const size_t next = at + kZipEntryBytes + name_len + le16(h + kZipExtraLen) + le16(h + kZipCommentLen);
        if (next > dir.size()) return z;
        ZipMember m;
        m.name.assign(h + kZipEntryBytes, name_len);
        m.unpacked_bytes = le32(h + kZipUnpackedSize);
        if (m.unpacked_bytes == kZip64Marker) return z;
        // The high byte of the "made by" field names the host system. The upper attribute bits are
        // read as a mode only for Unix; for other hosts the member is not marked as a link.
        const bool unix_host = (le16(h + kZipMadeBy) >> 8) == kZipHostUnix;
        m.link = unix_host && ((le32(h + kZipExternal) >> kZipModeShift) & kZipTypeMask) == kZipTypeLink;
        z.members.push_back(std::move(m));
        at = next;
    }
    z.complete = true;
    return z;
}

namespace {

// Unpacks a zip with the system's unzip: every name checked first (one that
// would leave the destination refuses the archive), links left out, the
// declared sizes within the cap; any link the tool made anyway is removed
// before anything is looked for.
bool extract_zip(const fs::path& archive, const fs::path& destination, std::string& error) {
    // The listing must be complete: a member it did not reach would be unpacked by the tool
    // without its name, size or type having been looked at.
    const ZipListing z = list_zip_members(archive);
    if (!z.is_zip || !z.complete) return error = kInstallExtractorFailed, false;
    // Cannot overflow: there are at most 65535 entries, each declaring less than 4 GiB, so the sum
    // stays below 2^48.
    uint64_t total = 0;
    // "-o" overwrites without asking, as nobody is there to answer a prompt.
    std::vector<std::string> args = {"unzip", "-q", "-o", archive.string()};
    std::vector<std::string> skipped;
    for (const ZipMember& m : z.members) {
        if (is_unsafe_member_name(m.name)) return error = kInstallUnsafeEntry, false;
        total += m.unpacked_bytes;
        if (m.link) skipped.push_back(zip_literal_pattern(m.name));
    }
    if (total > kMaxUnpackedBytes) return error = kInstallExtractorFailed, false;
    // The "-x" list runs up to the next option, so "-d" with the destination has to come after it.
    if (!skipped.empty()) {
        args.emplace_back("-x");
        args.insert(args.end(), skipped.begin(), skipped.end());
    }
    args.insert(args.end(), {"-d", destination.string()});
    // The pointers refer to the strings inside `args`, which must not change from here until the
    // exec. The array is built before the fork so that the child need not allocate memory for it.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return error = kInstallForkFailed, false;
    if (pid == 0) {
        // With /dev/null as its input, a tool that does prompt reads end of file instead of
        // waiting for ever.
        const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
        ::execvp("unzip", argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child exits with 127 when unzip cannot be started, so a system without the tool ends
    // here as well.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return error = kInstallExtractorFailed, false;
    std::error_code ec;
    // Links are collected first and removed after the walk, so the tree does not change under the
    // iterator. The iterator does not descend through linked folders, and fs::remove deletes the
    // link, not what it points to.
    std::vector<fs::path> links;
    for (fs::recursive_directory_iterator it(destination, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) links.push_back(it->path());
    }
    for (const fs::path& l : links) fs::remove(l, ec);
    return true;
}

// --- External tools ----------------------------------------------------------

// Decompresses a gzip file into `out_path` with gzip, stopping at `cap` bytes
// of output (a decompression bomb is refused, not written out).
bool gunzip_bounded(const fs::path& archive, const fs::path& out_path, uint64_t cap, std::string& error) {
    int pipe_fd[2];
    // Close-on-exec keeps the original pipe ends out of gzip, while the copy dup2 makes for its
    // stdout stays open. The parent must close its own write end after the fork, or its reads
    // would never reach end of file.
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0) {
        error = kInstallForkFailed;
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fd[0]);
        ::close(pipe_fd[1]);
        error = kInstallForkFailed;
        return false;
    }
    if (pid == 0) {
        ::dup2(pipe_fd[1], STDOUT_FILENO);
        const char* argv[] = {"gzip", "-dc", "--", archive.c_str(), nullptr};
        ::execvp("gzip", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipe_fd[1]);
    // If this open fails, the copy loop is skipped, but the child is still killed and waited for
    // below.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    uint64_t total = 0;
    char buf[kUstarCopyChunkBytes];
    while (ok) {
        const ssize_t n = ::read(pipe_fd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Counted before the write, so the output file never grows past `cap`; exactly `cap` bytes
        // are still accepted.
        total += static_cast<uint64_t>(n);
        if (total > cap) {
            ok = false;
            break;
        }
        ok = ::write(out, buf, static_cast<size_t>(n)) == n;
    }
    ::close(pipe_fd[0]);
    // On failure gzip may still be running, so it is killed before the wait. The child has not
    // been reaped yet, so the pid still belongs to it.
    if (!ok) ::kill(pid, SIGKILL);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Bytes that arrived are not enough: gzip reports damaged input through its exit status, and
    // that fails the whole step.
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = kInstallExtractorFailed;
        return false;
    }
    return true;
}

// Turns a reader's outcome into the updater's error text. Only a refused name has its own text; an
// archive without files and data that is not ustar count as extractor failures.
bool extracted(UstarOutcome o, std::string& error) {
    if (o == UstarOutcome::Extracted) return true;
    error = o == UstarOutcome::Refused ? kInstallUnsafeEntry : kInstallExtractorFailed;
    return false;
}

// Step 8.3 of the install: companions beside the client, best effort.
void replace_companions(const fs::path& unpacked, const fs::path& executable_path,
                        const std::vector<std::string>& companions) {
    // Companions are named without extension and take that of the main executable: for "game.bin"
    // the companion "tool" is looked up as "tool.bin". One that the archive does not hold stays as
    // installed.
    for (const std::string& name : companions) {
        if (name.empty()) continue;
        const std::string file = name + executable_path.extension().string();
        const fs::path found = find_extracted_file_recursive(unpacked, file);
        if (found.empty()) continue;
        // Errors are dropped because the main executable has already been replaced by the time
        // this runs.
        std::string ignored;
        (void)atomic_replace_executable(found, executable_path.parent_path() / file, ignored);
    }
}

// Step 7 of the install: the bundle swap. False with `error` empty when the
// archive holds no bundle (the plain case follows).
bool swap_bundle(const fs::path& unpacked, const fs::path& stage, const fs::path& bundle,
                 const fs::path& executable_path, const std::vector<std::string>& companions, std::string& error) {
    const std::string exe_name = executable_path.filename().string();
    const fs::path found = find_extracted_app_bundle_recursive(unpacked, bundle.filename().string(), exe_name);
    if (found.empty()) return false;
    const fs::path macos = found / "Contents" / "MacOS";
    // Modes are set while the bundle is still in the staging folder, so it is ready to run the
    // moment it gets its final name.
    make_executable(macos / exe_name);
    std::error_code ec;
    for (const std::string& name : companions) {
        if (!name.empty() && fs::is_regular_file(macos / name, ec)) make_executable(macos / name);
    }
    // The old bundle moves into the staging folder, so a successful update needs no deletion step
    // of its own.
    const fs::path backup = stage / kBundleBackupName;
    fs::remove_all(backup, ec);
    fs::rename(bundle, backup, ec);
    if (ec) {
        error = kInstallBundleBackup;
        return false;
    }
    // The new bundle takes the installed path, so the installed name is kept even if the archive
    // calls it something else. Between the two renames that path names nothing.
    fs::rename(found, bundle, ec);
    if (ec) {
        // Puts the old bundle back. The result of this attempt goes to a separate variable, and
        // the error reported is that of the failed move.
        std::error_code ignored;
        fs::rename(backup, bundle, ignored);
        error = kInstallBundleMove;
        return false;
    }
    return true;
}

}  // namespace

bool verify_sha256_hex(std::string_view data, std::string_view expected_hex) {
    constexpr size_t kHexChars = 64;
    if (expected_hex.size() != kHexChars) return false;
    for (const char c : expected_hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    // Only the expected text is folded to lower case below, so the comparison relies on to_hex
    // giving 64 lower-case digits.
    const std::string actual = tw::to_hex(tw::sha256(data));
    // Collects the differing bits of all positions; it stays 0 only if every pair of digits is
    // equal.
    unsigned diff = 0;
    for (size_t i = 0; i < kHexChars; ++i) {
        const char e = expected_hex[i] >= 'A' && expected_hex[i] <= 'F' ? static_cast<char>(expected_hex[i] + 32)
                                                                          : expected_hex[i];
        diff |= static_cast<unsigned>(static_cast<unsigned char>(e) ^ static_cast<unsigned char>(actual[i]));
    }
    return diff == 0;
}

bool is_unsafe_member_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    // A colon would allow drive forms such as "C:x", which do not begin with a separator.
    if (name.find(':') != std::string_view::npos) return true;
    size_t start = 0;
    // Runs one step past the end so that the last component is tested too: in "a/.." the step at i
    // = 4 compares the text from 2 on and finds "..". Whole components are compared, so "a..b" is
    // allowed.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (name.substr(start, i - start) == "..") return true;
            start = i + 1;
        }
    }
    return false;
}

// Walks the archive block by block. Each turn starts at a header and must consume the member's
// data and padding, or the next read would take file contents for a header.
UstarOutcome try_extract_uncompressed_ustar(const fs::path& archive_path, const fs::path& destination) {
    std::ifstream in(archive_path, std::ios::binary);
    if (!in) return UstarOutcome::Failed;
    bool wrote = false;
    std::array<char, kUstarBlockBytes> h{};
    for (bool first = true;; first = false) {
        // 1-2. A short read or an all-zero block ends the walk; a file
        // shorter than one block is no ustar archive.
        in.read(h.data(), static_cast<std::streamsize>(h.size()));
        // A short read fails only at the very start; after a first member it counts as the end of
        // the archive.
        if (in.gcount() != static_cast<std::streamsize>(h.size())) {
            if (first) return UstarOutcome::NotUstar;
            break;
        }
        bool zero = true;
        for (const char c : h) zero = zero && c == '\0';
        if (zero) break;
        // 3. Only ustar; other forms are left to the other readers.
        if (std::memcmp(h.data() + kMagicOffset, "ustar", 5) != 0) return UstarOutcome::NotUstar;
        // 4-5. Name and size; an unsafe name refuses the whole archive.
        const std::string name(h.data() + kNameOffset, strnlen(h.data() + kNameOffset, kNameBytes));
        const uint64_t size = ustar_size(h.data() + kSizeOffset);
        // Members before the refused one may already be on disk. During an install that has no
        // effect, because the staging folder is discarded.
        if (is_unsafe_member_name(name)) return UstarOutcome::Refused;
        // 6. By type. A link could point anywhere: it is skipped with the
        // other types, never made.
        const char type = h[kTypeOffset];
        if (type == kTypeFile || type == kTypeFileOld) {
            if (!write_member(in, destination / name, size)) return UstarOutcome::Failed;
            wrote = true;
        } else if (type == kTypeFolder) {
            // The error can be ignored, as write_member creates the parent folders of each file
            // itself.
            std::error_code ec;
            fs::create_directories(destination / name, ec);
            if (!skip_bytes(in, size)) return UstarOutcome::Failed;
        } else if (!skip_bytes(in, size)) {
            return UstarOutcome::Failed;
        }
        // 7. Padding to the next block.
        const uint64_t pad = (kUstarBlockBytes - size % kUstarBlockBytes) % kUstarBlockBytes;
        // For 1000 bytes the padding is 512 - 488 = 24; for 1024 the outer remainder turns 512
        // into 0. If the padding is cut short the walk just ends, since the member's data was
        // already written whole.
        if (!skip_bytes(in, pad)) break;
    }
    return wrote ? UstarOutcome::Extracted : UstarOutcome::Empty;
}

bool run_archive_extractor(const fs::path& archive_path, const fs::path& destination, std::string& error) {
    // The contents are tried before the name is considered, so a plain ustar file is accepted
    // under any name, including the "payload.tar.gz" that the install step gives to everything but
    // a zip.
    const UstarOutcome direct = try_extract_uncompressed_ustar(archive_path, destination);
    if (direct != UstarOutcome::NotUstar) return extracted(direct, error);
    if (ends_with(archive_path.string(), ".zip")) return extract_zip(archive_path, destination, error);
    if (!ends_with(archive_path.string(), ".tar.gz") && !ends_with(archive_path.string(), ".tgz")) {
        error = kInstallExtractorFailed;
        return false;
    }
    // During an install this lies beside the "unpacked" folder and not in it, so the searches for
    // the new program do not come across it.
    const fs::path tar = archive_path.parent_path() / "payload.tar";
    if (!gunzip_bounded(archive_path, tar, kMaxUnpackedBytes, error)) return false;
    const UstarOutcome o = try_extract_uncompressed_ustar(tar, destination);
    std::error_code ec;
    fs::remove(tar, ec);
    return extracted(o, error);
}

// Accepts only ".app" folders that hold the executable under Contents/MacOS. One with the
// installed bundle's name wins at once; otherwise the first one met is used, so a renamed bundle
// is still found. The result is empty if there is none.
fs::path find_extracted_app_bundle_recursive(const fs::path& root, const std::string& bundle_name,
                                             const std::string& executable_name) {
    std::error_code ec;
    fs::path first;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".app" || !it->is_directory(ec)) continue;
        if (!fs::is_regular_file(p / "Contents" / "MacOS" / executable_name, ec)) continue;
        if (p.filename() == bundle_name) return p;
        if (first.empty()) first = p;
    }
    return first;
}

// Returns the first match in directory order, which is unspecified, so a name occurring in several
// folders may give any of them. An error ends the walk and gives an empty path.
fs::path find_extracted_file_recursive(const fs::path& root, const std::string& file_name) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == file_name && it->is_regular_file(ec)) return it->path();
    }
    return {};
}

// Replaces `target` by rename and undoes the change on failure. `new_file` is normally moved away,
// but stays where it is when the copy path is taken.
bool atomic_replace_executable(const fs::path& new_file, const fs::path& target, std::string& error) {
    make_executable(new_file);
    const fs::path backup = target.string() + kOldSuffix;
    std::error_code ec;
    // link() fails if the backup name already exists, so a leftover from an earlier run has to go
    // first.
    fs::remove(backup, ec);
    // The old program is kept under ".old" by a second name, so `target`
    // never stops naming a whole program: the rename below swaps atomically.
    bool moved_away = false;
    if (fs::exists(target, ec)) {
        // Where a hard link cannot be made, the old program is renamed instead. `target` then
        // names nothing until the next rename, and `moved_away` records that a failure must move
        // it back.
        if (::link(target.c_str(), backup.c_str()) != 0) {
            fs::rename(target, backup, ec);
            if (ec) {
                error = kInstallExeBackup;
                return false;
            }
            moved_away = true;
        }
    }
    fs::rename(new_file, target, ec);
    if (ec) {
        // Across file systems: a copy beside the target, then the rename.
        const fs::path copy = target.string() + kNewSuffix;
        std::error_code cec;
        // The slow copy goes to the ".new" name, so an interruption cannot leave a half-written
        // file under `target`.
        fs::copy_file(new_file, copy, fs::copy_options::overwrite_existing, cec);
        if (!cec) {
            make_executable(copy);
            fs::rename(copy, target, cec);
        }
        if (cec) {
            std::error_code ignored;
            fs::remove(copy, ignored);
            // After a hard link `target` still names the old program and only the extra name is
            // dropped; after a rename the backup is the only copy and must get its name back.
            if (moved_away) fs::rename(backup, target, ignored);
            else fs::remove(backup, ignored);
            error = kInstallExeMove;
            return false;
        }
    }
    // A failure here does not undo the update; cleanup_stale_old_binaries removes a backup that
    // stayed behind.
    fs::remove(backup, ec);
    return true;
}

fs::path current_executable_path() {
    std::error_code ec;
    // This link exists on Linux. Where it cannot be read the result is an empty path, which
    // stage_and_apply_archive_update answers with kInstallNoExecutable.
    const fs::path raw = fs::read_symlink("/proc/self/exe", ec);
    if (ec || raw.empty()) return {};
    const fs::path canon = fs::weakly_canonical(raw, ec);
    return ec ? raw : canon;
}

void cleanup_stale_old_binaries(const fs::path& executable_path) {
    if (executable_path.empty()) return;
    const fs::path old = executable_path.string() + kOldSuffix;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone is found and
    // removed too.
    if (fs::exists(fs::symlink_status(old, ec))) fs::remove_all(old, ec);
}

// Works on the text of the path alone: "/Apps/Game.app/Contents/MacOS/game" gives
// "/Apps/Game.app", and any other layout gives an empty path, meaning a plain install.
fs::path enclosing_macos_app_bundle(const fs::path& executable_path) {
    const fs::path macos = executable_path.parent_path();
    const fs::path contents = macos.parent_path();
    const fs::path bundle = contents.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") return {};
    // The bundle's parent becomes the install folder, so a relative path that starts at the bundle
    // itself is treated as having no bundle.
    if (bundle.parent_path().empty()) return {};
    return bundle;
}

// Writes a real file, because permission bits do not show a read-only mount or a full disk.
bool probe_directory_writable(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    const fs::path probe = folder / (kProbePrefix + std::to_string(::getpid()));
    bool good = false;
    {
        // The inner block closes the file before it is removed, and the flush makes a write error
        // visible before the result is taken.
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (out) {
            out << "ok";
            out.flush();
            good = static_cast<bool>(out);
        }
    }
    fs::remove(probe, ec);
    return good;
}

// Returns true once the main program or bundle has been swapped. In the returns below, the comma
// expression stores the text in `error` and then yields false.
bool stage_and_apply_archive_update(std::string_view archive, const UpdateAssetDescriptor& asset,
                                    const fs::path& executable_path,
                                    const std::vector<std::string>& companion_executables, std::string& error) {
    // 1. The inputs, the digest before anything is written.
    if (executable_path.empty()) return error = kInstallNoExecutable, false;
    if (archive.empty()) return error = kInstallEmptyArchive, false;
    // A size of 0 means that the manifest gave none, so the length check is skipped; the digest is
    // required either way.
    if (asset.size != 0 && asset.size != archive.size()) return error = kInstallLengthMismatch, false;
    if (!verify_sha256_hex(archive, asset.sha256)) return error = kInstallDigestFailed, false;
    // 2. The install folder must take new files.
    const fs::path bundle = enclosing_macos_app_bundle(executable_path);
    // For a bundle this is the folder that contains it, since the whole bundle is renamed and not
    // just the executable inside.
    const fs::path install_dir = bundle.empty() ? executable_path.parent_path() : bundle.parent_path();
    if (!probe_directory_writable(install_dir)) return error = kInstallReadOnly, false;
    // 3-4. A fresh staging folder, removed on every way out.
    const fs::path stage = install_dir / (kStagePrefix + std::to_string(::getpid()));
    const fs::path unpacked = stage / kUnpackedFolder;
    std::error_code ec;
    // Clears what an earlier process with the same id may have left, so that old files cannot be
    // mistaken for unpacked ones.
    fs::remove_all(stage, ec);
    fs::create_directories(unpacked, ec);
    if (ec) return error = kInstallNoStaging, false;
    const ScopedStageCleanup cleanup{stage};
    // 5. The payload, as downloaded.
    const fs::path payload = stage / (ends_with(asset.url, ".zip") ? "payload.zip" : "payload.tar.gz");
    {
        // The block closes the file before the extractor opens it by name.
        std::ofstream out(payload, std::ios::binary | std::ios::trunc);
        if (!out) return error = kInstallCannotWrite, false;
        out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
        out.flush();
        if (!out) return error = kInstallCannotFlush, false;
    }
    // 6. Unpacked inside the staging folder only.
    if (!run_archive_extractor(payload, unpacked, error)) return false;
    // 7. A bundle replaces the running bundle.
    if (!bundle.empty()) {
        // swap_bundle returns false both for a failure and for an archive without a bundle; only
        // `error` tells them apart, so it has to be empty beforehand.
        error.clear();
        if (swap_bundle(unpacked, stage, bundle, executable_path, companion_executables, error)) return true;
        if (!error.empty()) return false;
    }
    // 8. The plain case: the executable, then its companions.
    const fs::path found = find_extracted_file_recursive(unpacked, executable_path.filename().string());
    if (found.empty()) return error = kInstallExeMissing, false;
    if (!atomic_replace_executable(found, executable_path, error)) return false;
    replace_companions(unpacked, executable_path, companion_executables);
    return true;
}

}  // namespace platform
