// The guild fortress's gate: configuration from the hub, blows during a
// siege, how the gate shows on its building, repair and the capture reset.
#include "server/sim/islands/fortress_gate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/base/utf8_text.h"

namespace tw {

namespace {

// The breach event is sent from this fixed point, wherever the last blow came from.
constexpr Vec3 kGateBreachEventPos{0.0f, 1.5f, 10.0f};
constexpr uint8_t kGateDoorwaySlot = 4;
// Upper bounds of the two damaged steps as shares of full hit points; both bounds belong to the
// lower step.
constexpr float kGateBadlyDamagedRatio = 0.34f, kGateDamagedRatio = 0.67f;
constexpr uint8_t kClearedWhenRepaired = kBuildingFlagOnFire | kBuildingFlagDamaged | kBuildingFlagRuined;

}  // namespace

// Maps the gate's share of hit points to a part level: 0.9 gives 3, 0.5 gives 2, 0.34 gives 1. A
// breached gate, a share of zero or a NaN gives 0.
uint8_t fortress_gate_doorway_level(float ratio, bool breached) {
    if (breached || !(ratio > 0.0f)) return 0;
    if (ratio <= kGateBadlyDamagedRatio) return 1;
    if (ratio <= kGateDamagedRatio) return 2;
    return 3;
}

uint16_t fortress_gate_integrity(float ratio) {
    // A linear scale from 100 to 1000 before the last clamp: a share of 0.5 gives 550.
    const long v = std::lround(std::clamp(ratio, 0.0f, 1.0f) * 900.0f + 100.0f);
    return static_cast<uint16_t>(std::clamp<long>(v, kBuildingStruckIntegrityFloor, kBuildingMaxHp));
}

// Sets ownership, siege and gate from the given values and drops any capture in progress. Starting
// stock is given only when timber, cut stone and iron are all zero, so configuring again does not
// top up a partly used stockpile. The gate's building is synced last because it reads the fields
// set before it.
void ArenaSim::configure_guild_fortress(uint32_t guild_id, bool siege_active, uint16_t gate_hp, uint16_t gate_max) {
    // 1.
    fortress.guild_id = guild_id;
    fortress.siege_active = siege_active ? 1 : 0;
    fortress_gate_hit_points = static_cast<float>(gate_hp);
    // A maximum of 0 becomes 1, which keeps the later division by it sound.
    fortress_gate_max_hit_points = gate_max <= 1 ? 1.0f : static_cast<float>(gate_max);
    fortress.gate_fallen = gate_hp == 0 ? 1 : 0;
    fortress.standard_captured = 0;
    fortress.vault_plundered = 0;
    for (CombatantSlot& s : slots) cf::set_war_standard(s.state, false);
    // 2.
    if (rts_stockpile.timber == 0 && rts_stockpile.cut_stone == 0 && rts_stockpile.iron == 0)
        rts_stockpile = rts::RtsResourceStockpile{kFortressStartTimber, kFortressStartCutStone, kFortressStartIron};
    // 3.
    set_passage_open(fortress.gate_fallen);
    // 4.
    for (FlammableStructure& f : fire.structures) f.owner_guild = guild_id;
    // 5.
    sync_fortress_gate_to_destructible_slot();
}

// Returns true only when the blow counted. Outside the fortress, without a siege, or once the gate
// has fallen, nothing changes.
bool ArenaSim::damage_fortress_gate(uint64_t player_id, float damage) {
    // 1.
    if (arena != ArenaId::GuildFortress || fortress.siege_active != 1 || fortress.gate_fallen != 0) return false;
    // Infinite, NaN, zero and negative damage are refused, so a blow can neither heal the gate nor
    // spoil its hit points.
    if (!std::isfinite(damage) || !(damage > 0.0f)) return false;
    // 2. Defenders never batter their own gate.
    const int slot = slot_of_player(player_id);
    const CombatantState* own = slot >= 0 && slot < kCombatantSlotCount ? &slots[static_cast<size_t>(slot)].state : nullptr;
    // With guild_id 0 there is no defender to spare. A player without a slot is let through too,
    // and a breach then names entity 0.
    if (own != nullptr && fortress.guild_id != 0 && own->guild_id == fortress.guild_id) return false;
    // 3-4.
    fortress_gate_hit_points = std::max(fortress_gate_hit_points - damage, 0.0f);
    // Hit points are held at 0, so 55 damage on 40 points breaches. The gate_fallen test at the
    // top then refuses further blows, which keeps the breach event to one a fall.
    if (fortress_gate_hit_points <= 0.0f) {
        fortress.gate_fallen = 1;
        set_passage_open(1);
        emit(CombatEventKind::GateBreached, own != nullptr ? own->entity_id : 0, 0, kGateBreachEventPos, 0, damage, {});
    }
    // 5.
    sync_fortress_gate_to_destructible_slot();
    return true;
}

// Derives the gate building's look from the hit points and the fallen mark. It is a one-way copy,
// so callers change those fields first and call this afterwards.
void ArenaSim::sync_fortress_gate_to_destructible_slot() {
    if (arena != ArenaId::GuildFortress) return;
    for (DestructibleBuildingSlot& slot : buildings) {
        DestructibleBuildingNet& b = slot.net;
        if (b.kind != kFortressGateKindCode) continue;
        const float ratio = fortress_gate_max_hit_points > 0.0f
                                ? std::clamp(fortress_gate_hit_points / fortress_gate_max_hit_points, 0.0f, 1.0f)
                                : 0.0f;
        b.destructible_value = building_with_part_level(b.destructible_value, kGateDoorwaySlot,
                                                        fortress_gate_doorway_level(ratio, fortress.gate_fallen != 0));
        // A fallen gate goes straight to the floor value, whatever share of hit points is left.
        b.destructible_word = fortress.gate_fallen != 0 ? kBuildingStruckIntegrityFloor : fortress_gate_integrity(ratio);
        sync_dirty_destructible_buildings(true);
        return;   // the first gate building shows the gate
    }
}

// Mends the buildings first and the gate second, and returns true if either needed it. A gate
// whose hit points are down is restored even when its building looked whole.
bool ArenaSim::repair_fortress_gate() {
    if (arena != ArenaId::GuildFortress) return false;
    // 1. A building is mended when a part is broken, scorched or burning
    // (the burning parts, whatever its on-fire flag says): the repair puts
    // those out too. The char is the record's scorch.
    bool changed = false;
    for (DestructibleBuildingSlot& slot : buildings) {
        DestructibleBuildingNet& b = slot.net;
        const bool burning = b.burning_parts != 0;
        const bool charred = b.layout_fraction != 0;
        // Untouched buildings are skipped so that they do not count as a change; otherwise a
        // repair with nothing to do would report success.
        if (b.destructible_value == kBuildingAllPartsIntact && !charred && !burning) continue;
        b.destructible_value = kBuildingAllPartsIntact;
        b.burning_parts = 0;
        b.layout_fraction = 0;
        b.destructible_word = kBuildingMaxHp;
        b.flags = static_cast<uint8_t>(b.flags & ~kClearedWhenRepaired);
        // The fire timers go back to zero with the burning parts, so a later fire does not start
        // with time already counted.
        slot.fire.spread_s = 0.0f;
        slot.fire.damage_s = 0.0f;
        for (FlammableStructure& f : fire.structures)
            if (f.id == b.id) f.burning = 0;
        changed = true;
    }
    if (changed) sync_dirty_destructible_buildings(true);
    // 2.
    if (fortress.gate_fallen == 0 && !(fortress_gate_hit_points < fortress_gate_max_hit_points)) return changed;
    restore_fortress_gate_whole();
    return true;
}

// The fields are set before the sync, which then reads a share of 1 and shows the doorway at level
// 3.
void ArenaSim::restore_fortress_gate_whole() {
    fortress_gate_hit_points = fortress_gate_max_hit_points;
    fortress.gate_fallen = 0;
    set_passage_open(0);
    sync_fortress_gate_to_destructible_slot();
}

namespace {

uint16_t whole_gate_points(float v, uint16_t least) {
    // The negated test sends NaN to the least value as well; a cast from NaN would be undefined.
    if (!(v > static_cast<float>(least))) return least;
    // Rounds, then caps at 65535 before the cast: 412.6 gives 413 and 70000 gives 65535.
    return static_cast<uint16_t>(std::min(std::round(v), static_cast<float>(UINT16_MAX)));
}

}  // namespace

uint16_t ArenaSim::fortress_gate_hp() const { return whole_gate_points(fortress_gate_hit_points, 0); }

uint16_t ArenaSim::fortress_gate_max_hp() const { return whole_gate_points(fortress_gate_max_hit_points, 1); }

// Undoes the capture only; the gate's hit points and its passage stay as they are.
void ArenaSim::reset_fortress_siege_capture() {
    if (arena != ArenaId::GuildFortress) return;
    fortress.standard_captured = 0;
    fortress.vault_plundered = 0;
    // The standard is back in its keep: nobody carries it any more.
    for (CombatantSlot& s : slots) cf::set_war_standard(s.state, false);
}

void ArenaSim::set_player_guild(uint64_t player_id, uint32_t guild_id, const std::string& tag) {
    const int slot = slot_of_player(player_id);
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    st.guild_id = guild_id;
    // The tag is cut to leave room for the terminating zero, at a length that does not split a
    // UTF-8 character.
    const size_t n = utf8_prefix_bytes(tag, static_cast<size_t>(kGuildTagCapacity - 1));
    // Clearing the whole field first supplies the terminator and removes the tail of a longer
    // earlier tag.
    std::memset(st.guild_tag, 0, sizeof st.guild_tag);
    std::memcpy(st.guild_tag, tag.data(), n);
}

void ArenaSim::set_player_plunder_crates(uint64_t player_id, uint8_t count) {
    const int slot = slot_of_player(player_id);
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    cf::carried_cargo(slots[static_cast<size_t>(slot)].state) = count;
}

void ArenaSim::set_sky_beacon_visual(bool visible, uint8_t variant, uint8_t boss_kind, int32_t cell_x, int32_t cell_z,
                                     uint16_t seconds) {
    sky_beacon_visual.visible = visible ? 1 : 0;
    // Out-of-range values wrap instead of being refused: variant 5 becomes 1, and boss kind 4
    // becomes 1.
    sky_beacon_visual.variant = static_cast<uint8_t>(variant & 3u);
    sky_beacon_visual.boss_kind = static_cast<uint8_t>(boss_kind % 3u);
    sky_beacon_visual.cell_x = cell_x;
    sky_beacon_visual.cell_z = cell_z;
    sky_beacon_visual.seconds = seconds;
}

}  // namespace tw
