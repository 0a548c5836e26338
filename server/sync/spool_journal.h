#pragma once
// The spool's files: the append-only journal of durable items, its lock file,
// the compaction output and the dead-letter file. All live in one private
// folder (0700, files 0600, never reached through a symlink, owned by us), so
// another local user can neither read player state nor plant a file for us.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A line longer than this is not ours (bodies are a few KB); it is skipped.
constexpr size_t kSpoolMaxLineBytes = 1u << 20;

// Journal sequence numbers lie below this. A line with a larger number is not
// ours (the counter starts at 1 and would need centuries to get here): it is
// skipped on read, and no record is ever written at or above it, so the counter
// can never wrap to 0 (which means "held only in memory").
constexpr uint64_t kSpoolSeqLimit = uint64_t{1} << 63;

// One live journal record as read back.
struct SpoolFileRec {
    std::string idempotency_key;
    std::string warrior_key;
    std::string payload;
};

// P, P.lock, P.tmp, P.deadletter.jsonl
std::string spool_lock_path(const std::string& spool_path);
std::string spool_tmp_path(const std::string& spool_path);
std::string spool_dead_letter_path(const std::string& spool_path);

// The spool path when none is configured: under $XDG_STATE_HOME, else
// ~/.local/state; empty when neither is known.
std::string default_spool_path();

// Creates the folder that holds path (missing parts with mode 0700) and checks
// that it is a real folder owned by this user that nobody else can write.
bool prepare_spool_dir(const std::string& path, std::string& reason);

// Opens a spool file without following a symlink, created 0600, and checks it
// is a regular file owned by this user. -1 on refusal (errno kept when it was
// the open that failed).
int open_spool_file(const std::string& path, int flags);
// Opens the journal for appending (creating it) and closes it again; false
// with why when it cannot be opened.
bool probe_spool_journal(const std::string& path, std::string& why);

// Takes the exclusive advisory lock; -1 when the file cannot be opened or the
// lock is held (locked_elsewhere tells which).
int take_spool_lock(const std::string& spool_path, bool& locked_elsewhere);
void release_spool_lock(int& fd);

// Cuts a last line that has no line feed (a write torn by a crash), so the
// next append starts a line of its own. False when the file could not be read
// or cut; a missing file is fine.
bool truncate_torn_tail(const std::string& path);

// The owed-items content kept in the journal itself, for when P.owed cannot
// be written at shut-down (see below). kept is set when an OWED line is not
// followed by an OWED-DONE line; the last OWED line wins.
struct SpoolKeptOwed {
    bool kept = false;
    std::string content;  // what P.owed would hold: carry lines, then the owed text
};

// Reads live records (SEQ lines without a later ACK or DEAD) and raises
// next_seq above every number seen (at most to kSpoolSeqLimit). A missing or
// unreadable file reads empty; a number at or above the limit skips its line.
// With owed, the kept owed-items content is read as well (an OWED line may be
// as long as kSpoolOwedLineMaxBytes); without it OWED lines are skipped.
void read_spool_journal(const std::string& path, std::map<uint64_t, SpoolFileRec>& out, uint64_t& next_seq,
                        SpoolKeptOwed* owed = nullptr);

std::string format_seq_line(uint64_t seq, std::string_view key, std::string_view warrior_key,
                            std::string_view payload);

// The journal stream: buffered appends, flushed per line, data-synced per batch.
struct SpoolJournal {
    std::FILE* file = nullptr;

    bool is_open() const { return file != nullptr; }
    bool open(const std::string& path);
    // Writes line + LF and flushes; on failure the stream stays open, errors cleared.
    bool append(std::string_view line);
    bool data_sync();
    void close();
};

// Compaction output: every record as a SEQ line into P.tmp, then owed_line
// when not empty (a kept OWED line survives compaction), data-synced, renamed
// over P, folder synced. The result is one of the kCompaction values below
// (errno_text for a failed rename).
inline constexpr int kCompactionDone = 0;
inline constexpr int kCompactionWriteFailed = 1;
inline constexpr int kCompactionRenameFailed = 2;
inline constexpr int kCompactionTmpUnopened = 3;  // P.tmp could not be opened: nothing was written
int write_compacted_journal(const std::string& path, const std::map<uint64_t, SpoolFileRec>& records,
                            std::string& errno_text, std::string_view owed_line = {});

// One dead-letter line (no line feed).
std::string format_dead_letter_line(uint64_t seq, std::string_view key, std::string_view warrior_key,
                                    int32_t last_status, int32_t poison_attempts, int32_t outage_attempts,
                                    std::string_view payload);
// Appends one line to the dead-letter file, data-synced and closed.
bool append_dead_letter_line(const std::string& path, std::string_view line);

// P.owed: the items the hub owes its warriors, kept whole. A write goes to
// P.owed.tmp, is data-synced and renamed over, so a crash leaves the old text
// or the new one, never half of either.
inline constexpr size_t kSpoolOwedMaxBytes = 64u << 20;
std::string spool_owed_items_path(const std::string& spool_path);
bool write_owed_items_file(const std::string& spool_path, std::string_view text);
// The owed text and the durable items handed over with it reach the disk in
// one write: the file opens with one "CARRY\t<key>\t<warrior key>\t<payload>"
// line per item, then the owed text as it stands. A crash after the file is in
// place but before the items are journaled loses nothing (start journals every
// carried item the journal lacks); a crash before it leaves the old text and
// no items, so an item is never both owed and delivered.
std::string format_owed_items_file(std::string_view text, const std::vector<SpoolFileRec>& carried);
// Splits a kept file into the owed text and the carried items; a carry line
// that does not read (no payload object, too long) is skipped.
void split_owed_items_file(std::string_view content, std::string& text, std::vector<SpoolFileRec>& carried);
// The kept text; false (text empty) when the file is missing, unreadable or
// larger than kSpoolOwedMaxBytes.
bool read_owed_items_file(const std::string& spool_path, std::string& text);

// When P.owed cannot be written at shut-down, its whole new content (the held
// events as carry lines, then the owed text) goes into the journal as one
// "OWED\t<content>" line instead, so the events and the text that no longer
// owes their items reach the disk in one append. Start reads it in place of
// P.owed; it is never sent anywhere. Once P.owed holds that content again an
// "OWED-DONE" line retires it. Backslash, line feed and carriage return are
// escaped (\\, \n, \r), so the line is at most twice the content plus the tag.
inline constexpr std::string_view kSpoolOwedLineTag = "OWED\t";
inline constexpr std::string_view kSpoolOwedDoneLine = "OWED-DONE";
inline constexpr size_t kSpoolOwedLineMaxBytes = 2 * kSpoolOwedMaxBytes + kSpoolOwedLineTag.size();
std::string format_owed_journal_line(std::string_view content);
// The content of an OWED line; false when the line is not one or its escapes
// do not read.
bool parse_owed_journal_line(std::string_view line, std::string& content);

// Key and payload of a dead-letter line; false when the payload is not a
// braced object.
bool parse_dead_letter_line(std::string_view line, std::string& key, std::string& payload);

// One line of a file as a byte range, without its line feed.
struct FileLineRange {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Replaces the file at path, atomically, with the given lines of the open
// file src_fd (each followed by a line feed): written to path + ".tmp",
// data-synced, renamed over path, folder synced. A crash leaves the old file
// or the new one. False with the system's error text when any step failed;
// the old file then stays as it was.
bool rewrite_file_keeping_lines(const std::string& path, int src_fd, const std::vector<FileLineRange>& lines,
                                std::string& errno_text);

}  // namespace tw
