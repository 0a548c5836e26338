// The sea registrar's window read back from its draw lists: the charted
// deeds on the map, the inspector's price and purchase rules, and the
// actions a click sends.
#include "client/windows/sea_registrar_window.h"

#include "client/hud/support/hud_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tw::registrar {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

// Builds one entry of the server's list of deeded parcels. The name copy stops one byte short of
// the field, so a longer name is cut and the last byte keeps the struct's own initial value.
SeaRegistrarOccupiedParcelNet deed(int16_t q, int16_t r, uint8_t flags, bool guild, const char* name) {
    SeaRegistrarOccupiedParcelNet p;
    p.q = q;
    p.r = r;
    p.parcel_flags = flags;
    p.guild_owned = guild;
    p.stage = 2;
    std::strncpy(p.landmassName, name, sizeof p.landmassName - 1);
    return p;
}

// Runs the window against a server state the test fills in and collects what it sends. Nothing
// clears sent between clicks, so a test that counts messages twice must empty it itself.
struct RegistrarRun {
    HudHarness h;
    SeaRegistrarModalState st;
    SeaRegistrarUiState server;
    std::vector<SeaRegistrarActionMsg> sent;
    unsigned wallet = 0;

    RegistrarRun() { st.open = true; }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        // The button state has to be set before the new frame, because Dear ImGui works out
        // presses and releases there. It is put back afterwards so that a later frame starts with
        // the button up.
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        render_sea_registrar_modal(st, server, h.width(), h.height(), wallet,
                                   [this](const SeaRegistrarActionMsg& m) { sent.push_back(m); }, {});
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Takes the label's place from a record drawn earlier, so the layout must not have moved
    // since. The three frames hover, press and release. A missing label ends only this helper, not
    // the test that called it.
    void click(const DrawRecord& d, const std::string& label) {
        const hud::test::DrawnText* t = d.text_containing(label);
        ASSERT_NE(t, nullptr) << label << "\n" << d.all_texts();
        const ImVec2 at(t->pos.x + 6, t->pos.y + 6);
        frame(at);
        frame(at, true);
        frame(at);
    }
};

TEST(SeaRegistrarRules, FillsZoomAndPurchase) {
    const SeaRegistrarOccupiedParcelNet own = deed(2, 1, kParcelOwnedByViewer, false, "Home");
    const SeaRegistrarOccupiedParcelNet guild = deed(2, 2, 0, true, "");
    // The colours here are fractions of the bytes that the window test looks for: 0.58 * 255
    // rounds to 148 for an own deed, and a guild deed's blue 0.22 * 255 rounds to 56.
    const HexRgba a = hex_fill(SeaZone::DeedableArchipelago, &own, false, false);
    EXPECT_FLOAT_EQ(a.r, 0.58f);
    EXPECT_FLOAT_EQ(hex_fill(SeaZone::DeedableArchipelago, &guild, false, false).b, 0.22f);
    EXPECT_FLOAT_EQ(hex_fill(SeaZone::ShippingLane, &guild, false, false).r, 0.06f) << "deeds colour zone 3 only";
    const HexRgba sel = hex_fill(SeaZone::HubSanctuary, nullptr, true, true);
    EXPECT_FLOAT_EQ(sel.r, 0.26f);
    EXPECT_FLOAT_EQ(sel.a, 1.0f) << "the selection wins over the hover";
    EXPECT_FLOAT_EQ(hex_fill(SeaZone::HubSanctuary, nullptr, false, true).a, 0.98f);
    EXPECT_EQ(zoom_after_wheel(17.5f, 100.0f), kMaxHexPx);
    EXPECT_EQ(zoom_after_wheel(17.5f, -100.0f), kMinHexPx);
    // A wheel movement this small must leave the size exactly as it was, while a whole notch adds
    // 1.8. The two calls before it run far past the limits and must stop at them.
    EXPECT_EQ(zoom_after_wheel(17.5f, 0.005f), 17.5f);
    EXPECT_FLOAT_EQ(zoom_after_wheel(17.5f, 1.0f), 19.3f);
    // Only (2, 1) touches (1, 1); (2, 2) is two steps away and does not count.
    EXPECT_EQ(adjacent_settled({1, 1}, {own, guild}), 1);
    EXPECT_FALSE(purchase_enabled(5300, 5299, false, false));
    EXPECT_TRUE(purchase_enabled(5300, 5300, false, false));
    // The third argument blocks a purchase that the gold would cover, and the fourth lifts that
    // block again.
    EXPECT_FALSE(purchase_enabled(5300, 9000, true, false));
    EXPECT_TRUE(purchase_enabled(5300, 9000, true, true)) << "a second isle for the guild";
}

TEST(SeaRegistrarWindow, ShowsTheChartedIslesAndSellsAFreeParcel) {
    RegistrarRun r;
    r.server.wallet_gold = 5299;
    r.server.occupied = {deed(2, 1, kParcelOwnedByViewer | kParcelLighthouse, false, "Skullhaven Cay"),
                        deed(-2, -1, 0, true, "Raven Keep")};
    DrawRecord d = r.frame();
    d = r.frame();
    // The test has selected nothing yet: a fresh modal state starts on parcel (1, 1), which is
    // ring 2 and so costs 5300.
    EXPECT_NE(d.text_containing("PARCEL (+1, +1)  -  RING 2"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Deed Price: 5300 Gold (Ring 2)"), nullptr);
    EXPECT_NE(d.text_containing("Adjacent Settled Hexes: 1 / 6"), nullptr);
    // The wallet argument is still 0, so the shortfall comes from the server's figure: 5300 - 5299
    // = 1.
    EXPECT_NE(d.text_containing("Requires 1 more Gold in wallet."), nullptr);
    EXPECT_NE(d.shape(Rgba{148, 28, 38, 242}), nullptr) << "the player's own deed on the map";
    EXPECT_NE(d.shape(Rgba{71, 36, 56, 245}), nullptr) << "a guild deed";
    r.click(d, "Purchase Island Deed");
    EXPECT_TRUE(r.sent.empty()) << "disabled without the gold";
    // The server's figure stays at 5299; the caller's 5300 alone is enough to enable the button.
    r.wallet = 5300;
    d = r.frame();
    r.click(d, "Purchase Island Deed");
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, static_cast<uint8_t>(SeaRegistrarAction::ClaimDeed));
    EXPECT_EQ(r.sent[0].q, 1);
    EXPECT_EQ(r.sent[0].r, 1);
    EXPECT_EQ(r.sent[0].island_name, "Skullhaven Cay");
    // The own deed in the inspector; a reserved parcel says why it cannot be bought.
    r.st.selected_q = 2;
    d = r.frame();
    EXPECT_NE(d.text_containing("CLAIMED: Skullhaven Cay"), nullptr) << d.all_texts();
    r.st.selected_q = 0;
    r.st.selected_r = 5;
    d = r.frame();
    EXPECT_NE(d.text_containing("Zone: OPEN SHIPPING LANE"), nullptr);
    EXPECT_NE(d.text_containing("Reserved maritime water/land"), nullptr);
    // The claim sent earlier is still in the list and would spoil the count.
    r.sent.clear();
    r.click(d, "Refresh");
    ASSERT_EQ(r.sent.size(), 1u);
    // Refresh has no message kind of its own to fill in: a default message is the request.
    EXPECT_EQ(r.sent[0], SeaRegistrarActionMsg{});
}

// An archived deed unpacks only onto a free parcel of the deedable
// archipelago: a deeded parcel, a shipping lane, the hub, a great isle and
// the continent reserve keep the button disabled; the free parcel's click
// sends the deed's id and guild flag with the selection.
TEST(SeaRegistrarWindow, UnpacksAnArchivedDeedOnlyOntoAFreeDeedableParcel) {
    struct Case {
        const char* name;
        int32_t q, r;
        bool sends;
    };
    // One sample for each reason to refuse. The hub parcel (1, 0) is on ring 1, the lane (0, 5) on
    // ring 5 and (11, -3) on ring 11.
    for (const Case& c : std::initializer_list<Case>{{"free deedable parcel", 1, 1, true},
                                                     {"deeded parcel", 2, 1, false},
                                                     {"shipping lane", 0, 5, false},
                                                     {"hub sanctuary", 1, 0, false},
                                                     {"great isle", 3, -3, false},
                                                     {"continent reserve", 11, -3, false}}) {
        // A fresh run for each case keeps messages and mouse state of the last one out of the
        // count.
        RegistrarRun r;
        r.server.occupied = {deed(2, 1, 0, false, "Raven Keep")};
        // Stage and former place are left at their defaults, which is why the row reads Stage 1
        // and +0,+0.
        SeaRegistrarArchivedDeedNet archived;
        archived.id = "deed-7";
        archived.name = "Old Cay";
        archived.guild_owned = true;
        r.server.archived_deeds = {archived};
        r.st.selected_q = c.q;
        r.st.selected_r = c.r;
        DrawRecord d = r.frame();
        d = r.frame();
        EXPECT_NE(d.text_containing("Old Cay (Stage 1, Former +0,+0)"), nullptr) << c.name << "\n" << d.all_texts();
        // The button is drawn in the refused cases too, so the click finds its label and only the
        // sending differs.
        r.click(d, "Unpack onto");
        // This has to stop the test on a mismatch, because the lines below read the first message.
        ASSERT_EQ(r.sent.size(), c.sends ? 1u : 0u) << c.name;
        if (!c.sends) continue;
        EXPECT_EQ(r.sent[0].action, static_cast<uint8_t>(SeaRegistrarAction::UnpackDeed));
        EXPECT_EQ(r.sent[0].q, c.q);
        EXPECT_EQ(r.sent[0].r, c.r);
        EXPECT_TRUE(r.sent[0].guild_deed);
        EXPECT_EQ(r.sent[0].archived_deed_id, "deed-7");
    }
}

}  // namespace
}  // namespace tw::registrar
