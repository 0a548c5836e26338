// libFuzzer target: the spool journal reader and the dead-letter line reader.
// The input is written as a journal file (the reader works on files) and read
// back; each of its lines is also read as a dead-letter line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_scratch.h"
#include "server/sync/spool_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = tw::fuzz::make_scratch_path("journal");
    tw::fuzz::write_scratch(path, data, size);

    std::map<uint64_t, tw::SpoolFileRec> live;
    uint64_t next = 1;
    tw::read_spool_journal(path, live, next);
    // Sequence numbers stay below the limit, so the counter never wraps.
    if (next > tw::kSpoolSeqLimit || next == 0) __builtin_trap();
    for (const auto& [seq, rec] : live) {
        if (seq >= next || rec.payload.size() < 2 || rec.payload.front() != '{') __builtin_trap();
    }
    if (!tw::truncate_torn_tail(path)) __builtin_trap();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string key, payload;
        if (tw::parse_dead_letter_line(text.substr(at, end - at), key, payload)) {
            if (key.find_first_of("\t\n\r") != std::string::npos) __builtin_trap();
        }
        at = end + 1;
    }
    return 0;
}
