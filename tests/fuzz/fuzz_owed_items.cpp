// libFuzzer target: the readers of the items the hub owes its warriors, as a
// restart meets them. The input is taken as
//  - the kept owed-items file (carry lines, then the owed text), split into
//    its carried durable items and its text;
//  - the owed text the hub restores as offline deliveries;
//  - a journal (written to a scratch file) that may hold an OWED line, read
//    with its kept owed content;
//  - the content of an OWED journal line, escaped and read back.
// Every reader must give back what its writer would write again: the split
// file re-formats to a file that splits the same, the restored debt exports
// to a text that restores to the same debt, and the escaping reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_scratch.h"
#include "server/hub/travel/region_manager.h"
#include "server/sync/spool_journal.h"

namespace {

// Says which rule broke (a replayed seed fails with a reason), then stops the
// way the fuzzer counts as a crash.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "[fuzz] owed items: %s\n", what);
    __builtin_trap();
}

// The hub is costly to make (its region is built), so one serves every input;
// restoring touches only its offline deliveries, emptied before each use.
tw::RegionManager& hub() {
    static tw::RegionManager* h = new tw::RegionManager(0);
    return *h;
}

bool same_records(const std::vector<tw::SpoolFileRec>& a, const std::vector<tw::SpoolFileRec>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].idempotency_key != b[i].idempotency_key || a[i].warrior_key != b[i].warrior_key ||
            a[i].payload != b[i].payload) {
            return false;
        }
    }
    return true;
}

void kept_file(std::string_view input, std::string& text) {
    std::vector<tw::SpoolFileRec> carried;
    tw::split_owed_items_file(input, text, carried);
    for (const tw::SpoolFileRec& r : carried) {
        if (r.payload.size() < 2 || r.payload.front() != '{' || r.payload.back() != '}') fail("carried payload not an object");
        if (r.idempotency_key.find_first_of("\t\n") != std::string::npos) fail("carried key holds a separator");
        if (r.warrior_key.find_first_of("\t\n") != std::string::npos) fail("carried warrior key holds a separator");
    }
    std::string text_again;
    std::vector<tw::SpoolFileRec> carried_again;
    tw::split_owed_items_file(tw::format_owed_items_file(text, carried), text_again, carried_again);
    if (text_again != text || !same_records(carried_again, carried)) fail("kept file does not split the same again");
}

void restored_debt(std::string_view text) {
    tw::RegionManager& h = hub();
    h.offline_warrior_intake.clear();
    const size_t queued = h.restore_owed_items(text);
    const std::string exported = h.export_owed_items();
    size_t lines = 0;
    for (const char c : exported) lines += c == '\n' ? 1 : 0;
    if (lines != queued) fail("exported debt is not what was queued");
    h.offline_warrior_intake.clear();
    if (h.restore_owed_items(exported) != queued) fail("exported debt does not restore whole");
    if (h.export_owed_items() != exported) fail("restored debt exports differently");
}

void journal_owed_line(const uint8_t* data, size_t size) {
    static const std::string path = tw::fuzz::make_scratch_path("owed");
    tw::fuzz::write_scratch(path, data, size);
    std::map<uint64_t, tw::SpoolFileRec> live;
    uint64_t next = 1;
    tw::SpoolKeptOwed owed;
    tw::read_spool_journal(path, live, next, &owed);
    if (owed.content.size() > tw::kSpoolOwedMaxBytes) fail("kept content past its cap");
    if (!owed.kept && !owed.content.empty()) fail("content without a kept line");

    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    std::string content;
    if (tw::parse_owed_journal_line(tw::format_owed_journal_line(raw), content) != (size <= tw::kSpoolOwedMaxBytes)) {
        fail("an OWED line within the cap does not read");
    }
    if (size <= tw::kSpoolOwedMaxBytes && content != raw) fail("an OWED line reads back other content");
    // A line without a bare line feed or carriage return (which the writer
    // escapes) reads to the content that writes it again.
    if (tw::parse_owed_journal_line(raw, content) && raw.find_first_of("\n\r") == std::string_view::npos &&
        tw::format_owed_journal_line(content) != raw) {
        fail("an OWED line does not write back the same");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string text;
    kept_file(input, text);
    restored_debt(text);
    restored_debt(input);
    journal_owed_line(data, size);
    return 0;
}
