// The pocket crypt's local room (see pocket_start.h).
#include "client/world/pocket_start.h"

namespace tw {

// Supplies the room's opening state as fresh lists: toys, their swing states, the pets and the
// chat lines. The toys come first, because starting_pocket_jiggles derives its list from them, and
// the scene later pairs the two by toy_id, which is why the ids 1 to 8 must stay distinct.
std::vector<PlacedPocketToy> starting_pocket_toys() {
    return {
        {1, PocketToyKind{0}, 0, {-4.65f, 0, -1.55f}, 0},     {2, PocketToyKind{1}, 1, {0, 2.52f, -2.4f}, 0},
        {3, PocketToyKind{2}, 2, {-0.85f, 3.16f, -0.75f}, 0}, {4, PocketToyKind{3}, 3, {-0.88f, 0, 1.58f}, 0},
        {5, PocketToyKind{4}, 4, {0.48f, 0, 1.78f}, 0.4f},    {6, PocketToyKind{5}, 5, {1.55f, 2.86f, -1.45f}, 0},
        {7, PocketToyKind{6}, 6, {2.28f, 0, 0.95f}, -0.35f},  {8, PocketToyKind{7}, 7, {-2.35f, 0, 0.65f}, 0.25f},
    };
}

// The result has the length and order of toys; an empty list gives an empty result.
std::vector<PocketToyJiggleState> starting_pocket_jiggles(const std::vector<PlacedPocketToy>& toys) {
    std::vector<PocketToyJiggleState> out(toys.size());
    for (size_t i = 0; i < toys.size(); ++i) {
        PocketToyJiggleState& j = out[i];
        j.toy_id = toys[i].toy_id;
        // The room opens with the hanging skull already swinging from a tap,
        // so the pets' eyes (and the player's) go to it first.
        if (toys[i].kind == PocketToyKind::HangingSkullPendulum) {
            // At 0.24 rad the scene draws the skull 1.82 * sin(0.24) = 0.43 m out from its anchor.
            // Toys of other kinds keep the struct's defaults.
            j.angle = kStartSkullSwing_rad;
            j.angular_velocity = kStartSkullSwingRate_rad_s;
            j.tap_tone = kStartSkullTapTone;
            j.attention_s = kStartSkullAttention_s;
        }
    }
    return out;
}

std::vector<PocketCompanionEntry> starting_pocket_companions() {
    return {
        {101, 3, "Marrow", true, 4, {}}, {102, 4, "Barnacle", true, 5, {}}, {103, 5, "Omen", true, 6, {}},
        {104, 2, "Bilge", true, 0, {}},  {105, 1, "Pip", true, 0, {}},
    };
}

std::vector<std::string> starting_pocket_chat_lines() {
    return {
        "[Guild] <Oathbreaker> Vane: Fire Isle Linen hit 42 Gold (+38%)! Sailing 4 crates.",
        "[Vault] Wormhole Lot #412 'Tourney Longsword Blueprint' leading bid: 185 Gold.",
        "[Cat] Marrow: *purrs beside the crypt brazier* Tap that hanging skull again, rattle-bones.",
    };
}

}  // namespace tw
