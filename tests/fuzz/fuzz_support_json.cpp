// Fuzz target: the support desk's readers of the backend's replies: the list
// of the player's reports and one report's detail with its timeline; both
// keep to their caps.
// fuzz-links: tw_client_windows
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/windows/support_desk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    std::vector<tw::support::SupportSubmissionRow> rows;
    (void)tw::support::parse_support_list_response(json, rows);
    tw::support::SupportSubmissionDetail detail;
    (void)tw::support::parse_support_detail_response(json, detail);
    if (rows.size() > tw::support::kSupportMaxRows || detail.timeline.size() > tw::support::kSupportMaxTimeline)
        __builtin_trap();
    for (const tw::support::SupportSubmissionRow& r : rows) (void)tw::support::friendly_status_label(r.status);
    return 0;
}
