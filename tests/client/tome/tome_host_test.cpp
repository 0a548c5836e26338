// The tome host's own rules: the lobby's connection line and the armory
// stands as the inventory tab shows them.
#include "client/tome/tome_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

namespace tw {
namespace {

// The lobby's line says why the last attempt or connection failed.
TEST(ClientLobbyStatus, TheLineNamesTheLastFailure) {
    struct Case {
        bool connected, wanted;
        const char* failure;
        const char* line;
    };
    for (const Case& c : std::initializer_list<Case>{
             {true, true, "", "Connected"},
             {false, true, "", "Connecting..."},
             {false, true, "no answer after 3.5 s", "Connecting... (last attempt: no answer after 3.5 s)"},
             {false, false, "", "Not connected"},
             {false, false, "could not resolve host", "Not connected: could not resolve host"},
         }) {
        ClientSession s;
        s.connected = c.connected;
        s.connection_wanted = c.wanted;
        s.last_failure = c.failure;
        EXPECT_EQ(lobby_status_line(s), c.line);
    }
}

// A stand that names nothing shows its kept name; a named stand its own.
TEST(ClientTomeStands, AnUnnamedStandShowsItsKeptName) {
    std::array<SavedBuildConfig, kArmoryStandCount> stands{};
    std::snprintf(stands[0].standName, kStandNameCapacity, "%s", "Renamed");
    SavedBuildNames names;
    std::snprintf(names.slots[0].data(), kStandNameCapacity, "%s", "First");
    std::snprintf(names.slots[1].data(), kStandNameCapacity, "%s", "Kept");
    const std::array<SavedBuildConfig, kArmoryStandCount> shown = stands_with_kept_names(stands, names);
    EXPECT_STREQ(shown[0].standName, "Renamed");
    EXPECT_STREQ(shown[1].standName, "Kept");
    EXPECT_STREQ(shown[2].standName, "");
}

}  // namespace
}  // namespace tw
