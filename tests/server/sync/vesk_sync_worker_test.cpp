#include "server/sync/vesk_sync_worker.h"
#include "server/sync/support/retry_policy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "server/sync/spool_journal.h"
#include "server/sync/sync_test_util.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using stand_in::Fault;
using stand_in::FaultMode;
using test::read_text;
using test::ScratchDir;
using test::wait_until;

constexpr const char* kSecretVeskSyncWorker = "test-secret";

// Builds a small event whose body is easy to state, such as {"warriorId":"w2","gold":1}. With an
// empty warrior it carries neither id nor name, and enqueue refuses it unless the test sets a
// name.
VeskSyncEvent event(const std::string& key, const std::string& warrior, int32_t gold = 1) {
    VeskSyncEvent e;
    e.idempotency_key = key;
    e.warrior_id = warrior;
    e.gold = gold;
    return e;
}

// Adds up the applied values in a snapshot. Records are kept under route and idempotency key
// together, as in "/api/internal/player-state-sync k", so the same key sent to two routes makes
// two records.
size_t applied_count(stand_in::StandIn& s) {
    size_t n = 0;
    for (const auto& [id, rec] : s.snapshot()) n += rec.applied;
    return n;
}

// A worker declared in a test body is destroyed before these members, so the backend and the
// folder outlast it. The folder is declared first and therefore removed last.
struct WorkerFixture : ::testing::Test {
    ScratchDir dir;
    stand_in::StandIn backend;
    std::string spool;
    std::string url;

    void SetUp() override {
        // Port 0 lets the system choose a free port, which the url below reads back, so test runs
        // side by side do not collide.
        ASSERT_TRUE(backend.start(0, kSecretVeskSyncWorker));
        // The state folder is not made here. Tests that fill the journal before the first start
        // call prepare_spool_dir themselves.
        spool = dir.file("state/spool.jsonl");
        url = "http://127.0.0.1:" + std::to_string(backend.port);
    }
};

TEST(SyncWorkerBackoff, Table) {
    // The steps are not plain doubling: 2 s is followed by 5 s, and from index 7 on the delay
    // stays at 30 s.
    const double want_s[] = {0.25, 0.5, 1, 2, 5, 10, 20, 30, 30, 30};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sync_backoff_delay_ns(i, kSyncBackoffBase_ms), static_cast<int64_t>(want_s[i] * 1e9)) << i;
    }
    // A count below zero gets the first delay, 250 ms, and does not index in front of the table.
    EXPECT_EQ(sync_backoff_delay_ns(-1, 250), 250'000'000);
}

TEST_F(WorkerFixture, OwedItemsAreKeptBesideTheJournalAcrossARestart) {
    {
        VeskSyncWorker w;
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        EXPECT_EQ(w.take_owed_items_at_start(), "") << "nothing kept yet";
        w.record_owed_items("first\n");
        // A later text replaces the earlier one, it is not appended: the file read below holds
        // this line alone.
        w.record_owed_items("6b 4 3 0 1 0 0\n");
        w.stop();  // the newest text is written before the spool thread ends
    }
    EXPECT_EQ(read_text(spool_owed_items_path(spool)), "6b 4 3 0 1 0 0\n");
    // A second worker on the same path plays the restart. It can start because stop() let go of
    // the spool lock.
    VeskSyncWorker again;
    ASSERT_TRUE(again.start(url, kSecretVeskSyncWorker, spool));
    EXPECT_EQ(again.take_owed_items_at_start(), "6b 4 3 0 1 0 0\n");
    EXPECT_EQ(again.take_owed_items_at_start(), "") << "taken once";
    // Nothing owed has to be written out as well. If an empty text were skipped, the old file
    // would stay and the next start would hand out the same items again.
    again.record_owed_items("");
    again.stop();
    EXPECT_EQ(read_text(spool_owed_items_path(spool)), "") << "a paid debt is written as nothing owed";
}

// A failed owed-items write holds the tick's events: journaled alone, a
// delivered item's vault sync would survive a crash while the old owed file
// still lists the item. The write is blocked by a folder where its temporary
// file goes.
TEST_F(WorkerFixture, AFailedOwedItemsWriteHoldsTheEventsUntilBothAreWritten) {
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // A folder under the temporary file's name makes the write fail until rmdir, even for root,
    // whom file permissions would not stop.
    const std::string blocker = spool_owed_items_path(spool) + ".tmp";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    ::testing::internal::CaptureStderr();
    // What is recorded between begin_handover and end_handover belongs to one tick: the owed text
    // and the event have to be kept together.
    w.begin_handover();
    w.record_owed_items("6b 4 3 0 1 0 0\n");
    // The ticket comes back at once although nothing can be written. It says the event was taken,
    // not that it is on disk.
    EXPECT_EQ(w.enqueue(event("vault:w1", "w1")), 1u);
    w.end_handover();
    // Something that must not happen cannot be polled for, so the worker gets 300 ms in which a
    // wrong post would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(applied_count(backend), 0u) << "nothing posted while the owed file cannot be written";
    EXPECT_EQ(read_text(spool).find("vault:w1"), std::string::npos) << "nor journaled";
    // A ticket is reported as persisted once its event is journaled, so a held event must not
    // appear here.
    EXPECT_TRUE(w.drain_acks().persisted_tickets.empty());
    EXPECT_EQ(w.enqueue(event("vault:w2", "w2")), 2u) << "later events wait behind the held ones";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_text(spool).find("vault:w2"), std::string::npos);
    // From here the write can succeed; nothing is enqueued or recorded again, so what follows
    // comes from the worker's own retry.
    ASSERT_EQ(::rmdir(blocker.c_str()), 0);
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 2; }));
    ASSERT_TRUE(wait_until([&] { return read_text(spool_owed_items_path(spool)) == "6b 4 3 0 1 0 0\n"; }))
        << "once journaled, the events leave the owed file";
    // drain_acks hands over what has gathered since the last call. The two tickets may come in
    // separate batches, so they are collected across polls.
    std::vector<uint64_t> persisted;
    ASSERT_TRUE(wait_until([&] {
        for (const uint64_t t : w.drain_acks().persisted_tickets) persisted.push_back(t);
        return persisted.size() == 2;
    }));
    EXPECT_EQ(persisted, (std::vector<uint64_t>{1, 2}));
    w.stop();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("failed writing owed items"), std::string::npos);
}

// A crash after the owed file (with the events handed over with it) is in
// place but before those events reached the journal: start journals the ones
// the journal lacks, and only those.
TEST_F(WorkerFixture, EventsKeptWithTheOwedItemsAreJournaledAfterACrash) {
    std::string reason;
    ASSERT_TRUE(prepare_spool_dir(spool, reason)) << reason;
    const std::string journaled = "{\"warriorId\":\"w3\",\"gold\":3}";
    // The journal already has vault:w3 as sequence 7, and the owed file written next carries it a
    // second time beside vault:w2. Only vault:w2 is left for start to add.
    test::write_text(spool, format_seq_line(7, "vault:w3", "w3", journaled) + "\n");
    ASSERT_TRUE(write_owed_items_file(
        spool, format_owed_items_file("6b 4 3 0 1 0 0\n", {{"vault:w2", "w2", "{\"warriorId\":\"w2\",\"gold\":2}"},
                                                           {"vault:w3", "w3", journaled}})));
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    EXPECT_EQ(w.take_owed_items_at_start(), "6b 4 3 0 1 0 0\n") << "the owed text alone goes to the hub";
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 2; }));
    // The carried lines have done their work once the journal has the events, so the file shrinks
    // back to the owed text alone.
    ASSERT_TRUE(wait_until([&] { return read_text(spool_owed_items_path(spool)) == "6b 4 3 0 1 0 0\n"; }));
    w.stop();
    const auto posted = backend.snapshot();
    EXPECT_EQ(posted.at("/api/internal/player-state-sync vault:w2").body, "{\"warriorId\":\"w2\",\"gold\":2}");
    EXPECT_EQ(posted.at("/api/internal/player-state-sync vault:w3").posts, 1u) << "journaled once, posted once";
}

// Shut down while the owed file cannot be written: the held vault sync (the
// item delivered) and the owed text that no longer lists the item go into the
// journal as one line. Restarts, blocked or not, hand the hub that newer text,
// never the old file's, and the sync reaches the backend once: the item is
// neither owed again nor lost.
TEST_F(WorkerFixture, OwedItemsUnwritableAtStopAreKeptInTheJournal) {
    const std::string owed_path = spool_owed_items_path(spool);
    const std::string blocker = owed_path + ".tmp";
    const std::string sync_route = "/api/internal/player-state-sync vault:w1";
    // Answers 0 as long as the backend has no record for this route and key; at() would throw
    // there.
    const auto posts = [&] {
        const auto all = backend.snapshot();
        const auto it = all.find(sync_route);
        return it == all.end() ? size_t{0} : it->second.posts;
    };
    {
        VeskSyncWorker w;
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        w.record_owed_items("6b 4 3 0 1 0 0\n");
        // The older text has to be on disk before the block goes up, because the test needs an
        // outdated file that still lists the item.
        ASSERT_TRUE(wait_until([&] { return read_text(owed_path) == "6b 4 3 0 1 0 0\n"; }));
        ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
        ::testing::internal::CaptureStderr();
        // The same tick empties the owed text and enqueues the vault sync. Keeping one without the
        // other would either owe the item again or lose it.
        w.begin_handover();
        w.record_owed_items("");  // delivered into the vault this tick
        EXPECT_EQ(w.enqueue(event("vault:w1", "w1", 7)), 1u);
        w.end_handover();
        // Leaves time for the blocked write to be tried, so that stop() finds an event already
        // held.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        w.stop();
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept in the journal with 1 held sync events"),
                  std::string::npos);
    }
    EXPECT_EQ(read_text(owed_path), "6b 4 3 0 1 0 0\n") << "the old file still lists the item";
    EXPECT_EQ(posts(), 0u);
    // The second round starts from what the first one kept. A journal line that was used up by a
    // single start would pass round 0, and round 1 would then hand out the old file's item.
    for (int restart = 0; restart < 2; ++restart) {  // still blocked: held again, kept again
        VeskSyncWorker w;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        // An empty answer is the newer text here, not the lack of one: the file on disk still
        // lists the item.
        EXPECT_EQ(w.take_owed_items_at_start(), "") << "the journal's text overrides the older file";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(posts(), 0u) << "never sent while the file cannot hold it";
        w.stop();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_text(owed_path), "6b 4 3 0 1 0 0\n");
    }
    ASSERT_EQ(::rmdir(blocker.c_str()), 0);
    // The first round writes the file and posts the sync; the second checks that nothing is left
    // over that would be posted again.
    for (int restart = 0; restart < 2; ++restart) {
        VeskSyncWorker w;
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        EXPECT_EQ(w.take_owed_items_at_start(), "") << restart;
        // In the second round both conditions can hold at once, so the count after the loop is
        // what would show a repeated post.
        ASSERT_TRUE(wait_until([&] { return posts() == 1 && read_text(owed_path).empty(); })) << restart;
        w.stop();
    }
    EXPECT_EQ(posts(), 1u) << "posted exactly once across every restart";
    EXPECT_EQ(backend.snapshot().at(sync_route).body, "{\"warriorId\":\"w1\",\"gold\":7}");
    EXPECT_EQ(read_text(spool).find("OWED\t"), std::string::npos) << "the retired line is compacted away";
}

// The owed file opens with the carried events; what follows is the text as
// it stands, and a carry line that does not read is skipped.
TEST(OwedItemsFile, CarriedEventsSplitFromTheText) {
    // The text has a line of its own that begins with CARRY. It stands behind a plain line, so it
    // must come back as text and not as an event.
    const std::string file = format_owed_items_file("a 1\nCARRY\tnot\tat\tthe start\n",
                                                    {{"k1", "w1", "{\"a\":1}"}, {"k2", "", "{}"}});
    // A carried event is the word CARRY, the idempotency key, the warrior key and the body, joined
    // by tabs. The record k2 has no warrior key, hence its two tabs in a row.
    EXPECT_EQ(file, "CARRY\tk1\tw1\t{\"a\":1}\nCARRY\tk2\t\t{}\na 1\nCARRY\tnot\tat\tthe start\n");
    std::string text;
    std::vector<SpoolFileRec> carried;
    // The unreadable line is put at the very front: it must neither end the run of carried events
    // nor turn up in the text.
    split_owed_items_file("CARRY\tbad\n" + file, text, carried);
    EXPECT_EQ(text, "a 1\nCARRY\tnot\tat\tthe start\n");
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[0].idempotency_key, "k1");
    EXPECT_EQ(carried[0].warrior_key, "w1");
    EXPECT_EQ(carried[1].payload, "{}");
    // Both outputs still hold the last result. The call replaces them, so the two old events must
    // be gone afterwards.
    split_owed_items_file("6b 1\n", text, carried);
    EXPECT_EQ(text, "6b 1\n") << "a file from before carrying reads as text";
    EXPECT_TRUE(carried.empty());
}

TEST_F(WorkerFixture, StartRefusals) {
    VeskSyncWorker w;
    // Ticket 0 means the event was not taken; real tickets begin at 1.
    EXPECT_EQ(w.enqueue(event("k", "w")), 0u) << "never started";
    // Stopping a worker that never started is allowed and does not spoil the start that follows
    // below.
    w.stop();
    // The refused starts all use the one worker that must start in the end, so a refusal may not
    // leave it half started.
    EXPECT_FALSE(w.start("", kSecretVeskSyncWorker, spool));
    EXPECT_FALSE(w.start(url, "", spool));
    EXPECT_FALSE(w.start("ftp://127.0.0.1:1", kSecretVeskSyncWorker, spool));
    EXPECT_FALSE(w.start("http://backend.example.com", kSecretVeskSyncWorker, spool)) << "plain http only to loopback";
    EXPECT_FALSE(w.start(url, "bad\r\nX: y", spool)) << "a secret that would break the header";
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    VeskSyncWorker second;
    ::testing::internal::CaptureStderr();
    // This worker lives in the same process and is refused as well; POSIX record locks, which
    // belong to a process, would have let it in.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(second.start(url, kSecretVeskSyncWorker, spool)) << "the spool lock is held";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesk-sync] spool '" + spool + "' is locked by another process\n")
        << "start-up retries say it once";
    EXPECT_EQ(w.enqueue(VeskSyncEvent{}), 0u) << "neither warrior id nor name";
    // The event refused just before used up no number, so this one still gets ticket 1.
    EXPECT_EQ(w.enqueue(event("k", "w")), 1u);
    w.stop();
    ASSERT_TRUE(second.start(url, kSecretVeskSyncWorker, spool)) << "the lock is released at stop";
    EXPECT_EQ(second.enqueue(event("k2", "w")), 1u) << "tickets start at 1 on every start";
}

// A spool whose journal cannot be opened is no spool: start refuses it, says
// why for the server to name, and leaves nothing held, so the same worker
// starts once the path is a file it can journal in.
TEST_F(WorkerFixture, AJournalThatCannotBeOpenedRefusesTheStart) {
    const std::string folder = dir.file("state/journal-folder");
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    struct Case {
        const char* name;
        std::string spool, why;
    };
    const std::string foreign = dir.file("state/foreign.jsonl");
    // The link leads to the folder, yet the reason expected below is the one for the link itself:
    // it is refused before its target matters.
    ASSERT_EQ(::symlink(folder.c_str(), foreign.c_str()), 0);
    for (const Case& c : std::initializer_list<Case>{
             {"a folder", folder, "Is a directory"},
             {"a symlink", foreign, "Too many levels of symbolic links"},
         }) {
        // Each case gets a new worker, which is first refused and then started, so the second
        // start shows what the first one left behind.
        VeskSyncWorker w;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(w.start(url, kSecretVeskSyncWorker, c.spool)) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name << ": the server's FATAL line says it";
        EXPECT_EQ(w.journal_refusal, "cannot open the spool journal '" + c.spool + "': " + c.why) << c.name;
        EXPECT_EQ(w.enqueue(event("k", "w")), 0u) << c.name << ": not running";
        bool locked = false;
        // Taking the lock by hand tests that the failed start released it. If it were still held,
        // no valid descriptor would come back.
        int fd = take_spool_lock(c.spool, locked);
        EXPECT_GE(fd, 0) << c.name << ": the lock was let go";
        release_spool_lock(fd);
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool)) << c.name;
        // The reason belongs to the last attempt: a start that works clears it, so the server
        // cannot name an old refusal.
        EXPECT_EQ(w.journal_refusal, "") << c.name;
        w.stop();
    }
}

// Compaction that cannot open its temporary file leaves the journal as it is
// and says nothing (nothing was written, nothing is at risk); one that wrote
// and failed says so.
TEST_F(WorkerFixture, CompactionWithoutItsTemporaryFileSaysNothing) {
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // The start made the state folder. After stop() the test can work on the spool by itself, from
    // its own thread.
    w.stop();
    // ACK 2 retires the second record, so a compaction that ran would drop two lines. An unchanged
    // file shows that none did.
    const std::string journal = "SEQ\t1\tk1\tw1\t{\"a\":1}\nSEQ\t2\tk2\tw2\t{\"a\":2}\nACK\t2\n";
    write_text(spool, journal);
    ASSERT_TRUE(std::filesystem::create_directory(spool_tmp_path(spool)));  // P.tmp cannot be opened as a file
    // The load is called directly and not through start(), so the path is set by hand.
    w.spool_path = spool;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(w.load_and_compact_spool(false));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    w.close_spool();
    EXPECT_EQ(read_text(spool), journal) << "left as it is";
}

// Start-up's 20 tries at a folder others may write say why once, and again
// only for another folder or another fault.
TEST_F(WorkerFixture, ARefusedSpoolFolderIsSaidOnce) {
    const std::string open_dir = dir.file("open");
    ASSERT_EQ(::mkdir(open_dir.c_str(), 0700), 0);
    // mkdir's mode is cut down by the umask, so chmod is needed to get 0777 for certain.
    ASSERT_EQ(::chmod(open_dir.c_str(), 0777), 0);
    const std::string other_dir = dir.file("other");
    ASSERT_EQ(::mkdir(other_dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(other_dir.c_str(), 0777), 0);
    VeskSyncWorker w;
    ::testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 20; ++attempt) EXPECT_FALSE(w.start(url, kSecretVeskSyncWorker, open_dir + "/s.jsonl"));
    EXPECT_FALSE(w.start(url, kSecretVeskSyncWorker, other_dir + "/s.jsonl"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[vesk-sync] spool folder for '" + open_dir + "/s.jsonl' refused: folder writable by others\n"
              "[vesk-sync] spool folder for '" + other_dir + "/s.jsonl' refused: folder writable by others\n");
}

TEST_F(WorkerFixture, DeliversAndAcknowledges) {
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(w.enqueue(event("build:w" + std::to_string(i), "w" + std::to_string(i))), static_cast<uint64_t>(i));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 3; }));
    // The backend counts an event before the worker has dealt with the answer, so the worker's own
    // counter needs a wait of its own.
    ASSERT_TRUE(wait_until([&] { return w.flushed_total.load() == 3; }));
    const VeskSyncWorker::SyncAckBatch acks = w.drain_acks();
    // The watermark says that every ticket up to 3 is on disk, while the list names the tickets
    // one by one.
    EXPECT_EQ(acks.durable_watermark, 3u);
    EXPECT_EQ(acks.persisted_tickets, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(acks.rejected_tickets.empty());
    const auto rec = backend.snapshot().at("/api/internal/player-state-sync build:w2");
    EXPECT_EQ(rec.body, "{\"warriorId\":\"w2\",\"gold\":1}");
    w.stop();
    const std::string journal = read_text(spool);
    // A record line is SEQ, the sequence number, the idempotency key, the warrior key and the
    // body, separated by tabs. The ACK line names the number it retires.
    EXPECT_NE(journal.find("SEQ\t2\tbuild:w2\tw2\t{\"warriorId\":\"w2\",\"gold\":1}\n"), std::string::npos);
    EXPECT_NE(journal.find("ACK\t2\n"), std::string::npos);
}

TEST_F(WorkerFixture, LineBreaksInRawJsonCannotSplitTheJournalLine) {
    // A count of -1 keeps the fault up until clear_faults. Both records stay undelivered, so the
    // second worker can get them from the journal alone.
    backend.push_fault({FaultMode::Status, 503, 0, -1});
    {
        VeskSyncWorker w;
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        VeskSyncEvent e = event("k", "w");
        // vault_json goes into the body as it stands, so its line break would otherwise cut the
        // journal record in two.
        e.vault_json = "[1,\r\n2]";
        w.enqueue(std::move(e));
        // This body does not pass through serialize_sync_json, so replacing line breaks there
        // alone would miss it.
        w.enqueue_durable_raw("plunder-sink:x", "w2", "{\"a\":\n1}", false);
        // The raw record brings no ticket, so the watermark stops at 1. That it was journaled too
        // is shown after the restart.
        ASSERT_TRUE(wait_until([&] { return w.durable_watermark.load() == 1; }));
        w.stop();
    }
    backend.clear_faults();
    VeskSyncWorker again;
    ASSERT_TRUE(again.start(url, kSecretVeskSyncWorker, spool));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 2; })) << "both records survive the restart";
    // The carriage return and the line feed each become a space, which gives the two spaces before
    // the 2.
    EXPECT_EQ(backend.snapshot().at("/api/internal/player-state-sync k").body,
              "{\"warriorId\":\"w\",\"gold\":1,\"vault\":[1,  2]}");
}

TEST_F(WorkerFixture, ReplaysTheJournalAfterRestart) {
    backend.push_fault({FaultMode::Status, 503, 0, -1});
    {
        VeskSyncWorker w;
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        w.enqueue(event("a", "w1"));
        w.enqueue(event("b", "w2"));
        // Both events must be journaled before the stop, so that the test is about the replay and
        // not about a late write.
        ASSERT_TRUE(wait_until([&] { return w.durable_watermark.load() == 2; }));
        w.stop();
    }
    // With nothing applied so far, the two deliveries seen later must come from the second worker.
    EXPECT_EQ(applied_count(backend), 0u);
    backend.clear_faults();
    VeskSyncWorker again;
    ASSERT_TRUE(again.start(url, kSecretVeskSyncWorker, spool));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 2; }));
    EXPECT_EQ(backend.snapshot().count("/api/internal/player-state-sync a"), 1u);
}

TEST_F(WorkerFixture, RetriesWithBackoffThenAcknowledges) {
    VeskSyncWorker w;
    // The policy is set before start, so the first failure already uses the short delays.
    set_retry_policy_for_test(w, 20, kSyncPoisonLimit, kSyncRamCap, kSyncDeadLetterCap);
    // The last number is how often the fault applies: four answers of 503, after which the fifth
    // request goes through.
    backend.push_fault({FaultMode::Status, 503, 0, 4});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    w.enqueue(event("k", "w"));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 1; }));
    const auto log = backend.request_log();
    ASSERT_EQ(log.size(), 5u);
    // The base of 20 ms doubles over the first four retries: 20, 40, 80, 160.
    const int64_t want_ms[] = {20, 40, 80, 160};
    for (int i = 0; i < 4; ++i) {
        const int64_t gap_ms = (log[i + 1].second - log[i].second) / 1'000'000;
        // A retry may not come early, so the lower bound is exact. The upper one leaves room for a
        // slow machine: the first gap may be anything from 20 to 539 ms.
        EXPECT_GE(gap_ms, want_ms[i]) << "retry " << i;
        EXPECT_LT(gap_ms, want_ms[i] * 2 + 500) << "retry " << i;
    }
    EXPECT_EQ(w.dead_lettered_total.load(), 0u);
}

TEST_F(WorkerFixture, SixteenServerErrorsDeadLetter) {
    VeskSyncWorker w;
    set_retry_policy_for_test(w, 1, kSyncPoisonLimit, kSyncRamCap, kSyncDeadLetterCap);
    // Together the two faults answer 500 without end. The first covers the 15 failures that are
    // still allowed, the second supplies the one that is too many.
    backend.push_fault({FaultMode::Status, 500, 0, 15});
    backend.push_fault({FaultMode::Status, 500, 0, -1});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    w.enqueue(event("poison", "w"));
    ASSERT_TRUE(wait_until([&] { return w.dead_lettered_total.load() == 1; }, 20000));
    EXPECT_EQ(backend.request_log().size(), 16u) << "dead-lettered at the sixteenth 500";
    w.stop();
    const std::string dl = read_text(spool_dead_letter_path(spool));
    // A 500 counts as a poison attempt and not as an outage. The line keeps the key, the warrior
    // key and the body beside the counts, so the event can still be read in full.
    EXPECT_EQ(dl, "{\"seq\":1,\"idempotencyKey\":\"poison\",\"warriorKey\":\"w\",\"lastStatus\":500,"
                  "\"poisonAttempts\":16,\"outageAttempts\":0,\"payload\":{\"warriorId\":\"w\",\"gold\":1}}\n");
    EXPECT_NE(read_text(spool).find("DEAD\t1\t500"), std::string::npos);
}

TEST_F(WorkerFixture, FifteenServerErrorsStillDeliver) {
    VeskSyncWorker w;
    set_retry_policy_for_test(w, 1, kSyncPoisonLimit, kSyncRamCap, kSyncDeadLetterCap);
    // One failure fewer than in the test before: the sixteenth request succeeds, so the limit must
    // not strike at 15.
    backend.push_fault({FaultMode::Status, 500, 0, 15});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    w.enqueue(event("k", "w"));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 1; }, 20000));
    EXPECT_EQ(w.dead_lettered_total.load(), 0u);
}

TEST_F(WorkerFixture, StatusClasses) {
    struct Case {
        const char* key;
        int status;
        bool dead;  // dead-lettered at the first answer
    };
    // The key decides about 409: a plain key is not dead-lettered, while siege-plunder: and
    // plunder-sink: are. 400 and 302 end an item at the first answer; 429 and a lost connection do
    // not.
    const Case cases[] = {
        {"k400", 400, true},
        {"k409", 409, false},
        {"siege-plunder:x", 409, true},
        {"plunder-sink:x", 409, true},
        {"k429", 429, false},
        {"k302", 302, true},
        {"k0", 0, false},
    };
    for (const Case& c : cases) {
        // A new folder and worker for each row start with an empty journal and counters at 0, so
        // the sum below belongs to this row alone.
        ScratchDir d;
        VeskSyncWorker w;
        set_retry_policy_for_test(w, 1, kSyncPoisonLimit, kSyncRamCap, kSyncDeadLetterCap);
        // Takes away a fault the row before may have left unused, which would otherwise answer
        // this row's request.
        backend.clear_faults();
        // Status 0 stands for no answer at all: the connection is dropped. The fault applies once,
        // so a retry gets through.
        backend.push_fault(c.status == 0 ? Fault{FaultMode::Drop, 0, 0, 1} : Fault{FaultMode::Status, c.status, 0, 1});
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, d.file("s.jsonl")));
        // The siege and plunder keys are sent with a finished body, the rest as events, so both
        // ways into the queue are covered.
        if (std::string(c.key).starts_with("siege") || std::string(c.key).starts_with("plunder")) {
            w.enqueue_durable_raw(c.key, "w", "{\"warriorId\":\"w\"}", false);
        } else {
            w.enqueue(event(c.key, "w"));
        }
        // The single item ends in exactly one of the two counters, so a sum of 1 means that it is
        // settled.
        ASSERT_TRUE(wait_until([&] { return w.dead_lettered_total.load() + w.flushed_total.load() == 1; })) << c.key;
        EXPECT_EQ(w.dead_lettered_total.load(), c.dead ? 1u : 0u) << c.key;
        w.stop();
    }
}

TEST_F(WorkerFixture, OneWarriorOneAtATimeInOrder) {
    VeskSyncWorker w;
    set_retry_policy_for_test(w, 5, kSyncPoisonLimit, kSyncRamCap, kSyncDeadLetterCap);
    backend.push_fault({FaultMode::Status, 503, 0, 3});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    w.enqueue(event("first", "w"));
    w.enqueue(event("second", "w"));
    // Without an id or a name this event is refused, which is why three events are awaited below
    // and not four.
    w.enqueue(event("other", ""));  // by name below
    VeskSyncEvent named = event("named", "");
    named.warrior_name = "N";
    w.enqueue(std::move(named));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 3; }));
    const auto log = backend.request_log();
    // One index is the last request for first, retries included; the other is the earliest request
    // for second, with log.size() meaning not seen. If first is posted at 0 and 2, second may come
    // at 3 but not at 1.
    size_t last_first = 0, first_second = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].first == "first") last_first = i;
        if (log[i].first == "second" && first_second == log.size()) first_second = i;
    }
    EXPECT_LT(last_first, first_second) << "the follower waits until its head is accepted";
}

// An acknowledgement whose body is past what the reader keeps still says 200:
// the event is delivered once, and the warrior's next event follows it.
TEST_F(WorkerFixture, AnAnswerPastTheReadCapStillAcknowledges) {
    // Sized from the cap itself, so the answer stays too long for the reader even if the cap is
    // changed.
    const std::string big(kBackendPostCapBytes + 4464, 'x');
    backend.set_answer("/api/internal/player-state-sync", 200, big);
    // The closing brace lies behind the cap, so what is read is not complete JSON. The warriorId
    // at the front does get read, and still no settlement may come of it.
    backend.set_answer("/api/internal/outlaws/settle", 200, "{\"warriorId\":\"out\",\"pad\":\"" + big + "\"}");
    VeskSyncWorker w;
    set_retry_policy_for_test(w, 1, kSyncPoisonLimit, kSyncRamCap, kSyncDeadLetterCap);
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // Both events belong to one warrior, so next can go out only after big has been acknowledged.
    w.enqueue(event("big", "w"));
    w.enqueue(event("next", "w"));
    w.enqueue_outlaw_settle("s1", "out", "hunt", "", 10, "");
    ASSERT_TRUE(wait_until([&] { return w.flushed_total.load() == 3; }, 3000))
        << "flushed " << w.flushed_total.load() << ", posts " << backend.request_log().size();
    const auto got = backend.snapshot();
    EXPECT_EQ(got.at("/api/internal/player-state-sync big").posts, 1u) << "acknowledged at the first answer";
    EXPECT_EQ(got.at("/api/internal/player-state-sync next").posts, 1u);
    EXPECT_EQ(got.at("/api/internal/outlaws/settle s1").posts, 1u);
    EXPECT_EQ(w.dead_lettered_total.load(), 0u);
    EXPECT_TRUE(w.drain_outlaw_settles().empty()) << "an answer cut at the cap files no settlement";
    w.stop();
    EXPECT_NE(read_text(spool).find("ACK\t1\n"), std::string::npos);
}

// Stop lets the post in flight finish and applies its answer (its ACK line is
// written); an item still waiting is not posted, stays in the journal and goes
// out after the next start.
TEST_F(WorkerFixture, StopFinishesThePostInFlightAndKeepsTheRestForTheNextStart) {
    // The backend holds its 200 back for 300 ms, which leaves time to enqueue another event and
    // call stop() during the post.
    backend.push_fault({FaultMode::Stall, 200, 300, 1});
    {
        VeskSyncWorker w;
        ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
        w.enqueue(event("flying", "w1"));
        ASSERT_TRUE(wait_until([&] {
            // The backend's own threads change this counter, so it is read under the backend's
            // lock. At 1 the request has arrived and its answer is still held back.
            std::lock_guard<std::mutex> lk(backend.mu);
            return backend.durable_requests == 1;
        }));
        w.enqueue(event("waiting", "w2"));
        ASSERT_TRUE(wait_until([&] { return w.queue_depth.load() == 2; })) << "journaled behind the post in flight";
        // stop() returns after the stalled answer has been handled, so the counter can be read
        // right away without a wait.
        w.stop();
        EXPECT_EQ(w.flushed_total.load(), 1u);
    }
    auto got = backend.snapshot();
    EXPECT_EQ(got.count("/api/internal/player-state-sync flying"), 1u);
    EXPECT_EQ(got.count("/api/internal/player-state-sync waiting"), 0u) << "nothing new is posted once stop began";
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    // Reading the journal applies its ACK lines, so live holds just the records still to be
    // delivered.
    read_spool_journal(spool, live, next);
    ASSERT_EQ(live.size(), 1u) << "the post in flight was acknowledged in the journal";
    EXPECT_EQ(live.begin()->second.idempotency_key, "waiting");

    VeskSyncWorker again;
    ASSERT_TRUE(again.start(url, kSecretVeskSyncWorker, spool));
    ASSERT_TRUE(wait_until([&] { return again.flushed_total.load() == 1; }));
    again.stop();
    got = backend.snapshot();
    EXPECT_EQ(got.at("/api/internal/player-state-sync waiting").posts, 1u);
    EXPECT_EQ(got.at("/api/internal/player-state-sync flying").posts, 1u) << "not posted again";
}

TEST_F(WorkerFixture, CompactsAfter256Acknowledgements) {
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    EXPECT_EQ(w.compactions_total.load(), 1u) << "the start load compacts";
    // The events are spread over 50 warriors: k0, k50 and k100 all belong to w0 and follow each
    // other, while other warriors' events do not wait for them.
    for (int i = 0; i < 255; ++i) w.enqueue(event("k" + std::to_string(i), "w" + std::to_string(i % 50)));
    ASSERT_TRUE(wait_until([&] { return w.flushed_total.load() == 255; }, 30000));
    // Gives a compaction that wrongly follows the 255th acknowledgement time to show in the
    // counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(w.compactions_total.load(), 1u) << "255 acknowledgements do not compact";
    // The 256th acknowledgement brings on the second compaction; the first was the one at start.
    w.enqueue(event("k255", "w0"));
    ASSERT_TRUE(wait_until([&] { return w.compactions_total.load() == 2; }));
    w.stop();
    EXPECT_EQ(read_text(spool), "") << "every record was acknowledged; the compacted journal is empty";
}

TEST_F(WorkerFixture, RamCapKeepsOverflowOnDiskAndLoadsItBack) {
    VeskSyncWorker w;
    // Room for two items in memory against six events. While the first post stalls for 150 ms, the
    // others pile up beyond the cap.
    set_retry_policy_for_test(w, kSyncBackoffBase_ms, kSyncPoisonLimit, 2, kSyncDeadLetterCap);
    backend.push_fault({FaultMode::Stall, 200, 150, 1});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    for (int i = 0; i < 6; ++i) w.enqueue(event("k" + std::to_string(i), "w" + std::to_string(i % 3)));
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 6; }));
    const auto log = backend.request_log();
    for (int wi = 0; wi < 3; ++wi) {
        // A warrior's items arrive in journal order: k{wi} before k{wi+3}.
        size_t a = log.size(), b = log.size();
        // One index takes the first request for the earlier key, the other the last request for
        // the later key. All six were applied before this point, so both keys are in the log.
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].first == "k" + std::to_string(wi) && a == log.size()) a = i;
            if (log[i].first == "k" + std::to_string(wi + 3)) b = i;
        }
        EXPECT_LT(a, b) << "warrior " << wi;
    }
}

TEST_F(WorkerFixture, FailedJournalWritesHoldTicketsBack) {
    VeskSyncWorker w;
    // The backend refuses everything, so both records stay live in the journal and can be read at
    // the end.
    backend.push_fault({FaultMode::Status, 503, 0, -1});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // Set after start, so the two failures fall on the events and not on the journal work of the
    // start itself.
    w.inject_spool_write_failures_for_test(2);
    w.enqueue(event("a", "w"));
    w.enqueue(event("b", "w"));
    // The watermark reaches 2 once both events are on disk, so this waits out the failed writes
    // and their retries.
    ASSERT_TRUE(wait_until([&] { return w.durable_watermark.load() == 2; }));
    const auto acks = w.drain_acks();
    EXPECT_EQ(acks.persisted_tickets, (std::vector<uint64_t>{1, 2}));
    w.stop();
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(spool, live, next);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live.begin()->second.idempotency_key, "a") << "parked items are journaled in arrival order";
}

TEST_F(WorkerFixture, JournalAtTheLastSequenceNumberKeepsNewEventsInMemory) {
    std::string reason;
    ASSERT_TRUE(prepare_spool_dir(spool, reason)) << reason;
    // The first number is 2^63 - 1, the last sequence the journal takes. The second is 2^64 - 1,
    // where adding 1 to an unsigned 64-bit value gives 0. The first record is loaded and posted,
    // the second is ignored.
    test::write_text(spool, "SEQ\t9223372036854775807\told\tw0\t{\"warriorId\":\"w0\"}\n"
                            "SEQ\t18446744073709551615\tforged\tw1\t{\"warriorId\":\"w1\"}\n");
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    w.enqueue(event("new", "w2"));
    // The two are the old record from the journal and the new event, which gets no sequence number
    // and is sent all the same.
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 2; }));
    const auto got = backend.snapshot();
    EXPECT_EQ(got.count("/api/internal/player-state-sync old"), 1u);
    EXPECT_EQ(got.count("/api/internal/player-state-sync new"), 1u) << "delivered from memory";
    EXPECT_EQ(got.count("/api/internal/player-state-sync forged"), 0u);
    w.stop();
    const std::string journal = read_text(spool);
    // Neither the number after the last one nor a count that has wrapped to 0 may be written as a
    // record.
    EXPECT_EQ(journal.find("SEQ\t9223372036854775808"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("SEQ\t0\t"), std::string::npos) << journal;
}

TEST_F(WorkerFixture, DeadLetterRetrySaturationPausesIntake) {
    VeskSyncWorker w;
    // With a dead-letter cap of 1, a single dead letter that fails to be written is enough to
    // pause the intake.
    set_retry_policy_for_test(w, 1, kSyncPoisonLimit, kSyncRamCap, 1);
    backend.push_fault({FaultMode::Status, 400, 0, -1});
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // Journal fails twice: the item lives in RAM only, then its dead letter fails once.
    w.inject_spool_write_failures_for_test(1000);
    w.inject_deadletter_write_failures_for_test(1);
    EXPECT_EQ(w.enqueue(event("ram", "w")), 1u);
    ASSERT_TRUE(wait_until([&] { return w.dead_lettered_total.load() == 1; }));
    // The pause may come and go between two polls, so the test checks that it ends and not that it
    // was seen.
    EXPECT_TRUE(wait_until([&] { return !w.intake_paused.load(); })) << "the next dead-letter write clears the pause";
    const auto acks = w.drain_acks();
    // The dead letter settles the ticket as rejected; it was never journaled, so it is not
    // reported as persisted.
    EXPECT_EQ(acks.rejected_tickets, (std::vector<uint64_t>{1}));
    EXPECT_NE(read_text(spool_dead_letter_path(spool)).find("\"seq\":0,\"idempotencyKey\":\"ram\""), std::string::npos)
        << "the RAM-only item reaches the dead-letter file on the retry";
    // Lifts the remaining failures, so stop() works with a journal that can be written again.
    w.inject_spool_write_failures_for_test(0);
    w.stop();
}

TEST_F(WorkerFixture, BuildersJournalTheirEvents) {
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // Without a key of its own, the brand takes the warrior id as its idempotency key, and an
    // empty reason is filled in, as the body below shows.
    w.enqueue_outlaw_brand("", "W1", "", 40, 12.5f, -3.0f);
    // A refund needs a contract id. This one is dropped, while the next, with C1, goes out and
    // uses that id as its key.
    w.enqueue_merc_lifecycle(VeskSyncWorker::MercLifecycleKind::Refund, "E", "", "", "", "", false, false, "", "", "");
    w.enqueue_merc_lifecycle(VeskSyncWorker::MercLifecycleKind::Refund, "E", "C1", "", "", "", false, false, "", "",
                             "");
    // Three gaps are filled here: the outlaw's id O becomes the key, the island's owner OWN stands
    // in as the hunter, and the empty mode becomes magistrate_turnin.
    w.enqueue_outlaw_settle("", "O", "", "", 7, "OWN");
    w.enqueue_landmass_dungeon_unseal("u1", "", "", "OWN", "", 0);
    // A report without a target's name is dropped. The next one has a name and is sent to world
    // w1, as the question mark is taken out of the id before it goes into the path.
    w.enqueue_moderation_report("r1", "w?1", "", "rep", "", "", "", {});
    w.enqueue_moderation_report("r2", "w?1", "", "rep", "T1", "Tgt", "", {"a\"b", "c"});
    // The kind is passed as a number and written as a name: 30 becomes master_forge, just as trap
    // kind 7 becomes hinged_trapdoor below.
    w.enqueue_personal_island_fire("f1", "I1", 30, true, 55);
    w.enqueue_personal_island_fire("f2", "", 1, true, 55);  // no island: dropped
    // The last coordinate is large enough to be written with an exponent, 1.5e+06, which is still
    // a valid JSON number.
    w.enqueue_personal_island_trap_trigger("t1", "I1", "", 7, Vec3{1.5f, 0.0f, 1500000.0f});
    // Ten calls give seven posts: the refund without a contract, the report without a target and
    // the fire without an island are dropped.
    ASSERT_TRUE(wait_until([&] { return applied_count(backend) == 7; }));
    const auto got = backend.snapshot();
    EXPECT_EQ(got.at("/api/internal/outlaws/brand W1").body,
              R"({"warriorId":"W1","reason":"personal_island_attack","fineGold":40,"posX":12.5,"posZ":-3,"idempotencyKey":"W1"})");
    EXPECT_EQ(got.at("/api/internal/mercenaries/refund C1").body, R"({"employerWarriorId":"E","contractId":"C1"})");
    EXPECT_EQ(got.at("/api/internal/outlaws/settle O").body,
              R"({"outlawWarriorId":"O","hunterWarriorId":"OWN","collectionMode":"magistrate_turnin","destroyedGearValueGold":7,"islandOwnerWarriorId":"OWN","idempotencyKey":"O"})");
    EXPECT_EQ(got.at("/api/internal/landmasses/unseal-dungeon u1").body,
              R"({"idempotencyKey":"u1","ownerWarriorId":"OWN"})");
    EXPECT_EQ(got.at("/api/internal/worlds/w1/moderation/reports r2").body,
              R"({"idempotencyKey":"r2","reporterWarriorId":"","reporterName":"rep","targetWarriorId":"T1","targetName":"Tgt","reason":"chat_conduct","verifiedChatLog":["a\"b","c"]})");
    EXPECT_EQ(got.at("/api/internal/personal-islands/fire f1").body,
              R"({"islandId":"I1","buildingKind":"master_forge","onFire":true,"integrityPct":55})");
    EXPECT_EQ(got.at("/api/internal/personal-islands/traps/trigger t1").body,
              R"({"islandId":"I1","trapKind":"hinged_trapdoor","posX":1.5,"posY":0,"posZ":1.5e+06})");
    w.stop();
    // These records are ordered by a prefixed key in the warrior's place, so fires and traps of
    // island I1 share one queue, apart from any warrior's.
    EXPECT_NE(read_text(spool).find("\tisland:I1\t"), std::string::npos);
    EXPECT_NE(read_text(spool).find("\tmerc:E\t"), std::string::npos);
    EXPECT_NE(read_text(spool).find("\twarrior:OWN\t"), std::string::npos);
}

// Each builder's idempotency key and the key that orders it, as journaled;
// a builder missing what it needs journals nothing, and a dropped chat line
// takes no number.
TEST_F(WorkerFixture, BuilderKeysAndOrdering) {
    using Kind = VeskSyncWorker::MercLifecycleKind;
    VeskSyncWorker w;
    ASSERT_TRUE(w.start(url, kSecretVeskSyncWorker, spool));
    // A dismissal is keyed by S1 and ordered under its employer, so it keeps its place among the
    // records of merc:E1.
    w.enqueue_merc_lifecycle(Kind::Dismiss, "E1", "", "", "S1", "", false, false, "", "", "");
    // With no employer given, the outcome is ordered under its contract, merc-c:C9. The next call
    // names an employer and its own key, OK1, and uses both.
    w.enqueue_merc_lifecycle(Kind::Outcome, "", "C9", "", "", "", true, false, "", "", "");
    w.enqueue_merc_lifecycle(Kind::Outcome, "E2", "C8", "", "", "", false, true, "", "", "OK1");
    // Dropped for lack of a contract; otherwise its key would be the bare prefix, shared by every
    // such call.
    w.enqueue_merc_lifecycle(Kind::Delivered, "E3", "", "", "", "", false, false, "", "", "");
    w.enqueue_merc_lifecycle(Kind::Delivered, "E3", "C3", "", "", "", false, false, "", "", "");
    w.enqueue_siege_plunder("p1", "DG", "", "AW");
    // Neither a hunter nor an island owner is named and the value is 0; this settlement is not
    // journaled.
    w.enqueue_outlaw_settle("s1", "O2", "", "", 0, "");
    // The empty world id is replaced by world-1 in the key. A target's name without an id is
    // enough, whereas the next report has just the id and is dropped.
    w.enqueue_moderation_report("r3", "", "", "rep", "", "Tgt", "spam", {});
    w.enqueue_moderation_report("r4", "", "R", "rep", "T4", "", "", {});
    VeskSyncWorker::CrossChatEvent line;
    line.text = "one";
    w.enqueue_cross_chat_publish("w/1", "inst", line);
    line.text.clear();
    w.enqueue_cross_chat_publish("w/1", "inst", line);  // no text: dropped
    line.text = "two";
    w.enqueue_cross_chat_publish("w/1", "inst", line);

    const std::pair<std::string, std::string> want[] = {
        {"merc-dismiss:S1", "merc:E1"},   {"merc-outcome:C9", "merc-c:C9"}, {"merc-outcome:OK1", "merc:E2"},
        {"merc-delivered:C3", "merc:E3"}, {"siege-plunder:p1", "AW"},       {"mod-report:world-1:r3", "mod-report"},
    };
    // The tabs on both sides make this compare whole fields, so merc:E1 would not be found in a
    // longer key such as merc:E12.
    const auto journaled = [&](const std::string& key, const std::string& order) {
        return read_text(spool).find("\t" + key + "\t" + order + "\t") != std::string::npos;
    };
    // The spool thread may write the records in several batches, so the test waits for all of them
    // and for the last chat line.
    ASSERT_TRUE(wait_until([&] {
        for (const auto& [key, order] : want) {
            if (!journaled(key, order)) return false;
        }
        return read_text(spool).find("\"text\":\"two\"") != std::string::npos;
    }));
    w.stop();
    const std::string text = read_text(spool);
    EXPECT_NE(text.find(R"({"idempotencyKey":"p1","defenderGuildId":"DG","attackerWarriorId":"AW","gateBreached":true,"standardCaptured":true})"),
              std::string::npos);
    EXPECT_NE(text.find(R"({"contractId":"C9","delveCompleted":true,"bossWiped":false})"), std::string::npos);
    // The tab in the last entry matters: it finds a delivery key that ends right after the prefix,
    // while merc-delivered:C3 is allowed.
    for (const char* dropped : {"outlaw-settle:s1", "mod-report:world-1:r4", "merc-delivered:\t"}) {
        EXPECT_EQ(text.find(dropped), std::string::npos) << dropped;
    }
    // The two published lines carry consecutive numbers after the world id
    // (made of its letters and digits) and the instance: the dropped line
    // between them took none.
    const std::string prefix = "\tchat-relay:w1:inst-";
    // If the first search fails, its npos is passed on as it is. Adding 1 to npos would give 0 and
    // search from the start again.
    const size_t one = text.find(prefix), two = one == std::string::npos ? one : text.find(prefix, one + 1);
    ASSERT_NE(two, std::string::npos) << text;
    // stoull stops at the first character that is not a digit, here the tab behind the key, so it
    // reads just the line's number.
    const uint64_t n1 = std::stoull(text.substr(one + prefix.size())), n2 = std::stoull(text.substr(two + prefix.size()));
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_EQ(text.find(prefix, two + 1), std::string::npos) << "the line without text is not journaled";
    EXPECT_NE(text.find("-" + std::to_string(n1) + "\tchat-relay\t"), std::string::npos) << "ordered under chat-relay";
}

// ---- the durable queue, one spool-thread step at a time (no threads run) ----

struct QueueFixture : ::testing::Test {
    // The folder is declared before the worker, so it is still there while the worker is
    // destroyed.
    ScratchDir dir;
    VeskSyncWorker w;
    std::string spool;

    void SetUp() override {
        spool = dir.file("state/spool.jsonl");
        // start() is not called in these tests, so the folder and the path it would need are set
        // up here.
        std::string reason;
        ASSERT_TRUE(prepare_spool_dir(spool, reason)) << reason;
        w.spool_path = spool;
    }
    // An item with a finished body and no ticket: it can be journaled, but there is nothing to
    // report for it.
    static VeskSyncWorker::InboxItem raw(const std::string& key, const std::string& warrior) {
        VeskSyncWorker::InboxItem i;
        i.idempotency_key = key;
        i.warrior_key = warrior;
        i.payload = "{\"k\":\"" + key + "\"}";
        return i;
    }
    // An item that carries an event in place of a finished body, with a ticket, so the tests can
    // follow when it counts as persisted.
    static VeskSyncWorker::InboxItem ticketed(const std::string& key, const std::string& warrior, uint64_t ticket) {
        VeskSyncWorker::InboxItem i;
        i.event = event(key, warrior);
        i.ticket = ticket;
        return i;
    }
    // The batch is taken by value, which gives the worker's step a vector of its own to change.
    void drain(std::vector<VeskSyncWorker::InboxItem> batch) { w.drain_inbox_to_spool_and_pending(batch); }
    // The spool thread's dispatch of the named pending item.
    VeskSyncWorker::PendingItem dispatch(const std::string& key) {
        const auto it = std::find_if(w.pending.begin(), w.pending.end(),
                                     [&](const VeskSyncWorker::PendingItem& p) { return p.idempotency_key == key; });
        EXPECT_NE(it, w.pending.end()) << key;
        // EXPECT_NE does not leave the function, so a missing key has to return here before end()
        // is read and erased.
        if (it == w.pending.end()) return {};
        // Copied before the erase, which makes the iterator invalid.
        VeskSyncWorker::PendingItem p = *it;
        w.pending.erase(it);
        // These fields are what a post under way looks like to the queue. While they name warrior
        // A, new items of A are queued as followers and do not become pending.
        w.in_flight = true;
        w.in_flight_seq = p.seq;
        w.in_flight_warrior_key = p.warrior_key;
        return p;
    }
    void accept(const VeskSyncWorker::PendingItem& p) {
        VeskSyncWorker::HttpResult r;
        // Assigns the PendingItem part of the result alone; status and ok are set after it, as a
        // delivered post would have them.
        static_cast<VeskSyncWorker::PendingItem&>(r) = p;
        r.http_status = 200;
        r.ok = true;
        std::vector<VeskSyncWorker::HttpResult> results{r};
        w.handle_http_done(results);
    }
    std::vector<std::string> keys(const std::deque<VeskSyncWorker::PendingItem>& q) const {
        std::vector<std::string> out;
        for (const auto& p : q) out.push_back(p.idempotency_key);
        return out;
    }
    std::vector<uint64_t> seqs(const std::deque<VeskSyncWorker::PendingItem>& q) const {
        std::vector<uint64_t> out;
        for (const auto& p : q) out.push_back(p.seq);
        return out;
    }
};

// At the RAM cap a new warrior's first item takes the place of the newest
// follower of the warrior with the most; the evicted one stays in the journal,
// its warrior's older follower goes first, and the evicted one is loaded back
// once there is room, in front of the newer item of another warrior.
TEST_F(QueueFixture, EvictionPromotionAndRefillKeepEachWarriorsOrder) {
    // The cap of 2 is what the steps below run into; the item in flight does not count towards it.
    set_retry_policy_for_test(w, 1, kSyncPoisonLimit, 2, kSyncDeadLetterCap);
    drain({raw("a1", "A")});
    const VeskSyncWorker::PendingItem a1 = dispatch("a1");
    // With a1 in flight, both wait as followers and use up the cap. In the journal a1 to a3 have
    // the sequences 1 to 3.
    drain({raw("a2", "A"), raw("a3", "A")});
    ASSERT_EQ(w.follower_count, 2u);
    // A new warrior's head must get a place, otherwise one busy warrior could shut out the rest.
    // So a3 leaves memory, and b1 is journaled as 4.
    drain({raw("b1", "B")});
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(keys(w.followers["A"]), (std::vector<std::string>{"a2"}));
    EXPECT_EQ(w.follower_count, 1u);
    ASSERT_EQ(w.disk_overflow.count("A"), 1u);
    EXPECT_EQ(w.disk_overflow["A"], 3u) << "a3's journal sequence";
    EXPECT_TRUE(w.overflow_on_disk);

    // Accepting a1 frees warrior A. a2, with sequence 2, is promoted in front of b1 with 4; the
    // two fill the cap, so a3 stays on disk.
    accept(a1);
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"a2", "b1"})) << "the older follower before the evicted one";
    EXPECT_EQ(w.follower_count, 0u);
    const VeskSyncWorker::PendingItem a2 = dispatch("a2");
    // Now one place is free, and a3 is read back from the journal. Its sequence 3 puts it before
    // b1, although b1 was in memory first.
    accept(a2);
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"a3", "b1"})) << "loaded back, sorted by sequence";
    EXPECT_EQ(seqs(w.pending), (std::vector<uint64_t>{3, 4}));
    // Nothing of any warrior is left on disk alone, so both traces of the overflow have to be
    // cleared.
    EXPECT_FALSE(w.overflow_on_disk);
    EXPECT_TRUE(w.disk_overflow.empty());
}

// A warrior whose item waits unjournaled keeps its next item behind it, even
// once the journal writes again; the retry waits 50 ms, then journals both in
// the order they came, under new numbers, and their tickets are persisted.
TEST_F(QueueFixture, ParkedItemsKeepTheirWarriorsOrderAndAreJournaledInArrivalOrder) {
    // One failure hits the write of w1. The journal works again for the next batch, so w2 is held
    // back by the order and not by the disk.
    w.inject_spool_write_failures_for_test(1);
    drain({ticketed("w1", "W", 1)});
    drain({ticketed("w2", "W", 2), ticketed("x1", "X", 3)});
    ASSERT_EQ(w.unspooled.size(), 2u);
    EXPECT_EQ(w.unspooled[1].idempotency_key, "w2") << "parked behind w1 without a try";
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"x1"}));
    // w1 used up no number when its write failed, so x1 gets the first one.
    EXPECT_EQ(w.pending[0].seq, 1u);
    // x1 with ticket 3 is on disk, but the watermark promises every ticket below it too, so it
    // cannot move past 0.
    EXPECT_EQ(w.durable_watermark.load(), 0u) << "ticket 1 is owed";

    w.retry_unspooled_items();
    EXPECT_EQ(w.unspooled.size(), 2u) << "not before 50 ms";
    // Moves the time of the next try into the past, so the test need not sleep.
    w.next_unspooled_retry_ns = 0;
    w.retry_unspooled_items();
    EXPECT_TRUE(w.unspooled.empty());
    EXPECT_TRUE(w.unspooled_warriors.empty());
    // w1 becomes the head with sequence 2 and w2 its follower with 3, so the order survives
    // although x1 was journaled before them.
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"x1", "w1"}));
    EXPECT_EQ(w.pending[1].seq, 2u);
    EXPECT_EQ(keys(w.followers["W"]), (std::vector<std::string>{"w2"}));
    EXPECT_EQ(w.followers["W"][0].seq, 3u);
    EXPECT_EQ(w.durable_watermark.load(), 3u);
    // The list keeps the order of the writes, not of the tickets: 3 was journaled at once, 1 and 2
    // with the retry.
    EXPECT_EQ(w.drain_persisted_tickets(), (std::vector<uint64_t>{3, 1, 2}));
}

// Two failed journal writes leave an event in RAM only, in front of every
// journaled item, with its ticket unreported and the watermark below it; the
// next write that works journals it where it stands and reports it.
TEST_F(QueueFixture, AnItemHeldInRamOnlyGoesFirstAndIsJournaledLater) {
    // One failure is for the first write and one for the retry; after the second the event goes
    // into the queue without a journal line.
    w.inject_spool_write_failures_for_test(2);
    drain({ticketed("r1", "R", 1)});
    w.next_unspooled_retry_ns = 0;
    w.retry_unspooled_items();
    ASSERT_EQ(keys(w.pending), (std::vector<std::string>{"r1"}));
    // Sequence 0 marks an item with no journal line. It keeps its ticket, because that is still to
    // be reported.
    EXPECT_EQ(w.pending[0].seq, 0u);
    EXPECT_EQ(w.pending[0].ticket, 1u);
    EXPECT_TRUE(w.rejournal_needed);
    drain({ticketed("s1", "S", 2)});
    EXPECT_EQ(seqs(w.pending), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(w.durable_watermark.load(), 0u) << "ticket 1 holds the watermark back";
    EXPECT_EQ(w.drain_persisted_tickets(), (std::vector<uint64_t>{2}));

    // An item with sequence 0 and no ticket or warrior key, to see where a second one lands among
    // the others.
    VeskSyncWorker::PendingItem later;
    later.idempotency_key = "r2";
    w.insert_pending_sorted(later);
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"r1", "r2", "s1"}))
        << "RAM-only items sort before the journaled ones, in arrival order";

    w.next_unspooled_retry_ns = 0;
    // Writes r1 and r2 under the sequences 2 and 3 but leaves them in front of s1 with 1. Sorting
    // again would send the younger s1 ahead of the older r1.
    w.rejournal_fallback_ram_items();
    EXPECT_FALSE(w.rejournal_needed);
    EXPECT_EQ(seqs(w.pending), (std::vector<uint64_t>{2, 3, 1})) << "journaled where they stand";
    // The ticket is cleared once it has been reported, so it cannot be reported twice.
    EXPECT_EQ(w.pending[0].ticket, 0u);
    // Ticket 1 no longer holds it back, so the watermark jumps over 1 to 2, which s1 had reached
    // before.
    EXPECT_EQ(w.durable_watermark.load(), 2u);
    EXPECT_EQ(w.drain_persisted_tickets(), (std::vector<uint64_t>{1}));
}

// Items without a warrior key never wait behind each other.
TEST_F(QueueFixture, ItemsWithoutAWarriorKeyAreAllHeads) {
    // An empty key is not a warrior that the two share. If it were, n2 would wait for n1 just as
    // k2 waits for k1.
    drain({raw("n1", ""), raw("n2", ""), raw("k1", "K"), raw("k2", "K")});
    EXPECT_EQ(keys(w.pending), (std::vector<std::string>{"n1", "n2", "k1"}));
    EXPECT_EQ(keys(w.followers["K"]), (std::vector<std::string>{"k2"}));
}

}  // namespace
}  // namespace tw
