// Interim forms of region operations of later subsystems (see the header).
#include "server/hub/interim_region_services.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "server/sim/slot_fields.h"

namespace tw::interim {

// Runs the const lookup below and casts the const away, which is legal because the caller passed a
// mutable sim. Both forms thus share one set of matching rules.
ArenaSim::CombatantSlot* player_slot(ArenaSim& sim, uint64_t player_id) {
    return const_cast<ArenaSim::CombatantSlot*>(player_slot(static_cast<const ArenaSim&>(sim), player_id));
}

// Scans the slots in order. Null means no active combatant outside AI control carries this id, so
// callers test the result before they touch the slot.
const ArenaSim::CombatantSlot* player_slot(const ArenaSim& sim, uint64_t player_id) {
    // Id 0 means no player here; without this check an active slot whose player_id is still 0
    // could match.
    if (player_id == 0) return nullptr;
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return &s;
    }
    return nullptr;
}

bool can_defer_authoritative_build(const ArenaSim& sim, uint64_t player_id) {
    const ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    return s != nullptr && sf::phase(s->state) == sf::kPhaseIdle;
}

// Refuses before the first write, so a false result leaves the slot as it was. The loadout goes in
// first, then the saved choices on top of it.
bool apply_authoritative_build(ArenaSim& sim, uint64_t player_id, LoadoutId loadout, const SavedBuildConfig* saved) {
    ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    if (s == nullptr || loadout >= kLoadoutCount) return false;
    s->state.loadout = loadout;
    // With a null or empty saved build only the loadout changes; weapons, element, sidearm and
    // custom_class keep their earlier values.
    if (saved != nullptr && saved->has_build != 0) {
        s->state.main_weapon = saved->mainWeapon;
        s->state.offhand = saved->offhand;
        s->state.spell_element = saved->spellElement;
        s->state.belt_sidearm = saved->beltSidearm;
        s->state.custom_class = 1;
    }
    // Has to follow the writes above: copied earlier, base_build would keep the previous loadout
    // and weapons.
    s->base_build = s->state;
    s->authoritative_build_applied = 1;
    return true;
}

void set_player_outlaw_state(ArenaSim&, uint64_t, uint8_t, uint32_t) {
    // The combatant has no outlaw field until the island-law services are built.
}

// The outputs are cleared before the lookup, so an unknown player yields zeros and false instead
// of whatever the caller's variables held.
void export_player_class_runtime(const ArenaSim& sim, uint64_t player_id, uint8_t& klass, uint8_t& mask, bool& flag,
                                 float& timer_s) {
    klass = 0;
    mask = 0;
    flag = false;
    timer_s = 0.0f;
    const ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    if (s == nullptr) return;
    klass = s->active_class_index;
    flag = s->custom_class_active != 0;
    timer_s = s->class_shift_cooldown_s;
}

// Fills the first place whose category is 0, the mark of a free one. The item needs a non-zero
// category, or its place still counts as free. False means nothing was stored.
bool push_player_intake_item(ArenaSim& sim, uint64_t player_id, const InventoryItem& item) {
    ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    if (s == nullptr) return false;
    for (InventoryItem& place : s->intake) {
        if (place.category == 0) {
            place = item;
            return true;
        }
    }
    return false;
}

// Keeps one entry per player by overwriting a pin found under the same id. Switching a pin off
// stores it with active 0 and does not remove the entry. No combatant is looked up, so the player
// need not have a slot.
void set_player_chart_pin(ArenaSim& sim, uint64_t player_id, bool active, uint8_t tier, int32_t q, int32_t r) {
    ArenaSim::PlayerChartPin pin{};
    pin.active = active ? 1 : 0;
    pin.kind = tier;
    // The pair is stored as plain numbers, not metres: q 3 and r -2 become x 3.0 and z -2.0.
    pin.x = static_cast<float>(q);
    pin.z = static_cast<float>(r);
    for (auto& [pid, p] : sim.chart_pins) {
        if (pid == player_id) {
            p = pin;
            return;
        }
    }
    sim.chart_pins.emplace_back(player_id, pin);
}

void set_player_hearth_bind(ArenaSim&, uint64_t, HearthBindKind) {
    // The combatant keeps no hearth bind until the loadout services are built.
}

bool player_has_merchant_test_gear(const ArenaSim& sim, uint64_t player_id) {
    const ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    return s != nullptr && s->has_pre_merchant_build != 0;
}

void set_player_vanity(ArenaSim&, uint64_t, const VanityLoadout&) {
    // Worn cosmetics reach the combatant with the loadout services.
}

// Replaces the class list and the three sack slots whole, with no merging. The active index set
// here is the one export_player_class_runtime reads back.
void sync_player_custom_classes(ArenaSim& sim, uint64_t player_id, const std::vector<CustomClassConfig>& classes,
                                const std::array<uint8_t, 3>& sack, uint8_t active_class, bool) {
    ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    if (s == nullptr) return;
    s->custom_classes = classes;
    for (size_t i = 0; i < 3; ++i) s->field_sack_slots[i] = sack[i];
    s->active_class_index = active_class;
}

// The bound is inclusive: with seconds at 5, combat exactly 5.0 s ago still counts. An absent
// player counts as out of combat.
bool is_player_in_recent_combat(const ArenaSim& sim, uint64_t player_id, float seconds) {
    const ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    return s != nullptr && s->since_combat_s <= seconds;
}

// Every place is reset to a default item, and the old items are discarded, not returned to the
// caller.
void drop_player_intake_items(ArenaSim& sim, uint64_t player_id) {
    ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    if (s == nullptr) return;
    s->intake.fill(InventoryItem{});
}

void set_player_tomb_eligibility(ArenaSim& sim, uint64_t player_id, bool eligible) {
    if (ArenaSim::CombatantSlot* s = player_slot(sim, player_id)) s->tomb_eligible = eligible ? 1 : 0;
}

// Changes the live state only; base_build keeps the guild id it was copied with.
void set_player_guild(ArenaSim& sim, uint64_t player_id, uint32_t guild_id, const std::string&) {
    if (ArenaSim::CombatantSlot* s = player_slot(sim, player_id)) s->state.guild_id = guild_id;
}

void set_sealed_tomb(ArenaSim& sim, const std::string& tomb_id, const std::string& design_name,
                     const std::string& built_in_element) {
    sim.sealed_tomb_a = tomb_id;
    sim.sealed_tomb_b = design_name;
    sim.sealed_tomb_c = built_in_element;
}

// Moves the events out and leaves an empty list behind, so each one is handed over once and a
// second call straight after returns nothing.
std::vector<QuestInteractionEvent> drain_quest_interactions(RegionExtras& x) {
    return std::exchange(x.quest_interactions, {});
}

bool has_sealed_tomb(const ArenaSim& sim) { return !sim.sealed_tomb_a.empty(); }

}  // namespace tw::interim
