/*
 * Checks the spool journal, a text file of tab-separated SEQ, ACK, DEAD and OWED lines from which
 * the events still owed are rebuilt, and the replay of dead-letter lines into it. Most tests write
 * a file by hand, read it into a map of live records and a next-number counter, and compare both.
 * Others cover the files themselves: compaction, a tail cut short, folder and file modes, and the
 * lock. The replay tests call requeue_dead_letter_file, which returns how many events it queued,
 * or -1 when it refuses, and explains itself on stderr. Every test works in its own scratch
 * folder.
 */
#include "server/sync/spool_journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <random>

#include "server/sync/vesk_sync_worker.h"
#include "server/sync/sync_test_util.h"

namespace tw {
namespace {

using test::read_text;
using test::ScratchDir;
using test::write_text;

// The counter ends one past the highest number read, here 3 + 1 = 4, whether or not that record is
// still live.
TEST(SpoolJournalRead, AckAndDeadRemoveAndRaiseTheCounter) {
    ScratchDir d;
    const std::string p = d.file("s.jsonl");
    write_text(p,
               "SEQ\t1\tk1\tw1\t{\"a\":1}\n"
               "SEQ\t2\tk2\tw2\t{\"a\":2}\n"
               "SEQ\t3\tk3\tw3\t{\"a\":3}\n"
               "ACK\t2\n");
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(p, live, next);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live.begin()->first, 1u);
    EXPECT_EQ(live.rbegin()->first, 3u);
    EXPECT_EQ(next, 4u);

    // Number 9 has no SEQ line, yet the counter goes to 10, so a number that was once used is not
    // handed out again.
    write_text(p, "SEQ\t1\tk1\tw1\t{}\nDEAD\t1\t500\nDEAD\t9\t400\n");
    live.clear();
    // The counter is passed by reference and still holds 4 from the first read, which would hide
    // where this read takes it from.
    next = 1;
    read_spool_journal(p, live, next);
    EXPECT_TRUE(live.empty()) << "a DEAD line removes its record as an ACK does";
    EXPECT_EQ(next, 10u) << "an ACK or DEAD line raises the counter even without a record";
}

// Each row is one journal text with the number of records it must leave, the counter after it and
// the warrior key of the first record. A counter still at 1 shows that a skipped line left no
// trace at all.
TEST(SpoolJournalRead, LineForms) {
    struct Case {
        const char* name;
        const char* text;
        size_t records;
        uint64_t next;
        const char* warrior;
    };
    // A torn payload is told by its lack of a closing brace; number 5 then leaves the counter at
    // 1, not 6. The four-field form has no warrior column, so the key comes from the payload, here
    // "N" from warriorName. When a number occurs twice the later line wins, so warrior b replaces
    // a and one record remains.
    const Case cases[] = {
        {"torn payload skipped, counter not raised", "SEQ\t5\tk\tw\t{\"a\":1\n", 0, 1, ""},
        {"crlf reads like lf", "SEQ\t2\tk\tw\t{}\r\n", 1, 3, "w"},
        {"older four-field form", "SEQ\t2\tk\t{\"warriorName\":\"N\"}\n", 1, 3, "N"},
        {"number not decimal", "SEQ\tx2\tk\tw\t{}\n", 0, 1, ""},
        {"missing key tab", "SEQ\t7\n", 0, 1, ""},
        {"unknown line ignored", "HELLO\t9\n", 0, 1, ""},
        {"empty lines skipped", "\n\nSEQ\t1\tk\tw\t{}\n", 1, 2, "w"},
        {"number overflow skipped", "SEQ\t99999999999999999999999\tk\tw\t{}\n", 0, 1, ""},
        {"later SEQ replaces earlier", "SEQ\t1\tk\ta\t{}\nSEQ\t1\tk\tb\t{}\n", 1, 2, "b"},
    };
    ScratchDir d;
    {
        // A NUL byte inside a line does not merge it with the next one.
        const std::string p = d.file("nul.jsonl");
        // The explicit length is needed because a string built from a plain literal would stop at
        // the NUL. It counts both lines, 14 + 13 = 27 bytes, so it must change with the text.
        write_text(p, std::string("SEQ\t1\tk\tw\t{\0}\nSEQ\t2\tk\tv\t{}\n", 27));
        std::map<uint64_t, SpoolFileRec> live;
        uint64_t next = 1;
        read_spool_journal(p, live, next);
        // Just the second record is required here; what becomes of the line holding the NUL is
        // left open.
        ASSERT_EQ(live.count(2), 1u);
        EXPECT_EQ(live.at(2).warrior_key, "v");
    }
    for (const Case& c : cases) {
        const std::string p = d.file("s.jsonl");
        write_text(p, c.text);
        std::map<uint64_t, SpoolFileRec> live;
        uint64_t next = 1;
        read_spool_journal(p, live, next);
        EXPECT_EQ(live.size(), c.records) << c.name;
        EXPECT_EQ(next, c.next) << c.name;
        if (!live.empty()) {
            EXPECT_EQ(live.begin()->second.warrior_key, c.warrior) << c.name;
        }
    }
}

// Damaged input has no exact expected result, so the test checks rules that must hold for whatever
// survives: a payload in braces, and a counter above every live number. The fixed seed makes a
// failing round repeatable.
TEST(SpoolJournalRead, RandomAndTruncatedInput) {
    ScratchDir d;
    const std::string p = d.file("s.jsonl");
    const std::string good = "SEQ\t1\tk\tw\t{\"warriorId\":\"w\"}\nACK\t1\nSEQ\t2\tk2\t{\"x\":1}\nDEAD\t2\t500\n";
    std::mt19937 rng(11);
    for (int i = 0; i < 400; ++i) {
        // The + 1 lets the cut keep the whole text as well as nothing at all.
        std::string s = good.substr(0, rng() % (good.size() + 1));
        // Overwrites up to four random bytes, which can hit tabs, newlines, digits or braces
        // alike.
        for (int k = rng() % 5; k > 0 && !s.empty(); --k) s[rng() % s.size()] = static_cast<char>(rng());
        // Eight of the 400 rounds also end in a line longer than the reader's line limit.
        if (i % 50 == 0) s += std::string(kSpoolMaxLineBytes + 10, 'x');
        write_text(p, s);
        std::map<uint64_t, SpoolFileRec> live;
        uint64_t next = 1;
        read_spool_journal(p, live, next);
        for (const auto& [seq, rec] : live) {
            EXPECT_GE(rec.payload.size(), 2u);
            // The replay and the poster's body both rely on a braced object, so half a payload
            // must not come through as a record.
            EXPECT_EQ(rec.payload.front(), '{');
            EXPECT_EQ(rec.payload.back(), '}');
            EXPECT_GT(next, seq);
        }
    }
}

// Compaction rewrites the journal from the live map alone, so record 2 and its ACK both vanish,
// and the rest follow in number order because the map is sorted.
TEST(SpoolJournalFiles, CompactionKeepsLiveRecordsInOrder) {
    ScratchDir d;
    const std::string p = d.file("s.jsonl");
    write_text(p, "SEQ\t1\tk1\tw1\t{\"a\":1}\nSEQ\t2\tk2\tw2\t{\"a\":2}\nSEQ\t3\tk3\tw3\t{\"a\":3}\nACK\t2\n");
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(p, live, next);
    std::string err;
    // Zero means success here, unlike the owed-items writer below, which returns true.
    ASSERT_EQ(write_compacted_journal(p, live, err), 0);
    EXPECT_EQ(read_text(p), "SEQ\t1\tk1\tw1\t{\"a\":1}\nSEQ\t3\tk3\tw3\t{\"a\":3}\n");
    EXPECT_NE(::access(spool_tmp_path(p).c_str(), F_OK), 0) << "the temporary file is renamed away";
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The new file replaces the journal, so it has to carry the owner-only mode itself.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SpoolJournalFiles, OwedItemsFileIsWrittenWholeAndReadWithinItsCap) {
    ScratchDir d;
    const std::string p = d.file("s.jsonl");
    // The old text shows that a failed read empties the output instead of leaving what was there.
    std::string text = "stale";
    EXPECT_FALSE(read_owed_items_file(p, text)) << "no file yet";
    EXPECT_EQ(text, "");
    ASSERT_TRUE(write_owed_items_file(p, "a 1 0 0 1 0 0\n"));
    ASSERT_TRUE(read_owed_items_file(p, text));
    EXPECT_EQ(text, "a 1 0 0 1 0 0\n");
    struct stat st {};
    ASSERT_EQ(::stat(spool_owed_items_path(p).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(::access((spool_owed_items_path(p) + ".tmp").c_str(), F_OK), 0) << "renamed into place";
    // A file past the cap is not ours: read as nothing rather than loaded whole.
    ASSERT_EQ(::truncate(spool_owed_items_path(p).c_str(), static_cast<off_t>(kSpoolOwedMaxBytes) + 1), 0);
    EXPECT_FALSE(read_owed_items_file(p, text));
    EXPECT_EQ(text, "");
    // The writer refuses one byte over the cap as well, so it cannot leave a file that the reader
    // would then turn down.
    EXPECT_FALSE(write_owed_items_file(p, std::string(kSpoolOwedMaxBytes + 1, 'x')));
}

// The owed content kept in the journal: escaped onto one line, the last
// OWED line wins, OWED-DONE retires it, SEQ lines around it read as before
// (and a reader that does not ask for it skips it), compaction keeps it.
TEST(SpoolJournalOwedLine, KeptReadRetiredAndCompacted) {
    // The content mixes real line breaks with a backslash followed by the letter n at its end.
    // Both must come back as they were, so backslashes need escaping too, or the last two
    // characters would return as a newline.
    const std::string content = "CARRY\tk9\tw9\t{\"a\":\"x\\\\y\"}\n6b 4 3\r\nlast\\n";
    const std::string line = format_owed_journal_line(content);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    std::string back;
    ASSERT_TRUE(parse_owed_journal_line(line, back));
    EXPECT_EQ(back, content);
    // Three ways to fail: a backslash with nothing after it, an escape the format does not have,
    // and a line of another kind. The output must stay untouched each time, which lets a reader
    // hold on to the last good content.
    for (const char* bad : {"OWED\tends in \\", "OWED\tunknown \\t escape", "SEQ\t1\tk\tw\t{}"}) {
        back = "kept";
        EXPECT_FALSE(parse_owed_journal_line(bad, back)) << bad;
        EXPECT_EQ(back, "kept");
    }

    ScratchDir d;
    const std::string p = d.file("s.jsonl");
    // kept and want describe the owed content after the whole journal is read. The records are the
    // same in every case, so they are checked with fixed values in the loop.
    struct Case {
        const char* name;
        std::string journal;
        bool kept;
        std::string want;
    };
    // Leaves record 2 live and the counter at 3, whatever owed lines are put around it.
    const std::string seqs = "SEQ\t1\tk1\tw1\t{\"a\":1}\nSEQ\t2\tk2\tw2\t{\"a\":2}\nACK\t1\n";
    const std::string big(3u << 20, 'z');  // past the 1 MiB line cap of SEQ lines
    // Position in the file decides: content before an OWED-DONE line is retired, content after it
    // counts again, and a line that cannot be unescaped changes nothing.
    const Case cases[] = {
        {"an older journal", seqs, false, ""},
        {"one line", seqs + line + "\n", true, content},
        {"the last wins", format_owed_journal_line("old") + "\n" + seqs + line + "\n", true, content},
        {"retired", line + "\n" + seqs + std::string(kSpoolOwedDoneLine) + "\n", false, ""},
        {"kept again after a retirement", format_owed_journal_line("old") + "\nOWED-DONE\n" + line + "\n" + seqs, true,
         content},
        {"longer than a record may be", seqs + format_owed_journal_line(big) + "\n", true, big},
        {"an unreadable line keeps the earlier one", line + "\nOWED\tbad\\q\n" + seqs, true, content},
    };
    for (const Case& c : cases) {
        write_text(p, c.journal);
        std::map<uint64_t, SpoolFileRec> live;
        uint64_t next = 1;
        SpoolKeptOwed owed;
        read_spool_journal(p, live, next, &owed);
        EXPECT_EQ(owed.kept, c.kept) << c.name;
        EXPECT_EQ(owed.content, c.want) << c.name;
        ASSERT_EQ(live.size(), 1u) << c.name << ": the records read as before";
        EXPECT_EQ(live.begin()->second.idempotency_key, "k2") << c.name;
        EXPECT_EQ(next, 3u) << c.name;
        std::map<uint64_t, SpoolFileRec> plain;
        uint64_t plain_next = 1;
        // The owed argument is optional; without it the same journal must still give its one
        // record.
        read_spool_journal(p, plain, plain_next);
        EXPECT_EQ(plain.size(), 1u) << c.name << ": a reader not asking for it skips the line";
    }

    write_text(p, seqs + format_owed_journal_line("stale") + "\n");
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(p, live, next);
    std::string err;
    ASSERT_EQ(write_compacted_journal(p, live, err, line), 0);
    EXPECT_EQ(read_text(p), "SEQ\t2\tk2\tw2\t{\"a\":2}\n" + line + "\n") << "only the live line is kept";
    // Compaction takes the owed line from its argument, not from the file it replaces: "stale" was
    // dropped above, and this call drops the line just written. A caller that still owes content
    // therefore has to pass it every time.
    ASSERT_EQ(write_compacted_journal(p, live, err), 0);
    EXPECT_EQ(read_text(p), "SEQ\t2\tk2\tw2\t{\"a\":2}\n") << "without one, none";
}

// The file is cut back to just after its last newline, so the next append starts on a line of its
// own instead of joining half a record. With no newline at all, as in SEQ 1 k, nothing is left.
TEST(SpoolJournalFiles, TornTailIsCutOnOpen) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"SEQ\t1\tk\tw\t{}\nSEQ\t2\tk\tw\t{\"a", "SEQ\t1\tk\tw\t{}\n"},
        {"SEQ\t1\tk\tw\t{}\n", "SEQ\t1\tk\tw\t{}\n"},
        {"SEQ\t1\tk", ""},
        {"", ""},
    };
    ScratchDir d;
    for (const Case& c : cases) {
        const std::string p = d.file("s.jsonl");
        write_text(p, c.text);
        EXPECT_TRUE(truncate_torn_tail(p));
        EXPECT_EQ(read_text(p), c.want);
    }
    const std::string big = d.file("big.jsonl");
    // Here the last newline lies 10000 bytes before the end, so looking at a short stretch of the
    // tail would not find it.
    write_text(big, "SEQ\t1\tk\tw\t{}\n" + std::string(10000, 'x'));
    EXPECT_TRUE(truncate_torn_tail(big));
    EXPECT_EQ(read_text(big), "SEQ\t1\tk\tw\t{}\n");
    // A journal that does not exist yet has nothing to cut and counts as success.
    EXPECT_TRUE(truncate_torn_tail(d.file("missing.jsonl")));
}

TEST(SpoolJournalFiles, PrivateFolderRules) {
    ScratchDir d;
    std::string reason;
    // Neither a nor b exists yet, so both levels have to be made.
    const std::string nested = d.file("a/b/s.jsonl");
    ASSERT_TRUE(prepare_spool_dir(nested, reason)) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(d.file("a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "folders made for the spool are private";

    ASSERT_EQ(::mkdir(d.file("open").c_str(), 0700), 0);
    // mkdir's mode is reduced by the umask, so chmod is what really gives the folder 0777.
    ASSERT_EQ(::chmod(d.file("open").c_str(), 0777), 0);
    EXPECT_FALSE(prepare_spool_dir(d.file("open/s.jsonl"), reason));
    EXPECT_EQ(reason, "folder writable by others");

    ASSERT_EQ(::symlink(d.file("a/b").c_str(), d.file("link").c_str()), 0);
    // The link leads to a folder that passed the check above, so it is refused for being a link.
    EXPECT_FALSE(prepare_spool_dir(d.file("link/s.jsonl"), reason));

    // A journal planted as a symlink is never followed.
    ASSERT_EQ(::symlink(d.file("elsewhere").c_str(), d.file("a/b/s.jsonl").c_str()), 0);
    // O_CREAT would make the file "elsewhere" if the link were followed, so the check after it
    // shows that the open stopped at the link.
    EXPECT_LT(open_spool_file(nested, O_WRONLY | O_CREAT | O_APPEND), 0);
    EXPECT_NE(::access(d.file("elsewhere").c_str(), F_OK), 0);
}

// Both attempts come from one process, so the lock must also hold against its own process. The
// locked flag tells a lock already held from other reasons for a negative result.
TEST(SpoolJournalFiles, LockIsExclusive) {
    ScratchDir d;
    const std::string p = d.file("s.jsonl");
    bool locked = false;
    int a = take_spool_lock(p, locked);
    ASSERT_GE(a, 0);
    int b = take_spool_lock(p, locked);
    EXPECT_LT(b, 0);
    EXPECT_TRUE(locked);
    release_spool_lock(a);
    // The release takes the descriptor by reference and sets it to -1, so a stale number cannot be
    // closed a second time.
    EXPECT_EQ(a, -1);
    b = take_spool_lock(p, locked);
    EXPECT_GE(b, 0);
    release_spool_lock(b);
}

TEST(SpoolJournalFiles, DeadLetterLineRoundTrip) {
    // The payload is embedded as a JSON object, not as a quoted string, and parsing gives it back
    // unchanged.
    const std::string line = format_dead_letter_line(4, "k\"q", "w", 500, 16, 2, "{\"warriorId\":\"w\"}");
    EXPECT_EQ(line,
              "{\"seq\":4,\"idempotencyKey\":\"k\\\"q\",\"warriorKey\":\"w\",\"lastStatus\":500,"
              "\"poisonAttempts\":16,\"outageAttempts\":2,\"payload\":{\"warriorId\":\"w\"}}");
    std::string key, payload;
    ASSERT_TRUE(parse_dead_letter_line(line, key, payload));
    EXPECT_EQ(key, "k\"q") << "an escaped quote does not end the key";
    EXPECT_EQ(payload, "{\"warriorId\":\"w\"}");
    ASSERT_TRUE(parse_dead_letter_line(format_dead_letter_line(1, "a\\\"b\tc", "w", 400, 0, 0, "{}"), key, payload));
    // A tab inside the key would split the columns of a SEQ line, so it comes back as an
    // underscore.
    EXPECT_EQ(key, "a\\\"b_c") << "backslash and quote come back; a tab is made safe for the journal";
    // A payload that is a string is refused just as an absent one is, since the journal takes
    // braced objects alone.
    EXPECT_FALSE(parse_dead_letter_line("{\"seq\":1,\"payload\":\"x\"}", key, payload));
    EXPECT_FALSE(parse_dead_letter_line("{\"seq\":1}", key, payload));
}

// A replay moves what it queues out of the dead-letter file, so running it
// again queues nothing twice; a key the journal still owes, or one seen
// earlier in the same file, is not queued again either. Lines that do not
// read are said with their number and stay for the operator.
TEST(SpoolDeadLetterReplay, TwiceQueuesEachEventOnce) {
    ScratchDir d;
    const std::string spool = d.file("s.jsonl");
    const std::string dl = d.file("dl.jsonl");
    // Number 7 is done and 8 is still owed, so the counter stands at 9 and the replayed events get
    // 9 and 10.
    write_text(spool, "SEQ\t7\tk7\tw\t{}\nACK\t7\nSEQ\t8\tkey-owed\tw\t{}\n");
    const std::string bad = "not json";
    const std::string torn = "{\"seq\":5,\"idempotencyKey\":\"key-t\",\"payload\":{\"gold\":1";
    // The empty second line counts too, so the reported numbers are positions in the file: 1
    // key-a, 3 the bad text, 4 and 5 key-b, 6 key-owed, 7 the torn line.
    write_text(dl, format_dead_letter_line(3, "key-a", "ignored", 400, 0, 0, "{\"warriorId\":\"W\"}") + "\r\n\n" +
                       bad + "\n" + format_dead_letter_line(4, "key-b", "x", 500, 16, 0, "{\"gold\":1}") + "\n" +
                       format_dead_letter_line(4, "key-b", "x", 500, 16, 0, "{\"gold\":1}") + "\n" +
                       format_dead_letter_line(2, "key-owed", "w", 400, 0, 0, "{}") + "\n" + torn);
    ::testing::internal::CaptureStderr();
    // Two are queued, key-a and the first key-b.
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), 2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("dead-letter line 3 skipped: no braced payload object"), std::string::npos) << said;
    EXPECT_NE(said.find("dead-letter line 5 skipped: key key-b is queued already"), std::string::npos) << said;
    EXPECT_NE(said.find("dead-letter line 6 skipped: key key-owed is queued already"), std::string::npos) << said;
    EXPECT_NE(said.find("dead-letter line 7 skipped: no braced payload object"), std::string::npos) << said;
    // The repeated key-b and key-owed lines are taken out as well, since their events are already
    // in the journal. The torn line gains the newline it lacked.
    EXPECT_EQ(read_text(dl), bad + "\n" + torn + "\n") << "only the lines that did not read stay";

    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), 0) << "a second run queues nothing";
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(spool, live, next);
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live.at(9).idempotency_key, "key-a");
    // The dead-letter line's own warriorKey, "ignored", is not used. The payload of key-b names no
    // warrior, so its key stays empty.
    EXPECT_EQ(live.at(9).warrior_key, "W") << "the warrior key comes from the payload";
    EXPECT_EQ(live.at(10).idempotency_key, "key-b");
    EXPECT_EQ(live.at(10).warrior_key, "");
    EXPECT_EQ(next, 11u);

    // Delivered and compacted away, then refused again: a new dead-letter
    // line is a new replay.
    write_text(spool, "ACK\t10\n");
    write_text(dl, format_dead_letter_line(10, "key-b", "x", 500, 16, 0, "{\"gold\":1}") + "\n");
    // Duplicates are judged by the keys the journal still owes. It now holds a lone ACK, so key-b
    // is unknown and is queued again.
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), 1);
    EXPECT_EQ(read_text(dl), "");
}

// A run that dies after journaling but before it rewrites the dead-letter
// file (or cannot rewrite it) leaves the file whole; the next run finds the
// keys still owed in the journal and queues none of them again.
TEST(SpoolDeadLetterReplay, AFileThatCouldNotBeRewrittenIsNotQueuedTwice) {
    ScratchDir d;
    const std::string spool = d.file("s.jsonl");
    const std::string dl = d.file("dl.jsonl");
    const std::string text = format_dead_letter_line(3, "key-a", "w", 400, 0, 0, "{\"warriorId\":\"W\"}") + "\n" +
                             format_dead_letter_line(4, "key-b", "w", 400, 0, 0, "{\"warriorId\":\"W\"}") + "\n";
    write_text(dl, text);
    ASSERT_EQ(::mkdir((dl + ".tmp").c_str(), 0700), 0);  // the rewrite's scratch name is taken
    // The entry inside keeps the folder from being removed as an empty one, so the scratch name
    // stays taken for the whole test.
    ASSERT_EQ(::mkdir((dl + ".tmp/x").c_str(), 0700), 0);
    ::testing::internal::CaptureStderr();
    // The count reports what reached the journal, so it is 2 although the rewrite failed.
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), 2) << "queued is queued";
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("queued 2 dead-letter event(s) but cannot rewrite"), std::string::npos) << said;
    EXPECT_EQ(read_text(dl), text);
    // Zero and not -1: finding every key queued already is a normal outcome, not a refusal.
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), 0);
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(spool, live, next);
    EXPECT_EQ(live.size(), 2u);
}

// The counter is one past the highest number read, so accepting 2^64 - 1 would wrap it to 0 and
// let new records land on old ones. Numbers from 2^63 up are therefore ignored on every kind of
// line, ACK and DEAD included.
TEST(SpoolDeadLetterReplay, SequenceNumbersAtOrAboveTwoToThe63AreNotOurs) {
    ScratchDir d;
    const std::string spool = d.file("s.jsonl");
    const std::string dl = d.file("dl.jsonl");
    // An edited journal: two records near 2^64 and one at 2^63, and their ACKs.
    write_text(spool,
               "SEQ\t5\tk5\tw\t{}\n"
               "SEQ\t18446744073709551614\tkx\tw\t{}\n"
               "SEQ\t18446744073709551615\tky\tw\t{}\n"
               "SEQ\t9223372036854775808\tkz\tw\t{}\n"
               "ACK\t18446744073709551615\n"
               "DEAD\t9223372036854775808\t400\n");
    write_text(dl, format_dead_letter_line(3, "dead-1", "w", 400, 0, 0, "{\"warriorId\":\"w\"}") + "\n");
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(spool, live, next);
    ASSERT_EQ(live.size(), 1u) << "lines numbered at or above 2^63 are skipped";
    EXPECT_EQ(live.begin()->first, 5u);
    EXPECT_EQ(next, 6u);

    ASSERT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), 1);
    live.clear();
    next = 1;
    read_spool_journal(spool, live, next);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live.at(5).idempotency_key, "k5") << "the replay never lands on a live record";
    // With the large numbers ignored, the replay takes 6, the first number after the live record
    // 5.
    EXPECT_EQ(live.at(6).idempotency_key, "dead-1");

    // The last number we may use is 2^63 - 1: after it a replay is refused
    // and the journal left as it was, never wrapped round to 0.
    const std::string last = "SEQ\t9223372036854775807\tklast\tw\t{}\n";
    write_text(spool, last);
    live.clear();
    next = 1;
    read_spool_journal(spool, live, next);
    ASSERT_EQ(live.size(), 1u);
    // The record numbered 2^63 - 1 is still read, and the counter then equals the limit, which
    // means that no number is left to give out.
    EXPECT_EQ(next, kSpoolSeqLimit);
    EXPECT_EQ(read_text(dl), "") << "the first replay took the line out";
    write_text(dl, format_dead_letter_line(3, "dead-2", "w", 400, 0, 0, "{\"warriorId\":\"w\"}") + "\n");
    // The refusal has to come before anything is appended, as the unchanged journal shows.
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), -1);
    EXPECT_EQ(read_text(spool), last);
}

// Every refusal returns -1, which keeps it apart from 0, a run that found nothing to queue.
TEST(SpoolDeadLetterReplay, RefusedWhileLockedOrWithoutSpool) {
    ScratchDir d;
    const std::string spool = d.file("s.jsonl");
    const std::string dl = d.file("dl.jsonl");
    write_text(dl, format_dead_letter_line(1, "k", "w", 400, 0, 0, "{}") + "\n");
    bool locked = false;
    int fd = take_spool_lock(spool, locked);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, spool), -1);
    EXPECT_EQ(read_text(spool), "") << "nothing changes while a server holds the spool";
    release_spool_lock(fd);
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(dl, ""), -1);
    // The lock is free again by now, so this refusal is due to the dead-letter file alone.
    EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(d.file("missing"), spool), -1);
}

// Each refusal says what it is: a server holding the lock, a spool whose
// folder cannot be made, a dead-letter file that cannot be read.
TEST(SpoolDeadLetterReplay, RefusalsSayWhatIsWrong) {
    ScratchDir d;
    const std::string dl = d.file("dl.jsonl");
    write_text(dl, format_dead_letter_line(1, "k", "w", 400, 0, 0, "{}") + "\n");
    // An ordinary file in the place of a parent folder makes creating the folder below it fail.
    write_text(d.file("plain"), "a file, not a folder");
    const std::string spool = d.file("s.jsonl");
    bool locked = false;
    // The lock is held through the whole loop, but the other cases name different spools, so it
    // must not appear in their messages.
    int fd = take_spool_lock(spool, locked);
    ASSERT_GE(fd, 0);
    // said is the part of the stderr text that has to name both the path and the cause.
    struct Case {
        const char* name;
        std::string dead_letter, spool, said;
    };
    // The list type is written out because a loop over nested braces gives the compiler nothing to
    // deduce the element type from.
    for (const Case& c : std::initializer_list<Case>{
             {"locked", dl, spool, "while spool '" + spool + "' is locked by a running server"},
             {"folder under a file", dl, d.file("plain/sub/s.jsonl"),
              "spool folder for '" + d.file("plain/sub/s.jsonl") + "' refused: cannot create folder"},
             {"no dead-letter file", d.file("missing"), d.file("other/s.jsonl"),
              "cannot read dead-letter file '" + d.file("missing") + "' (No such file or directory)"},
             {"dead-letter path is a folder", d.path, d.file("other/s.jsonl"),
              "cannot read dead-letter file '" + d.path + "' (not a regular file)"},
         }) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(VeskSyncWorker::requeue_dead_letter_file(c.dead_letter, c.spool), -1) << c.name;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        // A wrong mention of the lock would send an operator looking for a running server when the
        // path is the problem.
        if (std::string(c.name) != "locked") {
            EXPECT_EQ(said.find("locked"), std::string::npos) << c.name;
        }
    }
    release_spool_lock(fd);
}

}  // namespace
}  // namespace tw
