/*
 * Checks that input requests raised between messages end up in the held controls or go out as
 * messages of their own, and that none is acted on twice. Two tests call move_requests_into_input
 * directly. Those involving the hotbar click, the emote or the equip action run the whole hand-off
 * on a RequestsApp, because it also touches the session and the emote wheel. The shanty test
 * bypasses both and calls send_shanty_action on a bare session whose external_send records the
 * bytes.
 */
#include "client/world/world_requests.h"

#include "client/session/input_ticks.h"
#include "client/session/session.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

// The pieces of the application the frame's hand-off reaches.
struct RequestsApp {
    PendingInputRequests requests;
    HotbarSelectRequest hotbar_select_request;
    HeldControls held;
    ClientSession session;
    bool rattle_mode = false;
};

// The tw:: qualifier picks the five-argument function declared directly in tw rather than this
// overload. It is given the app's own members, so a test can read back from `a` what the call
// cleared.
void hand_off_pending_requests(RequestsApp& a) {
    tw::hand_off_pending_requests(a.requests, a.hotbar_select_request, a.held, a.session, a.rattle_mode);
}

// The chords' requests land in the held controls that the next message
// consumes, the d-pad's up press as the C/K flag; the requests are then clear.
TEST(WorldRequests, ChordRequestsBecomeTheNextMessagesOneShots) {
    struct Case {
        const char* name;
        void (*raise)(PendingInputRequests&);
        // Pointer to the one field that must receive the request; the loop compares it with each
        // entry of `all`.
        uint8_t HeldControls::*held;
        uint8_t want;
    };
    const Case cases[] = {
        {"rune", [](PendingInputRequests& r) { r.rune = 5; }, &HeldControls::rune_stroke, 5},
        {"special", [](PendingInputRequests& r) { r.special = 6; }, &HeldControls::weapon_special, 6},
        {"helm anchor", [](PendingInputRequests& r) { r.helm_anchor = true; }, &HeldControls::anchor_toggle, 1},
        {"sheathe", [](PendingInputRequests& r) { r.sheathe = true; }, &HeldControls::sheathe_toggle, 1},
        {"summon", [](PendingInputRequests& r) { r.summon_mount = true; }, &HeldControls::summon_mount, 1},
        {"grapple", [](PendingInputRequests& r) { r.grapple = true; }, &HeldControls::grapple, 1},
        {"sack-hearth", [](PendingInputRequests& r) { r.sack_hearth = true; }, &HeldControls::hearth, 1},
        {"d-pad up", [](PendingInputRequests& r) { r.dpad_up = true; }, &HeldControls::war_cry, 1},
        {"hotbar use", [](PendingInputRequests& r) { r.hotbar_use = true; }, &HeldControls::hotbar_use, 1},
        {"callout", [](PendingInputRequests& r) { r.callout = 3; }, &HeldControls::callout, 3},
    };
    // The ten fields the ten cases target. A new one-shot belongs in both lists, otherwise a stray
    // write to it goes unnoticed.
    uint8_t HeldControls::*const all[] = {&HeldControls::rune_stroke,   &HeldControls::weapon_special,
                                          &HeldControls::anchor_toggle, &HeldControls::sheathe_toggle,
                                          &HeldControls::summon_mount,  &HeldControls::grapple,
                                          &HeldControls::hearth,        &HeldControls::war_cry,
                                          &HeldControls::hotbar_use,    &HeldControls::callout};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingInputRequests r;
        HeldControls h;
        c.raise(r);
        move_requests_into_input(r, h);
        // For "rune", rune_stroke must be 5 and the other nine 0, so a request landing in a second
        // field fails too.
        for (uint8_t HeldControls::*f : all) EXPECT_EQ(h.*f, f == c.held ? c.want : 0);
        // Holds for the "hotbar use" case as well, since it raises the use without choosing a
        // slot.
        EXPECT_EQ(h.hotbar_slot, kNoHotbarSlot);
        // Nothing is left to raise it again.
        HeldControls again;
        // `r` is reused as the first call left it while the target is fresh, so a nonzero field
        // here means a request was not cleared.
        move_requests_into_input(r, again);
        for (uint8_t HeldControls::*f : all) EXPECT_EQ(again.*f, 0);
    }
}

TEST(WorldRequests, AHotbarUseCarriesItsSlotOnlyWhenInRange) {
    // Both ends of the valid range, 0 and 8, and the first value outside each.
    for (int slot : {-1, 0, 8, 9}) {
        PendingInputRequests r;
        HeldControls h;
        r.hotbar_use = true;
        r.hotbar_slot = slot;
        move_requests_into_input(r, h);
        EXPECT_EQ(h.hotbar_use, 1);
        // Slot 8 is carried as 8, while 9 becomes kNoHotbarSlot; the use itself is still raised.
        EXPECT_EQ(h.hotbar_slot, slot >= 0 && slot <= 8 ? slot : kNoHotbarSlot) << slot;
    }
}

TEST(WorldRequests, AClickedActionBarSlotIsTakenUpOnce) {
    RequestsApp a;
    a.requests = PendingInputRequests{};
    a.held = HeldControls{};
    a.hotbar_select_request = {4, true};
    hand_off_pending_requests(a);
    EXPECT_EQ(a.held.hotbar_use, 1);
    EXPECT_EQ(a.held.hotbar_slot, 4);
    EXPECT_FALSE(a.hotbar_select_request.pending);
    // Without this reset the 1 from the first hand-off would still be in hotbar_use and hide
    // whether the second raised it.
    a.held = HeldControls{};
    hand_off_pending_requests(a);
    EXPECT_EQ(a.held.hotbar_use, 0) << "taken up once";
    a.held = HeldControls{};
}

TEST(WorldRequests, EmoteAndEquipGoOutAsTheirOwnMessagesAndAreCleared) {
    RequestsApp a;
    a.requests = PendingInputRequests{};
    a.requests.rattle_emote = 4;
    a.requests.equip_kind = kEquipActionNextElement;
    a.requests.equip_element = 2;
    // An ordinary one-shot raised alongside the emote and the equip action must still reach the
    // held controls in the same hand-off.
    a.requests.sheathe = true;
    a.rattle_mode = true;
    a.held = HeldControls{};
    hand_off_pending_requests(a);  // no server peer: nothing is sent
    EXPECT_FALSE(a.rattle_mode);   // the emote wheel closes all the same
    EXPECT_EQ(a.requests.rattle_emote, 0);
    EXPECT_EQ(a.requests.equip_kind, 0);
    EXPECT_EQ(a.held.sheathe_toggle, 1);
    EXPECT_FALSE(send_rattle_emote(a.session, a.rattle_mode, RattleEmoteKind::None));
    a.held = HeldControls{};
}

// J's request goes out once welcomed, as one reliable message naming no
// instrument and cycle 1; before the welcome nothing is encoded for sending,
// and without a connection the message is dropped.
TEST(WorldRequests, TheShantyKeySendsOnlyWhenWelcomedAndConnected) {
    struct Case {
        const char* name;
        bool welcomed, connected;
        bool sent;
    };
    const Case cases[] = {
        {"not welcomed", false, true, false},
        {"welcomed, not connected", true, false, false},
        {"welcomed and connected", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientSession s;
        // `out` and `reliable` grow together, one entry per send, so reliable[0] describes out[0].
        std::vector<std::vector<uint8_t>> out;
        std::vector<bool> reliable;
        s.external_send = [&](const std::vector<uint8_t>& b, bool r) {
            out.push_back(b);
            reliable.push_back(r);
            return true;
        };
        s.welcomed = c.welcomed;
        s.connected = c.connected;
        EXPECT_EQ(send_shanty_action(s), c.sent);
        // An assertion rather than an expectation, because out[0] is read below.
        ASSERT_EQ(out.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_TRUE(reliable[0]);
        ShantyActionMsg m;
        // A value the message must not carry, so the 1 checked below can only have come from the
        // decoded bytes.
        m.cycle = 9;
        ASSERT_TRUE(deserialize_shanty_action(out[0].data(), out[0].size(), m));
        EXPECT_EQ(m.instrument, ShantyInstrument::None);
        EXPECT_EQ(m.cycle, 1);
    }
}

}  // namespace
}  // namespace tw
