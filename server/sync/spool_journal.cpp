/*
 * Keeps records on disk as an append-only text journal: a SEQ line adds a record, an ACK or DEAD
 * line with the same number removes it, and reading replays the lines into a map of what is still
 * open. One owed text can travel in the journal too, where the latest line counts. A torn last
 * line has to be cut before new lines are appended, or the next one would be glued to it.
 * Whole-file rewrites go to a .tmp file that is synced and then renamed over the old one, so a
 * crash leaves either the old content or the new.
 */
#include "server/sync/spool_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/sync/sync_event.h"

namespace tw {

std::string spool_lock_path(const std::string& p) { return p + ".lock"; }
std::string spool_tmp_path(const std::string& p) { return p + ".tmp"; }
std::string spool_dead_letter_path(const std::string& p) { return p + ".deadletter.jsonl"; }

// A variable that is not an absolute path is ignored, as a relative one would make the place
// depend on the working directory. An empty result means that no place was found.
std::string default_spool_path() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/tarnwick/vesk-spool.jsonl";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/tarnwick/vesk-spool.jsonl";
    return {};
}

namespace {

// Gives "." for "a.jsonl", "/" for "/a.jsonl" and "/x" for "/x/a.jsonl", so the result can be
// opened as a folder in all three cases.
std::string parent_dir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A rename is an entry in the folder, so it is sure to outlast a power loss once the folder itself
// is synced.
bool sync_dir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where it stopped. On false, part of the data may already be in the file.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads one line without its LF into line; too_long when it passed the cap
// (the rest of it is consumed). False at end of file with nothing read.
// Byte by byte, so a NUL inside a line cannot hide its line feed. With
// owed_lines, a line that opens with the OWED tag may run to
// kSpoolOwedLineMaxBytes; every other line stops at kSpoolMaxLineBytes.
bool read_bounded_line(std::FILE* f, std::string& line, bool& too_long, bool owed_lines = false) {
    line.clear();
    too_long = false;
    bool any = false;
    size_t cap = kSpoolMaxLineBytes;
    for (int c = getc_unlocked(f); c != EOF; c = getc_unlocked(f)) {
        any = true;
        if (c == '\n') return true;
        // The rest of an overlong line is read and thrown away up to its line feed, so the next
        // call starts at a true line start.
        if (too_long) continue;
        line += static_cast<char>(c);
        // The tag is compared once, at the moment the line is as long as the tag, and raises the
        // cap for this line alone.
        if (owed_lines && line.size() == kSpoolOwedLineTag.size() && line == kSpoolOwedLineTag) {
            cap = kSpoolOwedLineMaxBytes;
        }
        if (line.size() > cap) {
            too_long = true;
            line.clear();
        }
    }
    // A last line without a line feed is still returned as a line; false comes only when no byte
    // was left.
    return any;
}

// A journal sequence number: decimal digits only, below kSpoolSeqLimit.
bool parse_seq(std::string_view s, uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so v cannot overflow. If the limit were 100, 9 followed by 9
        // passes, as (99 - 9) / 10 is 9, and gives 99; 10 followed by 0 is refused, as 99 / 10 is
        // 9.
        if (v > (kSpoolSeqLimit - 1 - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// Looks at the outer braces and does not parse. It is enough to drop a payload whose end was lost
// in a partial write.
bool braced(std::string_view p) { return p.size() >= 2 && p.front() == '{' && p.back() == '}'; }

}  // namespace

bool prepare_spool_dir(const std::string& path, std::string& reason) {
    const std::string dir = parent_dir(path);
    // Create missing parts from the top; parts made here are ours alone.
    for (size_t at = 1; at <= dir.size(); ++at) {
        // Starting at index 1 skips the leading slash. For "/a/b" the parts made are "/a" and then
        // "/a/b".
        if (at != dir.size() && dir[at] != '/') continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot create folder";
            return false;
        }
    }
    struct stat st {};
    // lstat, not stat, so that a link in the last place is seen as a link and not as the folder it
    // points to.
    if (::lstat(dir.c_str(), &st) != 0) {
        reason = "folder missing";
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        reason = "folder is a symlink or not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        reason = "folder owned by another user";
        return false;
    }
    // 022 covers the write bits of group and others: 0755 passes and 0775 does not. Whoever can
    // write to the folder could replace the files in it, whatever their own modes are.
    if ((st.st_mode & 022) != 0) {
        reason = "folder writable by others";
        return false;
    }
    return true;
}

// Returns a descriptor the caller has to close, or -1 with errno set. A file created here gets
// mode 0600 at most, and a link in the last place is not followed.
int open_spool_file(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    // The checks ask the open descriptor and not the path, so they speak of the very file that
    // will be used.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        // Set after close, which may change errno itself. probe_spool_journal reads this value.
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Tests the journal by opening it just as SpoolJournal::open does, so an empty journal is left
// behind when there was none.
bool probe_spool_journal(const std::string& path, std::string& why) {
    errno = 0;
    const int fd = open_spool_file(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // open_spool_file reports its own refusal of what it opened as EPERM.
    why = errno == EPERM ? std::string("not a regular file owned by this user") : std::string(std::strerror(errno));
    return false;
}

// The lock sits on a file of its own because compaction replaces the journal by rename, and a lock
// on the old file would not cover the new one. It lasts as long as the returned descriptor stays
// open. When -1 comes back, locked_elsewhere tells a refused lock from a folder or file that could
// not be used.
int take_spool_lock(const std::string& spool_path, bool& locked_elsewhere) {
    locked_elsewhere = false;
    std::string reason;
    if (!prepare_spool_dir(spool_path, reason)) return -1;
    const int fd = open_spool_file(spool_lock_path(spool_path), O_RDWR | O_CREAT);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        locked_elsewhere = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

void release_spool_lock(int& fd) {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // Clearing the caller's descriptor makes a second call do nothing, instead of closing a number
    // that may belong to another file by then.
    fd = -1;
}

bool truncate_torn_tail(const std::string& path) {
    const int fd = open_spool_file(path, O_RDWR);
    // No journal yet means no torn tail, so a missing file counts as success.
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    // Searches backwards in blocks of up to 4096 bytes for the last line feed; end becomes the
    // length to keep. In a 6-byte file "A", LF, "B", LF, "CD" the line feed is found at index 3,
    // so 4 bytes stay. A file with no line feed at all is cut to nothing.
    off_t end = st.st_size;
    char buf[4096];
    bool ok = true;
    while (end > 0) {
        const off_t from = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
        const ssize_t n = ::pread(fd, buf, static_cast<size_t>(end - from), from);
        if (n != end - from) {
            ok = false;
            break;
        }
        if (end == st.st_size && n > 0 && buf[n - 1] == '\n') break;  // clean tail
        ssize_t i = n - 1;
        while (i >= 0 && buf[i] != '\n') --i;
        if (i >= 0) {
            end = from + i + 1;
            break;
        }
        end = from;
    }
    if (ok && end != st.st_size) ok = ::ftruncate(fd, end) == 0 && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

// Adds to out what is still open and raises next_seq past the numbers it accepts, never lowering
// it. Without owed, the longer line cap is not granted to any line. Lines that cannot be read are
// passed over, so one bad line does not cost the rest.
void read_spool_journal(const std::string& path, std::map<uint64_t, SpoolFileRec>& out, uint64_t& next_seq,
                        SpoolKeptOwed* owed) {
    const int fd = open_spool_file(path, O_RDONLY);
    if (fd < 0) return;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return;
    }
    std::string line;
    bool too_long = false;
    const auto raise = [&](uint64_t seq) {
        if (next_seq < seq + 1) next_seq = seq + 1;  // seq < kSpoolSeqLimit: no wrap
    };
    while (read_bounded_line(f, line, too_long, owed != nullptr)) {
        if (too_long) continue;
        // Drops a carriage return left by an editor or a transfer, which would otherwise make the
        // payload fail the brace test.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string_view v(line);
        if (owed != nullptr && v.starts_with(kSpoolOwedLineTag)) {
            std::string content;
            // A later owed line replaces an earlier one. One that does not parse changes nothing,
            // so the last good text stays.
            if (parse_owed_journal_line(v, content)) *owed = SpoolKeptOwed{true, std::move(content)};
        } else if (owed != nullptr && v == kSpoolOwedDoneLine) {
            *owed = SpoolKeptOwed{};
        } else if (v.starts_with("SEQ\t")) {
            const size_t t1 = v.find('\t', 4);
            if (t1 == std::string_view::npos) continue;
            const size_t t2 = v.find('\t', t1 + 1);
            if (t2 == std::string_view::npos) continue;
            uint64_t seq = 0;
            if (!parse_seq(v.substr(4, t1 - 4), seq)) continue;
            SpoolFileRec rec;
            rec.idempotency_key = std::string(v.substr(t1 + 1, t2 - t1 - 1));
            const std::string_view rest = v.substr(t2 + 1);
            // The warrior field is optional. When no third tab follows, the rest is all payload
            // and the warrior key is taken out of the JSON instead.
            const size_t t3 = rest.find('\t');
            std::string_view payload = rest;
            if (t3 != std::string_view::npos) {
                rec.warrior_key = std::string(rest.substr(0, t3));
                payload = rest.substr(t3 + 1);
            }
            if (!braced(payload)) continue;
            rec.payload = std::string(payload);
            if (t3 == std::string_view::npos) rec.warrior_key = extract_warrior_key_from_json(rec.payload);
            out[seq] = std::move(rec);
            raise(seq);
        } else if (v.starts_with("ACK\t") || v.starts_with("DEAD\t")) {
            // Skips the tag with its tab, 4 bytes for ACK and 5 for DEAD. Text after a further tab
            // is ignored.
            const size_t from = v[0] == 'A' ? 4 : 5;
            const size_t t = v.find('\t', from);
            uint64_t seq = 0;
            if (!parse_seq(v.substr(from, t == std::string_view::npos ? std::string_view::npos : t - from), seq)) {
                continue;
            }
            out.erase(seq);
            // A finished number raises next_seq as well, even if its SEQ line is not in the file,
            // so it is not handed out a second time.
            raise(seq);
        }
    }
    std::fclose(f);
}

// The fields go in unescaped, so the caller has to pass a key and warrior key without tabs or line
// breaks and a payload without a line feed. The line feed at the end is left to the writer.
std::string format_seq_line(uint64_t seq, std::string_view key, std::string_view warrior_key,
                            std::string_view payload) {
    std::string line = "SEQ\t";
    line += std::to_string(seq);
    line += '\t';
    line += key;
    line += '\t';
    line += warrior_key;
    line += '\t';
    line += payload;
    return line;
}

bool SpoolJournal::open(const std::string& path) {
    // An open journal stays on its file whatever path is given; call close first to switch.
    if (file) return true;
    const int fd = open_spool_file(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return false;
    file = ::fdopen(fd, "ab");
    if (!file) {
        ::close(fd);
        return false;
    }
    return true;
}

// True means that the line has reached the operating system. It outlasts a crash of the process,
// but a power loss only after data_sync.
bool SpoolJournal::append(std::string_view line) {
    if (!file) return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    ok = ok && std::fputc('\n', file) != EOF;
    ok = ok && std::ferror(file) == 0;
    // fflush stands on the left so that it runs even after a failed write.
    ok = std::fflush(file) == 0 && ok;
    // Without this the error flag would stay set and the ferror test would fail later appends that
    // went well.
    if (!ok) std::clearerr(file);
    return ok;
}

bool SpoolJournal::data_sync() {
    if (!file) return false;
    if (std::fflush(file) != 0) {
        std::clearerr(file);
        return false;
    }
    return ::fdatasync(::fileno(file)) == 0;
}

void SpoolJournal::close() {
    if (!file) return;
    std::fflush(file);
    std::fclose(file);
    file = nullptr;
}

// Writes the open records and the owed line, if there is one, as a fresh journal in place of the
// old. A SpoolJournal that is open meanwhile still points at the replaced file, so it has to be
// closed and opened again before further appends.
int write_compacted_journal(const std::string& path, const std::map<uint64_t, SpoolFileRec>& records,
                            std::string& errno_text, std::string_view owed_line) {
    const std::string tmp = spool_tmp_path(path);
    const int fd = open_spool_file(tmp, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return kCompactionTmpUnopened;
    bool ok = true;
    std::string buf;
    for (const auto& [seq, rec] : records) {
        buf += format_seq_line(seq, rec.idempotency_key, rec.warrior_key, rec.payload);
        buf += '\n';
        // Written out in pieces of about 64 KiB, so a long journal is not held in memory a second
        // time as text.
        if (buf.size() >= 65536) {
            ok = write_all(fd, buf.data(), buf.size());
            buf.clear();
            if (!ok) break;
        }
    }
    ok = ok && write_all(fd, buf.data(), buf.size());
    if (!owed_line.empty()) {
        ok = ok && write_all(fd, owed_line.data(), owed_line.size()) && write_all(fd, "\n", 1);
    }
    // The data has to be on disk before the rename, or a power loss could leave the new name on an
    // empty or partial file. The result of close counts too, since a write error may show up
    // there.
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return kCompactionWriteFailed;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        errno_text = std::strerror(errno);
        ::unlink(tmp.c_str());
        return kCompactionRenameFailed;
    }
    sync_dir(parent_dir(path));
    return kCompactionDone;
}

std::string spool_owed_items_path(const std::string& p) { return p + ".owed"; }

bool write_owed_items_file(const std::string& spool_path, std::string_view text) {
    // The reader refuses anything above the same limit, so a larger text is turned away here,
    // before the old file is touched.
    if (text.size() > kSpoolOwedMaxBytes) return false;
    const std::string path = spool_owed_items_path(spool_path);
    const std::string tmp = path + ".tmp";
    const int fd = open_spool_file(tmp, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    bool ok = write_all(fd, text.data(), text.size());
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    sync_dir(parent_dir(path));
    return true;
}

namespace {
constexpr std::string_view kOwedCarryTag = "CARRY\t";
}  // namespace

// Carried records come first, one per line, and the text follows without a mark of its own. The
// text must therefore not begin with the carry tag, or split_owed_items_file would take its first
// line for a record.
std::string format_owed_items_file(std::string_view text, const std::vector<SpoolFileRec>& carried) {
    std::string out;
    for (const SpoolFileRec& r : carried) {
        out += kOwedCarryTag;
        out += r.idempotency_key;
        out += '\t';
        out += r.warrior_key;
        out += '\t';
        out += r.payload;
        out += '\n';
    }
    out += text;
    return out;
}

void split_owed_items_file(std::string_view content, std::string& text, std::vector<SpoolFileRec>& carried) {
    carried.clear();
    while (content.starts_with(kOwedCarryTag)) {
        const size_t nl = content.find('\n');
        const std::string_view line = content.substr(kOwedCarryTag.size(), nl == std::string_view::npos
                                                                               ? std::string_view::npos
                                                                               : nl - kOwedCarryTag.size());
        // The line is taken off before any continue, so a bad record is dropped and the loop still
        // moves on. Without a line feed the rest becomes empty and the loop ends.
        content = nl == std::string_view::npos ? std::string_view() : content.substr(nl + 1);
        const size_t t1 = line.find('\t');
        // A missing first tab is passed on as npos, so the one test below covers both tabs.
        const size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos || line.size() > kSpoolMaxLineBytes) continue;
        const std::string_view payload = line.substr(t2 + 1);
        if (!braced(payload)) continue;
        carried.push_back(SpoolFileRec{std::string(line.substr(0, t1)), std::string(line.substr(t1 + 1, t2 - t1 - 1)),
                                       std::string(payload)});
    }
    text = std::string(content);
}

// False means that there is no usable file, and text is then empty. An empty file gives true with
// an empty text.
bool read_owed_items_file(const std::string& spool_path, std::string& text) {
    text.clear();
    const int fd = open_spool_file(spool_owed_items_path(spool_path), O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= kSpoolOwedMaxBytes;
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < text.size()) {
            const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        text.resize(got);
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

// Puts a text of many lines on one journal line by escaping backslash, line feed and carriage
// return. The carriage return needs it because the journal reader strips one from the end of a
// line.
std::string format_owed_journal_line(std::string_view content) {
    std::string line(kSpoolOwedLineTag);
    line.reserve(line.size() + content.size() + content.size() / 16);
    for (const char c : content) {
        if (c == '\\') line += "\\\\";
        else if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    return line;
}

bool parse_owed_journal_line(std::string_view line, std::string& content) {
    if (!line.starts_with(kSpoolOwedLineTag)) return false;
    line.remove_prefix(kSpoolOwedLineTag.size());
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        // A lone backslash at the end or an unknown escape marks a damaged line. The whole line is
        // refused, and content keeps its old value because it is assigned just at the end.
        if (i + 1 >= line.size()) return false;
        const char e = line[++i];
        if (e == '\\') out += '\\';
        else if (e == 'n') out += '\n';
        else if (e == 'r') out += '\r';
        else return false;
    }
    if (out.size() > kSpoolOwedMaxBytes) return false;
    content = std::move(out);
    return true;
}

// The payload is inserted as raw JSON and has to stay the last member: parse_dead_letter_line
// takes everything after its key, less one closing brace.
std::string format_dead_letter_line(uint64_t seq, std::string_view key, std::string_view warrior_key,
                                    int32_t last_status, int32_t poison_attempts, int32_t outage_attempts,
                                    std::string_view payload) {
    std::string line = "{\"seq\":" + std::to_string(seq) + ",\"idempotencyKey\":\"";
    append_json_esc(line, key);
    line += "\",\"warriorKey\":\"";
    append_json_esc(line, warrior_key);
    line += "\",\"lastStatus\":" + std::to_string(last_status);
    line += ",\"poisonAttempts\":" + std::to_string(poison_attempts);
    line += ",\"outageAttempts\":" + std::to_string(outage_attempts);
    line += ",\"payload\":";
    line += payload;
    line += '}';
    return line;
}

bool append_dead_letter_line(const std::string& path, std::string_view line) {
    const int fd = open_spool_file(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return false;
    // Text and line feed go into one buffer, so they normally reach the file in a single write and
    // a line is less likely to be left without its end.
    std::string buf(line);
    buf += '\n';
    bool ok = write_all(fd, buf.data(), buf.size()) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The return value speaks of the payload alone; a missing or unclosed key comes back empty and
// does not fail the call.
bool parse_dead_letter_line(std::string_view line, std::string& key, std::string& payload) {
    key.clear();
    constexpr std::string_view kKey = "\"idempotencyKey\":\"";
    if (const size_t at = line.find(kKey); at != std::string_view::npos) {
        // The key was written JSON-escaped: read it whole up to its unescaped
        // closing quote, undoing the escapes the writer makes.
        std::string raw;
        bool closed = false;
        for (size_t i = at + kKey.size(); i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\' || i + 1 >= line.size()) {
                raw += c;
                continue;
            }
            const char e = line[++i];
            raw += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
        if (closed) key = sanitize_journal_field(raw);
    }
    constexpr std::string_view kPayload = "\"payload\":";
    const size_t at = line.find(kPayload);
    if (at == std::string_view::npos) return false;
    // For a line that ends in "payload":{"a":1}} the rest is {"a":1}} and taking one brace off
    // leaves {"a":1}. The first match is the outer key, since quotes in the fields before it are
    // escaped.
    std::string_view p = line.substr(at + kPayload.size());
    if (p.ends_with('}')) p.remove_suffix(1);
    if (!braced(p) || p.find('\n') != std::string_view::npos) return false;
    payload = std::string(p);
    return true;
}

// Copies the given ranges of src_fd, in their order, into a new file that takes the place of path.
// The ranges must leave out the line feed, as one is added after each. pread leaves the read
// position of src_fd alone.
bool rewrite_file_keeping_lines(const std::string& path, int src_fd, const std::vector<FileLineRange>& lines,
                                std::string& errno_text) {
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());  // a leftover of a run that died here
    // O_EXCL insists on a file made here, after the unlink above has cleared the name.
    const int fd = open_spool_file(tmp, O_WRONLY | O_CREAT | O_EXCL);
    const auto fail = [&] {
        // The text is taken before close and unlink can change errno. A write that took no bytes
        // may leave errno at 0, which is reported as an input/output error.
        errno_text = std::strerror(errno != 0 ? errno : EIO);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    if (fd < 0) return fail();
    char buf[65536];
    for (const FileLineRange& r : lines) {
        for (uint64_t done = 0; done < r.length;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, r.length - done));
            const ssize_t n = ::pread(src_fd, buf, want, static_cast<off_t>(r.offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;  // the file shrank under us
                return fail();
            }
            if (!write_all(fd, buf, static_cast<size_t>(n))) return fail();
            done += static_cast<uint64_t>(n);
        }
        if (!write_all(fd, "\n", 1)) return fail();
    }
    if (::fdatasync(fd) != 0) return fail();
    // fail is not used from here on, because it would close a descriptor that has already been
    // given up.
    if (::close(fd) != 0) {
        errno_text = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        errno_text = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    sync_dir(parent_dir(path));
    return true;
}

}  // namespace tw
