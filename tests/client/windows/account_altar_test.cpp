// The account altar read back from its draw lists, with clicks: the bind
// button's ticket rules, the keypad, the ritual code and its confirmation.
#include "client/windows/account_altar.h"

#include "client/hud/support/hud_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace tw::altar {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// One altar with all the state its fields point at. `f` holds the addresses of this object's own
// members, so a copied or moved AltarRun would still draw and edit the first one; create it in
// place and keep it there.
struct AltarRun {
    HudHarness h;
    char name[20] = "Argonaut";
    bool bound = false;
    char ticket[1024] = {};
    AccountPairingPad pad;
    VrAltarPairingState ritual;
    AltarFields f;
    AltarOutcome last;
    AltarRun() {
        // The code is written before the first frame, so the altar already holds six digits when
        // it is first drawn.
        write_ritual_code(ritual, kDefaultRitualCode);
        f.player_name = name;
        f.name_bytes = sizeof name;
        f.account_bound = &bound;
        f.auth_ticket = ticket;
        f.ticket_bytes = sizeof ticket;
        f.pad = &pad;
        f.ritual = &ritual;
        f.player_id = 77;
    }
    // Draws one frame and returns what was drawn. ImGui takes in the button state as a frame
    // begins, so MouseDown is set before new_frame and released after the frame. The default mouse
    // position lies outside the window and hovers nothing.
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const AltarOutcome o = draw_account_altar(f, h.width(), h.height());
        // Quiet frames leave `last` alone. An action reported on one frame of a click therefore
        // survives the frames after it.
        if (o.save || o.hello || o.close) last = o;
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Clicks the button labelled `label` (the last text equal to it).
    AltarOutcome click(const char* label) {
        // ImGui lays out some content from the sizes of the frame before, so the first frame only
        // settles the layout and the label is located in the second.
        frame();
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = d.last_text(label);
        EXPECT_NE(t, nullptr) << label << "\n" << d.all_texts();
        // Cleared once the label has been looked up, so a click that sets nothing off returns an
        // empty outcome and not that of an earlier click.
        last = AltarOutcome{};
        // An ASSERT would need a void function. The EXPECT above records the failure, and this
        // return keeps the missing text from being dereferenced.
        if (t == nullptr) return last;
        const ImVec2 at(t->pos.x + 2, t->pos.y + 4);
        // Hover, press, release: an ImGui button fires when the mouse is let go over the item it
        // was pressed on, so each state needs a frame of its own.
        frame(at);
        frame(at, true);
        frame(at);
        return last;
    }
};

// The button keeps its label in both states, so the same click binds and unbinds in turn. Binding
// with an empty ticket fills in a default one.
TEST(AccountAltar, BindingKeepsAPresentTicketAndUnbindingEmptiesIt) {
    AltarRun r;
    AltarOutcome o = r.click("Bind Name in Blood (Register)");
    EXPECT_TRUE(r.bound);
    EXPECT_STREQ(r.ticket, "ember-wharf");
    EXPECT_TRUE(o.save && o.hello);
    r.click("Bind Name in Blood (Register)");
    EXPECT_FALSE(r.bound);
    EXPECT_STREQ(r.ticket, "");
    r.click("Bind Name in Blood (Register)");
    EXPECT_STREQ(r.ticket, "ember-wharf") << "bind, unbind, bind again";
    // A ticket already present is kept by binding, emptied by unbinding.
    r.bound = false;
    // The ticket is written by hand while unbound, because a click that unbinds would have left it
    // empty.
    std::strcpy(r.ticket, "tw1.session");
    r.click("Bind Name in Blood (Register)");
    EXPECT_STREQ(r.ticket, "tw1.session");
    r.click("Bind Name in Blood (Register)");
    EXPECT_STREQ(r.ticket, "");
    EXPECT_EQ(r.ritual.ritual_paired, false) << "unbinding leaves the ritual alone";
}

TEST(AccountAltar, KeypadOnlyWithTouchAndItsKeys) {
    AltarRun r;
    DrawRecord d = r.frame();
    d = r.frame();
    EXPECT_EQ(d.text_containing("Mobile Soul Keypad"), nullptr) << "no keypad without the touch interface";
    const hud::test::DrawnText* bind = d.last_text("Bind Name in Blood (Register)");
    const hud::test::DrawnText* vr = d.text("VR 6-Digit Ritual Pairing (#62)");
    ASSERT_TRUE(bind && vr) << d.all_texts();
    // The short distance shows that no room is kept for the hidden keypad.
    EXPECT_LT(vr->pos.y - bind->pos.y, 80.0f) << "the ritual section follows the bind button";

    r.f.touch_preview = true;
    r.click("DEL");  // on an empty code: nothing
    EXPECT_EQ(r.pad.digit_count, 0u);
    // Each click runs a full press and release, so each key enters one digit: after "6" the code
    // is full and "7" changes nothing.
    for (const char* k : {"1", "2", "3", "4", "5", "6", "7"}) r.click(k);
    EXPECT_EQ(std::string(r.pad.digits), "123456") << "the seventh digit is ignored";
    d = r.frame();
    EXPECT_NE(d.text("Code: 1 2 3 - 4 5 6"), nullptr) << d.all_texts();
    r.click("DEL");
    // Compared by digit_count and not up to a terminator, so the check holds whatever DEL leaves
    // in the buffer behind the fifth digit.
    EXPECT_EQ(std::string(r.pad.digits, r.pad.digit_count), "12345");
    // Fewer than six: the pairing fails and nothing changes here.
    AltarOutcome o = r.click("Pair 6-Digit Code");
    EXPECT_FALSE(r.bound);
    EXPECT_FALSE(o.save);
    // The sixth digit completes the code: "12345" and "0" give 123450, which the pairing puts
    // behind "tw1p." as the ticket.
    r.click("0");
    o = r.click("Pair 6-Digit Code");
    EXPECT_TRUE(r.bound);
    EXPECT_STREQ(r.ticket, "tw1p.123450");
    EXPECT_TRUE(o.save && o.hello);
    r.click("CLR");
    EXPECT_EQ(r.pad.digit_count, 0u);
}

// The keypad's keys: three to a row, 6 px apart, filling the row the pair
// button fills.
TEST(AccountAltar, KeypadKeysFillTheRowThreeToARow) {
    AltarRun r;
    r.f.touch_preview = true;
    r.frame();
    const DrawRecord d = r.frame();
    // Finds the rectangle drawn around a label. A missing label gives null, which the ASSERTs
    // below turn into a readable failure.
    const auto frame_of = [&d](const char* label) -> const hud::test::DrawnShape* {
        const hud::test::DrawnText* t = d.last_text(label);
        return t != nullptr ? d.frame_around(*t) : nullptr;
    };
    const hud::test::DrawnShape* pair = frame_of("Pair 6-Digit Code");
    ASSERT_NE(pair, nullptr) << d.all_texts();
    // The top and bottom rows are measured; the bottom one also covers the word keys, whose longer
    // labels must not widen them.
    for (const auto& row : {std::array<const char*, 3>{"1", "2", "3"}, std::array<const char*, 3>{"CLR", "0", "DEL"}}) {
        const hud::test::DrawnShape *a = frame_of(row[0]), *b = frame_of(row[1]), *c = frame_of(row[2]);
        ASSERT_TRUE(a && b && c) << row[0] << "\n" << d.all_texts();
        // The outer keys must meet the pair button's edges. With two gaps of 6 px, a button 312 px
        // wide leaves 300 px for the three keys, or 100 px each.
        EXPECT_NEAR(a->min.x, pair->min.x, 0.01f) << row[0];
        EXPECT_NEAR(c->max.x, pair->max.x, 0.01f) << row[0];
        EXPECT_NEAR(b->min.x - a->max.x, 6.0f, 0.01f) << row[0];
        EXPECT_NEAR(c->min.x - b->max.x, 6.0f, 0.01f) << row[0];
        EXPECT_NEAR(a->max.x - a->min.x, c->max.x - c->min.x, 0.01f) << row[0];
    }
}

TEST(AccountAltar, RitualCodeConfirmAndPairedLine) {
    AltarRun r;
    DrawRecord d = r.frame();
    d = r.frame();
    EXPECT_NE(d.text_containing("Headset Ritual Code: 517263"), nullptr) << d.all_texts();
    EXPECT_NE(d.last_text("Confirm Blood-Ritual Pairing"), nullptr) << "offered at once: the default has six digits";
    // Confirming with a ticket present keeps it and only sets the flags.
    std::strcpy(r.ticket, "tw1.kept");
    AltarOutcome o = r.click("Confirm Blood-Ritual Pairing");
    EXPECT_TRUE(r.ritual.ritual_paired);
    EXPECT_TRUE(r.bound);
    EXPECT_STREQ(r.ticket, "tw1.kept");
    EXPECT_TRUE(o.save && o.hello);
    d = r.frame();
    EXPECT_EQ(d.last_text("Confirm Blood-Ritual Pairing"), nullptr) << "hidden once paired";
    EXPECT_NE(d.text_containing("Headset Ritual Code: 517263 [PAIRED]"), nullptr) << d.all_texts();

    // With no ticket the confirmation names the code; a generated code is 100000-999999.
    AltarRun g;
    // The code depends on the player id and the snapshot tick. Both are fixed here (77 and 4242),
    // so the expected code can be computed with the same function the altar's result is checked
    // against.
    g.f.has_snapshot = true;
    g.f.snapshot_tick = 4242;
    g.click("Generate 6-Digit Ritual Code");
    EXPECT_EQ(std::string(g.ritual.ritual_code), std::to_string(ritual_code_for(77, true, 4242)));
    EXPECT_EQ(g.ritual.ritual_code_len, 6);
    g.click("Confirm Blood-Ritual Pairing");
    // This path writes the prefix "vr-pair-", while the keypad's pairing writes "tw1p.", so the
    // ticket shows which of the two made it.
    EXPECT_EQ(std::string(g.ticket), "vr-pair-" + std::string(g.ritual.ritual_code));
}

TEST(AccountAltar, RitualCodesStayInRangeAndFollowTheTick) {
    // The ids include both ends of the 64-bit range, and 4000000000 is above the largest signed
    // 32-bit value, so a result turned negative by a signed conversion would fall outside the
    // range.
    for (uint64_t id : {0ull, 1ull, 77ull, 0xFFFFFFFFFFFFFFFFull})
        for (uint32_t tick : {0u, 1u, 60u, 4000000000u}) {
            const unsigned c = ritual_code_for(id, true, tick);
            EXPECT_GE(c, 100000u);
            EXPECT_LE(c, 999999u);
            EXPECT_EQ(c, ritual_code_for(id, true, tick));
        }
    EXPECT_EQ(ritual_code_for(5, false, 900), ritual_code_for(5, true, 0)) << "no snapshot: the tick counts as 0";
    // One step in the tick, or in the player id below, must already change the code.
    EXPECT_NE(ritual_code_for(5, true, 900), ritual_code_for(5, true, 901));
    EXPECT_NE(ritual_code_for(5, true, 900), ritual_code_for(6, true, 900));
}

}  // namespace
}  // namespace tw::altar
