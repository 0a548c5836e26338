// The interact press in the region tick. Each step below looks only at
// interacting slots (a player, an unconsumed press, able to act); the first
// handler in the tick's order that accepts a press consumes it, and a press
// nobody takes is cleared by the fallback.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/colosseum.h"
#include "server/sim/movement/ropes_seats.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// The rack hands these out in turn. The step modulo 3 is written out in
// press_tourney_rack_and_banner, so a longer list must change both moduli there as well.
constexpr WeaponKind kTourneyRackWeps[3] = {10, 11, 12};
// Indexed by wave_mode after the lever has stepped it modulo 3, so the order here is the order the
// lever cycles through.
constexpr const char* kWaveModeNames[3] = {"Wave Plungers: Calm (Glass Harbor)", "Wave Plungers: Rolling Swell",
                                           "Wave Plungers: Storm Surge"};
constexpr const char* kWarHornText = "Bronze War-Horn! Clear the Hypogeum Floor Doors!";

// Squared, to be compared with plan_dist_sq without a root: 9 means a reach of 3 m on the ground
// plane. Height has its own limit below.
constexpr float kNodeReachSq_m2 = 9.0f;
constexpr float kNodeReachY_m = 2.4f;
constexpr float kNodeCooldown_s = 45.0f;
// A full day in seconds. A spent node is not removed; it just counts down far longer than the
// ordinary cooldown.
constexpr float kNodeSpent_s = 86400.0f;
constexpr float kNodeMineCharge_s = 0.25f;
// Applied after the addition, so a load of 98 stone plus 3 ends at 99 and the excess is lost.
constexpr uint8_t kCarryCapRegionInteractions = 99;
constexpr float kReviveReach_m = 2.8f;
constexpr float kTeleportReach_m = 2.45f;
// The two pads face each other as a pair: using one lands the player within 0.05 m of the other's
// centre, so the next press there leads back.
constexpr Vec3 kCoveTeleport{-47.5f, 0.8f, 45.5f};
constexpr Vec3 kHillTeleport{3.5f, 9.5f, 17.5f};

// The hub spots whose control takes the press before a mount or a door.
bool at_colosseum_control(ArenaId a, const Vec3& p) {
    // press_mount_and_doors skips these spots for an unmounted player, so a new control that
    // should win over a nearby mount or door has to be added here as well as to its handler.
    return is_near_colosseum_sluice_winch(a, p) || is_near_colosseum_red_standard(a, p) ||
           is_near_colosseum_blue_standard(a, p) || is_near_colosseum_wave_lever(a, p) ||
           is_near_colosseum_match_bell(a, p) || is_near_joust_lance_rack(a, p);
}

// Height is ignored, so callers that care about it test y themselves. The result is squared and
// must be compared with a squared reach.
float plan_dist_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The seat a combatant occupies rides in the record's appearance_a, where the
// pose reads it.
uint8_t& seat_id(CombatantState& s) { return s.appearance_a; }
// Zero means not seated; press_war_room_and_seats treats a nonzero value as a sitter who wants to
// stand.
uint8_t seat_id(const CombatantState& s) { return s.appearance_a; }

// The height band within which a tavern seat is in reach, as the station
// test takes it.
constexpr float kTavernSeatBand_m = 1.4f;

// The nearest world seat in reach that no other occupied slot holds (the
// later seat on a tie, as the station test picks), or null. Two chairs face
// each other across a table 2 m apart: a player between them sits on the
// free one even when the one a friend holds is nearer.
const WorldTavernSeatDef* nearest_free_tavern_seat(const ArenaSim& sim, int me, const Vec3& p) {
    if (sim.arena != ArenaId::GraveyardHub) return nullptr;
    const WorldTavernSeatDef* found = nullptr;
    // Starting from the squared reach lets one comparison do both jobs: it rejects seats out of
    // reach and, once a seat is found, those farther away.
    float best = kTavernSeatReachM * kTavernSeatReachM;
    for (const WorldTavernSeatDef& seat : kWorldTavernSeats) {
        if (std::fabs(p.y - seat.position.y) > kTavernSeatBand_m) continue;
        const float d = plan_dist_sq(p, seat.position);
        if (d > best) continue;
        bool held = false;
        for (int j = 0; j < kCombatantSlotCount && !held; ++j) {
            const ArenaSim::CombatantSlot& o = sim.slots[static_cast<size_t>(j)];
            // The caller's own slot is left out, and a bot counts as an occupant just as a player
            // does.
            held = j != me && o.active == 1 && seat_id(o.state) == seat.seat_id;
        }
        // A held seat is skipped before best shrinks. With chairs at 0.8 m and 1.2 m both in reach
        // and the nearer one held, best stays at the full reach, so the farther chair (1.44
        // squared) is still found.
        if (held) continue;
        found = &seat;
        best = d;
    }
    return found;
}

}  // namespace

// The index is used unchecked, so callers must pass a valid slot number.
bool ArenaSim::slot_is_player(int i) const {
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    return s.active == 1 && (cf::status_flags(s.state) & cf::kStatusBot) == 0;
}

// Looks at the phase alone and says nothing about whether the slot is occupied; callers pair it
// with slot_is_player or their own test of active.
bool ArenaSim::slot_is_able(int i) const {
    const uint8_t ph = cf::phase_u8(slots[static_cast<size_t>(i)].state);
    return !is_out_of_fight_phase(ph);
}

// The handlers ask this afresh for each slot, so setting interact_pressed to 0 is all it takes to
// hide a press from the later ones.
bool ArenaSim::slot_is_interacting(int i) const {
    return slot_is_player(i) && slots[static_cast<size_t>(i)].interact_pressed == 1 && slot_is_able(i);
}

int ArenaSim::slot_of_player(uint64_t player_id) const {
    // Zero stands for no player, so it must not match a slot whose id is zero. Callers have to
    // test for -1 before indexing.
    if (player_id == 0) return -1;
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.player_id == player_id && (cf::status_flags(s.state) & cf::kStatusBot) == 0) {
            return i;
        }
    }
    return -1;
}

// The slot must be a reference into the slots array itself, since its index is worked out by
// subtracting the array's start address. A local copy would yield a meaningless index.
void ArenaSim::wear_test_weapon(CombatantSlot& s, WeaponKind weapon, uint8_t offhand, uint8_t driver) {
    // The player's own build is kept aside once, before the first test gear,
    // as every borrowed kit keeps it: the arrows or stones in hand first
    // (the saved family dates from the last change of weapon), and the worn
    // pieces' definitions, so a seeded blade comes back as itself.
    take_pre_merchant_copy(static_cast<int>(&s - slots.data()));
    CombatantState& st = s.state;
    cf::weapon(st) = weapon;
    st.offhand = offhand;
    st.martial_driver = driver;
    // Marks the weapon field as the one in force; press_guild_fortress, for example, goes by the
    // loadout number instead while this is zero.
    cf::custom_loadout(st) = 1;
    // A channel or combo in progress belongs to the weapon just replaced, so neither carries over.
    cf::channel_kind(st) = 0;
    cf::combo_count(st) = 0;
    st.missing_bones = 0;
    // Clears just these two flags and keeps the rest of the byte. The cast is needed because the
    // complement is computed as an int.
    cf::status_flags(st) &= static_cast<uint8_t>(~(cf::kStatusEmptyHanded | cf::kStatusCrawling));
    s.has_pre_merchant_build = 1;
    s.wears_owned_gear = 0;
}

// The pose is rebuilt from the state first and the bone bodies are then matched to it; the other
// way round they would follow the old pose. Call it after a change of gear.
void ArenaSim::repose_slot(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    poses[static_cast<size_t>(slot)] = combatant_world_pose(s.state);
    sync_bone_bodies(slot, poses[static_cast<size_t>(slot)]);
}

void ArenaSim::press_mount_and_doors() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        const Vec3 wp = combatant_world_pos(s.state);
        // A rider gets past this test even beside a control, so a mounted player can still
        // dismount there. On foot the press is left for the control's own handler.
        if (arena == ArenaId::GraveyardHub && s.state.mount_id == 0 && at_colosseum_control(arena, wp)) continue;
        // The door is tried only if the mount call declines, so one press cannot do both.
        if (try_mount_or_dismount_interact(i) || try_toggle_hinged_door_interact(i)) s.interact_pressed = 0;
    }
}

void ArenaSim::press_tourney_rack_and_banner() {
    if (arena != ArenaId::GraveyardHub) return;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        const Vec3 wp = combatant_world_pos(st);
        // Taking a weapon needs the Ready phase, while the banner answers in any phase that can
        // still act. A player who is not Ready beside both therefore gets the banner.
        const bool rack = st.phase == CombatPhase::Ready && is_near_tourney_rack(arena, wp);
        const bool banner = is_near_tourney_banner(arena, wp);
        if (!rack && !banner) continue;
        // With both in reach the nearer one wins, and an exact tie goes to the rack.
        const bool take_rack =
            rack && (!banner || plan_dist_sq(wp, kMidHillTourneyRackPos) <= plan_dist_sq(wp, kMidHillTourneyBannerPos));
        s.interact_pressed = 0;
        if (!take_rack) {
            toggle_midhill_ring_law(st.player_id);
            continue;
        }
        // The index lives in the slot, so each combatant has a cycle of its own: index 0 gives
        // weapon 10 and stores 1, then come 11 and 12, and the fourth press gives 10 again.
        const WeaponKind w = kTourneyRackWeps[s.tourney_rack_index % 3];
        s.tourney_rack_index = static_cast<uint8_t>((s.tourney_rack_index + 1) % 3);
        wear_test_weapon(s, w, w == kWeaponTourneyLongsword ? 1 : 0, martial::kDriverTourneyClassic);
        // Ammunition, sling and stuck arrows from the former weapon are cleared by hand, because
        // wear_test_weapon leaves them alone.
        st.ranged_ammo_kind = 0;
        st.ranged_quiver_count = 0;
        st.ranged_spare_bundles = 0;
        st.sling_plane = 0;
        st.stuck_arrow_count = 0;
        // Keeps the top bit and drops the other seven.
        st.ranged_state_flags &= 0x80;
        // A slot whose max_hp has not been set falls back to the anatomy's value, so the player is
        // not left with zero health.
        st.hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
        st.stamina = 100.0f;
        // Comes after the gear, ammunition and health are written, so the slot already holds the
        // new kit when it is saved.
        save_slot_base_build(i);
        repose_slot(i);
        emit(CombatEventKind::EquipDone, st.entity_id, 0, wp, w, 1.0f, weapon_row(w).name);
    }
}

// The controls are tried in a fixed order (winch, standards, bell, lever, lance rack), and the
// first in reach ends the slot's turn. Where two reaches overlap, this order decides.
void ArenaSim::press_colosseum_controls() {
    if (arena != ArenaId::GraveyardHub) return;
    ColosseumState& c = colosseum;
    // Closing the sluice on a drained arena sounds the war-horn from where the
    // flood timer stands.
    auto sound_horn = [&](uint64_t actor, const Vec3& at) {
        // The horn lasts for what is left until kHornEnd_s: a flood timer 2 s short of it gives 2
        // s. The caller must check that the timer is below that mark, or the length would be zero
        // or negative.
        c.horn_s = kHornEnd_s - c.flood_timer_s;
        c.horn_byte = colosseum_byte(c.horn_s * 0.5f);
        emit(CombatEventKind::SluiceWinch, actor, 0, at, 1, c.horn_s, kWarHornText);
    };
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        const Vec3 wp = combatant_world_pos(st);

        if (is_near_colosseum_sluice_winch(arena, wp)) {
            s.interact_pressed = 0;
            const Vec3 at = kColosseumSluiceWinchPos;
            // During a match the winch refuses, yet the press is still spent, so it does not fall
            // through to another handler.
            if (c.match_state == kMatchRunning) {
                emit(CombatEventKind::WorldImpact, st.entity_id, 0, at, 243, 1.0f,
                     "Match Active - Sluice Gate Locked Until Victory!");
                continue;
            }
            c.sluice_closed = c.sluice_closed == 1 ? 0 : 1;
            const bool closed = c.sluice_closed == 1;
            // Opening the sluice silences a horn that is still sounding. Closing it starts one
            // only while the flood timer is short of kHornEnd_s, so an arena flooded past that
            // point stays quiet.
            if (!closed) {
                c.horn_s = 0.0f;
                c.horn_byte = 0;
            } else if (c.flood_timer_s < kHornEnd_s) {
                c.horn_s = kHornEnd_s - c.flood_timer_s;
                c.horn_byte = 255;
                emit(CombatEventKind::SluiceWinch, st.entity_id, 0, at, 1, c.horn_s, kWarHornText);
            }
            // The kind byte carries the new position: 0xF0 for opened, 0xF1 for closed.
            emit(CombatEventKind::WorldImpact, st.entity_id, 0, at, static_cast<uint8_t>(0xF0 + (closed ? 1 : 0)), 2.5f,
                 closed ? "Sluice Closed - Flooding Colosseum!" : "Sluice Opened - Draining Colosseum!");
            continue;
        }
        if (is_near_colosseum_red_standard(arena, wp) || is_near_colosseum_blue_standard(arena, wp)) {
            s.interact_pressed = 0;
            // Red wins if both standards are in reach. The crew is simply overwritten, so pressing
            // at the other standard changes sides.
            const bool red = is_near_colosseum_red_standard(arena, wp);
            sf::colosseum_crew(s.state) = red ? kCrewRed : kCrewBlue;
            emit(CombatEventKind::ColosseumStandard, st.entity_id, red ? c.red_brig_id : c.blue_brig_id,
                 red ? kColosseumRedStandardPos : kColosseumBlueStandardPos, sf::colosseum_crew(s.state), 1.0f,
                 red ? "Enlisted on Red North Brig Crew!" : "Enlisted on Blue South Brig Crew!");
            continue;
        }
        if (is_near_colosseum_match_bell(arena, wp)) {
            s.interact_pressed = 0;
            const Vec3 at = kColosseumMatchBellPos;
            // The bell starts a match from idle alone; in any other match state it just reports
            // one in progress.
            if (c.match_state != kMatchIdle) {
                emit(CombatEventKind::ColosseumStandard, st.entity_id, 0, at, 0, 1.0f,
                     "Naumachia Match Already In Progress!");
                continue;
            }
            reset_colosseum_match_vessels();
            // The count covers every active slot, bots included, and is taken before anyone is
            // drafted so that the draft can even out the crews.
            int red = 0;
            int blue = 0;
            for (int j = 0; j < kCombatantSlotCount; ++j) {
                const CombatantSlot& o = slots[static_cast<size_t>(j)];
                if (o.active != 1) continue;
                red += sf::colosseum_crew(o.state) == kCrewRed ? 1 : 0;
                blue += sf::colosseum_crew(o.state) == kCrewBlue ? 1 : 0;
            }
            for (int j = 0; j < kCombatantSlotCount; ++j) {
                CombatantSlot& o = slots[static_cast<size_t>(j)];
                // Only players without a crew who stand inside the bell's ellipse are drafted.
                // Bots and those already enlisted keep what they have.
                if (!slot_is_player(j) || sf::colosseum_crew(o.state) != kCrewNone) continue;
                if (!in_colosseum_ellipse(combatant_world_pos(o.state), kBellRadiusX, kBellRadiusZ)) continue;
                // Each draftee joins the smaller crew, and a tie goes to red. From 2 red and 0
                // blue, three draftees go blue, blue, red, which ends at 3 to 2.
                if (blue < red) {
                    sf::colosseum_crew(o.state) = kCrewBlue;
                    ++blue;
                } else {
                    sf::colosseum_crew(o.state) = kCrewRed;
                    ++red;
                }
            }
            c.sluice_closed = 1;
            // A horn already sounding, say from a winch closed just before, is left to run rather
            // than started again.
            if (c.flood_timer_s < kHornEnd_s && !(c.horn_s > 0.0f)) sound_horn(st.entity_id, at);
            c.match_state = kMatchRunning;
            c.match_time_s = 0.0f;
            emit(CombatEventKind::ColosseumStandard, st.entity_id, 0, at, 3, 1.0f,
                 "NAUMACHIA MATCH BEGUN - Sink the Rival Brig!");
            continue;
        }
        if (is_near_colosseum_wave_lever(arena, wp)) {
            s.interact_pressed = 0;
            // Stepped before the name is looked up, so the message announces the mode now in
            // force.
            c.wave_mode = static_cast<uint8_t>((c.wave_mode + 1) % 3);
            emit(CombatEventKind::WorldImpact, st.entity_id, 0, kColosseumWaveLeverPos, 242, 2.0f,
                 kWaveModeNames[c.wave_mode]);
            continue;
        }
        // Without the Ready phase the press is not consumed here and stays for the later handlers.
        if (st.phase == CombatPhase::Ready && is_near_joust_lance_rack(arena, wp)) {
            s.interact_pressed = 0;
            wear_test_weapon(s, kWeaponJoustingLance, 1, martial::kDriverDirectional);
            save_slot_base_build(i);
            repose_slot(i);
            emit(CombatEventKind::EquipDone, st.entity_id, 0, wp, kWeaponJoustingLance, 1.0f, "Jousting Lance");
        }
    }
}

// One press does one thing, tried in this order: leave the war table, take command of it, stand
// up, sit down. Standing must come before sitting, or a seated player's press would look for a
// seat again.
void ArenaSim::press_war_room_and_seats() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        if (st.phase == CombatPhase::CommandingWarTable) {
            release_war_room_command(st.player_id);
            s.interact_pressed = 0;
            continue;
        }
        if (personal_island.active != 0 && assume_war_room_command(st.player_id, 0, false)) {
            s.interact_pressed = 0;
            continue;
        }
        if (seat_id(st) != 0) {
            RegionSeat seat;
            if (find_region_seat(*this, seat_id(st), seat)) {
                // A bench sitter was never moved, so the stand-up point is worked out from where
                // they are; a chair sitter's comes from the chair.
                st.pos = seat_stand_up_point(seat.bench ? st.pos : seat.position, seat.yaw);
            }
            // Cleared even when the seat can't be found, so nobody stays stuck in a seat that no
            // longer resolves.
            seat_id(st) = 0;
            s.interact_pressed = 0;
            continue;
        }
        // Someone aboard a ship, mounted or on a rope does not sit: seating writes a position and
        // stops all motion, which would clash with being carried.
        if (st.phase != CombatPhase::Ready || st.parent_ship_id != 0 || st.mount_id != 0 ||
            st.attached_rope_id != 0) {
            continue;
        }
        const Vec3 wp = combatant_world_pos(st);
        // This asks whether a chair is near at all, held or not. An inn's bench is considered only
        // when none is, so a full tavern table does not turn into a bench.
        if (nearest_world_tavern_seat(arena, wp, kTavernSeatReachM) == nullptr) {
            // An island inn serves as a bench: anyone may share it, and the
            // sitter stays where it stands.
            if (const IslandBuildingNet* inn = nearest_bench_inn(*this, wp)) {
                // Bench ids fill a block of 64 starting at kFirstBenchSeatId; inn id 70 gives
                // offset 6.
                seat_id(st) = static_cast<uint8_t>(kFirstBenchSeatId + inn->id % 64);
                st.vel = Vec3{};
                cf::status_flags(st) |= cf::kStatusGrounded;
                s.interact_pressed = 0;
            }
            continue;
        }
        // Every seat in reach held: the press stays for the later handlers.
        const WorldTavernSeatDef* seat = nearest_free_tavern_seat(*this, i, wp);
        if (seat == nullptr) continue;
        // Written at once, so a player in a later slot who presses in the same tick already sees
        // this chair as held. The lower slot wins.
        seat_id(st) = seat->seat_id;
        st.pos = seat->position;
        st.yaw = seat->yaw;
        st.vel = Vec3{};
        cf::status_flags(st) |= cf::kStatusGrounded;
        s.interact_pressed = 0;
    }
}

void ArenaSim::press_resource_turn_in() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        // With nothing carried there is nothing to hand in, and the press goes on to the later
        // handlers.
        if (s.resource_counts.timber == 0 && s.resource_counts.stone == 0 && s.resource_counts.ore == 0) continue;
        if (try_turn_in_carried_resources(s.state.player_id)) s.interact_pressed = 0;
    }
}

void ArenaSim::press_resource_nodes() {
    // Cooldowns run down here whether or not anyone presses, so this must be called exactly once
    // per tick. The clamp lands on exactly 0, which is what makes the comparison with 0.0f below
    // dependable.
    for (ResourceNodeNet& n : island_nodes) n.remaining = std::max(n.remaining - kRegionDt, 0.0f);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        const Vec3 wp = combatant_world_pos(s.state);
        ResourceNodeNet* best = nullptr;
        float best_d = 0.0f;
        for (ResourceNodeNet& n : island_nodes) {
            if (n.remaining != 0.0f || std::fabs(n.pos.y - wp.y) > kNodeReachY_m) continue;
            const float d = plan_dist_sq(n.pos, wp);
            if (d > kNodeReachSq_m2) continue;
            // A tie goes to the later node in the list.
            if (best == nullptr || d <= best_d) {
                best = &n;
                best_d = d;
            }
        }
        if (best == nullptr) continue;
        s.interact_pressed = 0;
        ResourceNodeNet& n = *best;
        // The ordinary cooldown is set first, and the cases below replace it where a node behaves
        // differently. It also closes the node to a later slot pressing in the same tick.
        n.remaining = kNodeCooldown_s;
        FloraDisturbance flora_result{};
        int32_t amount = 2;
        switch (n.kind) {
            case kNodeKindGeneric: {
                const Vec3 wind = flora_region_wind(tick);
                flora_result = flora.disturb_slot(n.id, FloraDisturbanceCause::Cut, flora_now_sec(), wind);
                if (flora_result.disturbed != 0) {
                    float regrowth_s = 1200.0f;
                    if (flora.fast_growth == 0) {
                        const FloraPlantSlot* plant = flora.slot_for_id(n.id);
                        const float maturity = plant != nullptr ? static_cast<float>(plant->hash & 0xFFu) : 255.0f;
                        // The hash's low byte spreads regrowth from half an hour to three hours: 0
                        // gives 1800 s and 255 gives 10800 s. A plant that can't be found counts
                        // as 255, the longest wait.
                        regrowth_s = (maturity / 255.0f * 2.5f + 0.5f) * 3600.0f;
                    }
                    // A faster flora clock shortens the wait, but not below the ordinary cooldown:
                    // 1800 s at a scale of 60 would be 30 s and is raised to 45. The minimum scale
                    // guards the division.
                    n.remaining = std::max(regrowth_s / std::max(flora.time_scale, kFloraMinTimeScale), kNodeCooldown_s);
                } else {
                    n.remaining = kNodeSpent_s;
                }
                break;
            }
            case kNodeKindIronVein:
                s.resource_counts.ore = static_cast<uint8_t>(
                    std::min<int>(s.resource_counts.ore + 2, kCarryCapRegionInteractions));
                if (personal_island.active != 0) {
                    if (personal_island.starter_mine_iron > 0) {
                        // Each press on an active island's vein uses one charge. The breach fires
                        // on the press that takes the count from 1 to 0; later ones find zero and
                        // go to the outer else, so it does not fire again.
                        personal_island.starter_mine_iron -= 1;
                        island_mined_ore += 2;
                        if (personal_island.starter_mine_iron == 0) {
                            n.remaining = kNodeSpent_s;
                            trigger_starter_mine_breach(s.state.entity_id, s.state.player_id);
                        } else {
                            // While charges remain the vein reopens after a quarter of a second
                            // instead of the ordinary 45.
                            n.remaining = kNodeMineCharge_s;
                        }
                    } else {
                        n.remaining = kNodeSpent_s;
                    }
                }
                break;
            case kNodeKindTimberGrove:
                s.resource_counts.timber = static_cast<uint16_t>(
                    std::min<int>(s.resource_counts.timber + 3, kCarryCapRegionInteractions));
                amount = 3;
                break;
            case kNodeKindCutStone:
                s.resource_counts.stone = static_cast<uint8_t>(
                    std::min<int>(s.resource_counts.stone + 3, kCarryCapRegionInteractions));
                if (personal_island.active != 0) {
                    // The stockpile saturates: a long gathering session never wraps it to nothing.
                    personal_island.cut_stone = static_cast<uint16_t>(std::min<int>(personal_island.cut_stone + 3, UINT16_MAX));
                }
                amount = 3;
                break;
            default:
                break;
        }
        // The amount is the node's nominal yield, not what fitted under the carry cap: at 98
        // timber the load grows by 1 and the event still says 3. The flora result stays blank for
        // kinds other than the generic one.
        harvests.push_back(ResourceHarvestEvent{s.state.player_id, n.kind, flora_result, amount});
        emit(CombatEventKind::Harvest, s.state.entity_id, 0, n.pos, n.kind, static_cast<float>(amount), {});
    }
}

void ArenaSim::press_sealed_tomb() {
    if (sealed_tomb_a.empty() || sealed_tomb_claimed != 0) return;
    const IslandBiome biome = active_island_biome();
    // Tests an upright cylinder: height within dy, and distance on the plane within r.
    auto near = [](const Vec3& p, const Vec3& spot, float dy, float r) {
        return std::fabs(p.y - spot.y) <= dy && plan_dist_sq(p, spot) <= r * r;
    };
    auto at_tomb = [&](const Vec3& p) {
        // An active generated layout replaces the fixed spots altogether: its chambers of kind 7
        // and its exit portal are the places that count.
        if (layout_active == 1) {
            for (const ChamberNode& ch : layout.chambers) {
                if (ch.kind == 7 && near(p, Vec3{ch.center.x, ch.floor_y, ch.center.z}, 2.6f, 3.6f)) return true;
            }
            return layout.is_near_exit_portal(p);
        }
        if (arena != ArenaId::BiomeIsland) return near(p, Vec3{0.0f, 0.0f, -8.35f}, 2.6f, 3.6f);
        if (biome == IslandBiome::HomeFjord) {
            return near(p, Vec3{0.0f, 0.05f, -37.0f}, 2.6f, 3.6f) || near(p, Vec3{-6.0f, 13.6f, 38.0f}, 2.8f, 5.5f);
        }
        const IslandBiomeConfig& row = island_biome_config(biome);
        const float far_z = row.trail_end_z;
        // The second spot's height is sampled from the terrain with the island's own seed, so the
        // height band sits around the ground there.
        const Vec3 second{0.0f, sample_island_height(procgen_desc.seed, biome, 0.0f, far_z), far_z};
        return near(p, Vec3{0.0f, 0.65f, row.trail_start_z + 3.5f}, 2.6f, 3.6f) || near(p, second, 2.8f, 5.5f);
    };
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        // Eligibility is tested first, which spares ineligible players the terrain sampling in
        // at_tomb.
        if (s.tomb_eligible == 0 || !at_tomb(combatant_world_pos(s.state))) continue;
        // A refused claim keeps the press and lets the next slot try. A successful one ends the
        // pass, because the claimed test at the top is not repeated inside the loop.
        if (claim_sealed_tomb(s.state.player_id)) {
            s.interact_pressed = 0;
            return;
        }
    }
}

// Works in two stages. Until the gate falls, during a siege, it is attackers' swings that count
// and no press is read. Once it has fallen, an attacker's press first captures the standard, which
// opens the vault, and a further press plunders it.
void ArenaSim::press_guild_fortress() {
    if (arena != ArenaId::GuildFortress) return;
    GuildFortressState& f = fortress;
    // A fortress without a guild has no defenders; without the zero test, combatants with no guild
    // would count as its own.
    auto defender = [&](const CombatantState& st) { return f.guild_id != 0 && st.guild_id == f.guild_id; };
    if (f.gate_fallen != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            if (!slot_is_interacting(i)) continue;
            CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (defender(s.state)) continue;
            const Vec3 wp = combatant_world_pos(s.state);
            // The vault must be open and unplundered, so one press in the whole siege gets the
            // cargo. As the slots are walked in order, a later slot can plunder in the tick an
            // earlier one opened it.
            if (f.vault_open != 0 && f.vault_plundered == 0 && length(wp - Vec3{0.0f, 0.0f, -17.0f}) <= 4.0f) {
                s.interact_pressed = 0;
                f.vault_plundered = 1;
                // Added as an int and then capped, so 254 becomes 255 instead of wrapping to 0.
                cf::carried_cargo(s.state) = static_cast<uint8_t>(std::min(cf::carried_cargo(s.state) + 2, 255));
                fortress_plunders.push_back(FortressPlunderEvent{s.state.player_id, s.state.guild_id, f.guild_id, 2});
                emit(CombatEventKind::PlunderCrateLooted, s.state.entity_id, 0, wp + Vec3{0.0f, 1.2f, 0.0f}, 2, 2.0f,
                     {});
            } else if (f.vault_open == 0 && length(wp - Vec3{0.0f, 0.0f, -4.0f}) <= 3.6f) {
                s.interact_pressed = 0;
                f.vault_open = 1;
                f.standard_captured = 1;
                // The capturer carries the standard off on its back.
                cf::set_war_standard(s.state, true);
                emit(CombatEventKind::WarStandardCaptured, s.state.entity_id, 0, Vec3{0.0f, 1.6f, -4.0f}, 0, 0.0f, {});
            }
        }
        return;
    }
    if (f.siege_active == 0) return;
    // The top bit of the mask's second word stands for the gate. It is set on the first contact,
    // so a swing that stays in Release for several ticks damages the gate once.
    constexpr uint64_t kGateBit = 1ull << 63;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        // No player test here: an attacking bot's swing counts too.
        if (s.active != 1 || st.phase != CombatPhase::Release || defender(st)) continue;
        const Vec3 wp = combatant_world_pos(st);
        // A square 8 m on a side around x 0, z 9.5; height is not considered.
        if (std::fabs(wp.x) > 4.0f || std::fabs(wp.z - 9.5f) > 4.0f) continue;
        if ((s.swing_hit_mask.bits[1] & kGateBit) != 0) continue;
        s.swing_hit_mask.bits[1] |= kGateBit;
        uint8_t row = 1;
        if (cf::custom_loadout(st) != 0) {
            // The modulo keeps the row inside the weapon table whatever the field holds.
            row = static_cast<uint8_t>(cf::weapon(st) % kWeaponCount);
        } else {
            constexpr uint8_t kLoadoutRow[5] = {0, 1, 2, 6, 5};
            // Preset loadouts map to weapon rows by this table, so loadout 3 uses row 6; a number
            // of 5 or more falls back to row 1.
            row = st.loadout < 5 ? kLoadoutRow[st.loadout] : 1;
        }
        const WeaponStats& w = weapon_row(row);
        const uint8_t kind = cf::attack_u8(st);
        float damage = kind == 3 || kind == 4 ? w.overhead_damage : kind == 5 ? w.stab_damage : w.slash_damage;
        // An unknown driver number is replaced by the default for the weapon row before it is
        // compared.
        const uint8_t driver = st.martial_driver < martial::kDriverCount ? st.martial_driver
                                                                         : martial::default_driver_for_weapon(row);
        if (driver == martial::kDriverRiggingBreaker) damage *= 2.0f;
        // Damage lands before the club wears below, so the blow that shatters a club still counts.
        damage_fortress_gate(st.player_id, damage);
        if (cf::custom_loadout(st) != 0 && cf::weapon(st) == kWeaponLooseBoneClub) {
            const uint8_t club = st.bone_club;
            // The low three bits hold the hits left, and both 0 and 1 mean this is the last. From
            // 0x0B (3 hits) the club goes to 0x0A, then 0x09, and the third blow shatters it. Bits
            // 3 and 4 are carried through unchanged.
            const int hits = (club & 0x6) != 0 ? (club & 0x7) : 1;
            if (hits <= 1) {
                st.bone_club = 0;
                cf::status_flags(st) |= cf::kStatusEmptyHanded;
                cf::mend_charges(st) = static_cast<uint8_t>(std::min(cf::mend_charges(st) + 1, 12));
                emit(CombatEventKind::BoneClubShattered, st.entity_id, 0, wp + Vec3{0.0f, 1.1f, 0.0f}, 0, 0.0f, {});
            } else {
                st.bone_club = static_cast<uint8_t>((club & 0x18) | std::min(hits - 1, 3));
            }
        }
    }
}

// Runs on bucket_action rather than the interact press, so it neither needs nor consumes one.
// Values other than 1 and 2 are dropped.
void ArenaSim::handle_bucket_requests() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_player(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        const uint8_t req = s.bucket_action;
        if (req == 0) continue;
        // Cleared before the able test, so a request made while out of the fight is discarded
        // instead of waiting for recovery.
        s.bucket_action = 0;
        if (!slot_is_able(i)) continue;
        const uint64_t pid = s.state.player_id;
        if (req == 2) {
            if (!refill_bucket_at_barrel_or_water(pid)) harvest_timber_or_repair(pid);
        } else if (req == 1) {
            douse_with_bucket(pid);
        }
    }
}

void ArenaSim::press_help_and_pets() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        const Vec3 wp = combatant_world_pos(s.state);
        int best = -1;
        float best_d = 0.0f;
        for (int j = 0; j < kCombatantSlotCount; ++j) {
            const CombatantSlot& o = slots[static_cast<size_t>(j)];
            if (j == i || o.active != 1) continue;
            const uint8_t ph = cf::phase_u8(o.state);
            if (ph != combat_phase::kDowned && ph != combat_phase::kReassembling) continue;
            // Skips a fallen combatant only if it is both unallied and open to attack; a stranger
            // who can't be fought may still be helped.
            if (!is_allied_combatant(s.state, o.state) && can_combatants_engage(s.state, o.state)) continue;
            const float d_pos = length(combatant_world_pos(o.state) - wp);
            // The posed body can lie apart from the state's position, so being close to either one
            // is enough.
            const float d_body = length(poses[static_cast<size_t>(j)].bones[0].pos - wp);
            const float d = std::min(d_pos, d_body);
            if (d > kReviveReach_m) continue;
            if (best < 0 || d <= best_d) {
                best = j;
                best_d = d;
            }
        }
        if (best >= 0) {
            // This just records who is helping, by entity id. If two helpers pick the same
            // combatant in one tick, the later slot's id stands.
            slots[static_cast<size_t>(best)].reviver_id = s.state.entity_id;
            s.interact_pressed = 0;
            continue;
        }
        // Reached only when nobody is there to help up, so a pet nearby can't take the press from
        // a fallen friend.
        if (s.state.player_id != 0 && s.state.parent_ship_id == 0 &&
            (try_greet_or_feed_nearby_pet(i) || trigger_mausoleum_kinematic_lift_interact(i))) {
            s.interact_pressed = 0;
        }
    }
}

void ArenaSim::press_graft_and_bone_club() {
    // Any combatant's press, not a player's alone: a disarmed bot presses
    // interact to take up a loose bone as a club (and holds it back while a
    // friend with severed bones stands near, whose graft it would take).
    auto pending = [this](int i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        return s.active == 1 && s.interact_pressed == 1 && slot_is_able(i);
    };
    // Grafts are finished for all slots before anyone looks for a club. In a single loop a low
    // slot could pick up as a weapon the bone a later slot was about to graft.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (pending(i) && graft_nearest_limb_for_slot(i)) slots[static_cast<size_t>(i)].interact_pressed = 0;
    }
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (pending(i) && (cf::status_flags(s.state) & cf::kStatusEmptyHanded) != 0 && try_pickup_loose_bone_club(i)) {
            s.interact_pressed = 0;
        }
    }
}

void ArenaSim::press_hub_teleports_and_ropes() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        const uint64_t pid = s.state.player_id;
        // Passengers of a ship are left out, so one passing a pad is not pulled off the deck.
        if (arena == ArenaId::GraveyardHub && s.state.parent_ship_id == 0) {
            const Vec3 wp = combatant_world_pos(s.state);
            if (length(wp - kCoveTeleport) <= kTeleportReach_m) {
                // The press is consumed along with the move; left standing, it would reach the
                // handlers after this one from the new place.
                relocate_player(pid, Vec3{3.5f, 9.55f, 17.5f}, 0.0f);
                s.interact_pressed = 0;
                continue;
            }
            if (length(wp - kHillTeleport) <= kTeleportReach_m) {
                relocate_player(pid, Vec3{-47.5f, 0.85f, 45.5f}, kPi);
                s.interact_pressed = 0;
                continue;
            }
        }
        // A climber's press lets go of the boss; the press stays for the
        // handlers after this one.
        if (sf::climbed_boss_id(s.state) != 0) {
            release_boss_climb(pid, false);
            continue;
        }
        // Letting go of a rope comes first and is tried only by someone holding one. Otherwise, or
        // if the release fails, a boss is tried before a new rope.
        if ((s.state.attached_rope_id != 0 && release_rope_swing(pid)) || grab_boss_climb(pid) ||
            grab_rope_swing(pid, 0)) {
            s.interact_pressed = 0;
        }
    }
}

void ArenaSim::press_ship_and_vault() {
    bool any = false;
    // Looks for a press first, so a tick without one skips copying the ships.
    for (int i = 0; i < kCombatantSlotCount && !any; ++i) any = slot_is_interacting(i);
    if (!any) return;
    ship_states_.clear();
    // The copy is made once, before any helm is toggled, and serves all the presses in this pass.
    for (const ShipSlot& sh : ships) ship_states_.push_back(sh.net);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        const uint64_t pid = s.state.player_id;
        // A ship records its helmsman by the combatant's entity id, not the player's.
        const uint64_t eid = s.state.entity_id;
        bool at_helm = false;
        // The zero test keeps a combatant without an entity id from matching a ship whose helmsman
        // field is zero.
        for (const ShipState& sh : ship_states_) at_helm = at_helm || (eid != 0 && sh.helmsman_id == eid);
        HearthBindKind kind{};
        bool bindable = false;
        const int r = resolve_ship_or_vault_interact(arena, s.state, combatant_world_pos(s.state), &ship_states_, pid,
                                                     at_helm, &kind, &bindable, nullptr);
        if (r == static_cast<int>(InteractTarget::VaultChest)) {
            s.interact_pressed = 0;
            // The chest takes the press even when it can't be bound; the binding is queued only if
            // it can.
            if (bindable) chest_bind_interactions.emplace_back(pid, kind);
        } else if (r == static_cast<int>(InteractTarget::Helm)) {
            s.interact_pressed = 0;
            toggle_ship_helm(pid);
        }
    }
}

void ArenaSim::press_salvage_and_ranged() {
    // A salvaged wreck stays salvaged for the life of the region.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        // The ranged action is tried only when there was no wreck to salvage. If both decline, the
        // press remains.
        if (try_salvage_sunken_wreck(i) || try_ranged_contextual_interact(i)) {
            slots[static_cast<size_t>(i)].interact_pressed = 0;
        }
    }
}

void ArenaSim::press_ground_loot() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (!slot_is_interacting(i)) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        bool grapple_reset = false;
        if (!try_pickup_ground_loot_for_slot(i, &grapple_reset)) continue;
        s.interact_pressed = 0;
        // The pickup reports through the flag that the grapple must start over; one already stowed
        // is left as it is.
        if (grapple_reset && s.verlet_grapple.phase != martial::kGrappleStowed)
            s.verlet_grapple = martial::VerletGrappleRuntime{};
    }
}

// Must run after the other handlers, since it clears every remaining press, bots' included. A
// press that survived would be acted on again in the next tick.
void ArenaSim::press_fallback() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.interact_pressed == 0) continue;
        // Cleared before the player and able tests, so a press from a bot or a fallen player is
        // dropped too.
        s.interact_pressed = 0;
        if (!slot_is_player(i) || !slot_is_able(i)) continue;
        const uint64_t pid = s.state.player_id;
        // Tried in order until one succeeds; the outcome changes nothing else, because the press
        // is already gone.
        if (refill_bucket_at_barrel_or_water(pid) || harvest_timber_or_repair(pid) ||
            harvest_living_flora_or_charcoal(pid) || try_sling_fallback_stone_scoop(i)) {
            continue;
        }
    }
}

}  // namespace tw
