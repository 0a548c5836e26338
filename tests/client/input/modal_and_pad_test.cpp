/*
 * Pins down three parts of client input by calling them directly: the router that turns a chord
 * into a panel action while a panel is open, the guard that keeps gameplay waiting after a window
 * closes, and the six-digit pairing pad. The router cases are single calls on a keymap, a chord
 * and a context, so they don't depend on each other. The guard and the pad keep state, so the
 * steps inside their tests build on one another and must stay in order.
 */
#include "client/input/modal_routing.h"
#include "client/input/pairing_pad.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw::input {
namespace {

TEST(ModalRouting, ResolveRules) {
    const Keymap k;
    ModalRoutingContext tome;
    tome.tome_or_map = true;
    ModalRoutingContext station;
    station.station_panel = true;
    // Typing and chat start as copies of the tome context with one flag added, so a None from them
    // is due to that flag: key 9 opens the inventory in the tome but does nothing while typing.
    ModalRoutingContext typing = tome;
    typing.ui_wants_keyboard = true;
    ModalRoutingContext hovering = tome;
    hovering.ui_item_hot = true;
    ModalRoutingContext chat = tome;
    chat.chat_focused = true;
    struct Case {
        const char* name;
        ModalRoutingContext ctx;
        InputChord chord;
        ModalChordAction want;
    };
    // The context matters as much as the chord: key 7 closes an open station panel yet means
    // nothing in the tome.
    for (const Case& c : std::initializer_list<Case>{
             {"nothing open", ModalRoutingContext{}, key_chord(70), ModalChordAction::None},
             {"F1 in the tome", tome, key_chord(70), ModalChordAction::Controls},
             {"I in the tome", tome, key_chord(9), ModalChordAction::Inventory},
             {"Tab in the tome", tome, key_chord(38), ModalChordAction::Roster},
             {"M in the tome", tome, key_chord(13), ModalChordAction::Map},
             {"W is gameplay", tome, key_chord(23), ModalChordAction::None},
             {"G closes a station", station, key_chord(7), ModalChordAction::CloseStation},
             {"G in the tome", tome, key_chord(7), ModalChordAction::None},
             {"text field keeps keys", typing, key_chord(9), ModalChordAction::None},
             {"text field passes the pad", typing, pad_chord(kPadWest), ModalChordAction::None},
             {"RMB over an item", hovering, mouse_chord(kMouseRight), ModalChordAction::None},
             {"chat focus", chat, key_chord(70), ModalChordAction::None},
             {"unbound", tome, InputChord{}, ModalChordAction::None},
         }) {
        EXPECT_EQ(resolve_modal_chord(k, c.chord, c.ctx), c.want) << c.name;
    }
    // Works on a copy so that k keeps its default bindings, and uses the secondary slot to show
    // that the router looks there too.
    Keymap pad = k;
    pad.set_binding(GameActionId::OpenInventory, BindSlot::Secondary, pad_chord(kPadNorth));
    EXPECT_EQ(resolve_modal_chord(pad, pad_chord(kPadNorth), typing), ModalChordAction::Inventory)
        << "a gamepad chord reaches the router past a text field";
}

TEST(InputGuard, ThreeFramesAndUntilRelease) {
    InputGuard g;
    EXPECT_FALSE(g.active());
    g.arm(0);
    // Armed with no buttons held, the guard runs on the frame count alone; the check comes before
    // each tick, so the last tick is the one that ends it.
    for (int f = 0; f < kInputGuardFrames; ++f) {
        EXPECT_TRUE(g.active()) << f;
        g.tick();
    }
    EXPECT_FALSE(g.active());
    g.arm(0x3);
    for (int f = 0; f < 5; ++f) g.tick();
    EXPECT_TRUE(g.active()) << "the held button must go up first";
    // The argument is the mask of buttons still down, not of those let go: 0x2 after arming with
    // 0x3 means the first is up and the second is held.
    g.on_release(0x2);
    EXPECT_TRUE(g.active()) << "the second button held at the arming is still down";
    g.on_release(0);
    EXPECT_FALSE(g.active());
}

// The wait is for the buttons held when the guard was armed: a button
// pressed afterwards (its click swallowed) does not keep gameplay waiting
// once those are up.
TEST(InputGuard, AButtonPressedAfterTheArmingDoesNotProlongTheWait) {
    InputGuard g;
    g.arm(0x1);  // the left button is down as the window closes
    for (int f = 0; f < kInputGuardFrames; ++f) g.tick();
    EXPECT_TRUE(g.active());
    // Only the overlap with the armed mask counts: 0x1 and 0x2 share no bit, so the guard ends
    // although a button is down.
    g.on_release(0x2);  // left up; the right, pressed during the wait, stays down
    EXPECT_FALSE(g.active()) << "every button held at the arming is up";
    // A later arming waits for what is down then.
    g.arm(0x2);
    for (int f = 0; f < kInputGuardFrames; ++f) g.tick();
    g.on_release(0x0);
    EXPECT_FALSE(g.active());
}

TEST(PairingPad, SixDigitsMakeATicket) {
    AccountPairingPad p;
    // The letter is dropped, which leaves five digits, one too few to submit.
    for (char c : std::string("12a345")) p.append_digit(c);
    // A known starting value shows that a refused submit leaves the caller's ticket untouched.
    std::string ticket = "old";
    EXPECT_FALSE(p.submit_local_pairing(ticket));
    EXPECT_EQ(p.result_text, "Need all 6 digits (0-9) to link account");
    EXPECT_EQ(ticket, "old");
    EXPECT_FALSE(p.paired);
    EXPECT_EQ(p.formatted_slots(), "1 2 3 - 4 5 _");
    p.append_digit('6');
    EXPECT_FALSE(p.append_digit('7')) << "six at most";
    EXPECT_TRUE(p.submit_local_pairing(ticket));
    EXPECT_EQ(ticket, "tw1p.123456");
    EXPECT_EQ(p.result_text, "Paired soul code 123-456 (Raw ENet UDP)");
    EXPECT_TRUE(p.paired);
    p.backspace();
    EXPECT_FALSE(p.submit_local_pairing(ticket));
    EXPECT_TRUE(p.paired) << "stays set for the run";
    p.clear();
    EXPECT_EQ(p.formatted_slots(), "_ _ _ - _ _ _");
}

TEST(PairingPad, SlotsShowTheCodeInThirteenCharacters) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", "_ _ _ - _ _ _"}, {"1234", "1 2 3 - 4 _ _"}, {"123456", "1 2 3 - 4 5 6"}, {"1234567", "1 2 3 - 4 5 6"}}) {
        // A fresh pad for each row, since digits would otherwise carry over from the row before.
        AccountPairingPad p;
        for (const char* d = c.typed; *d != '\0'; ++d) p.append_digit(*d);
        EXPECT_EQ(p.formatted_slots(), c.shown) << c.typed;
    }
}

}  // namespace
}  // namespace tw::input
