// The viewer snapshot: the world one player sees of the region
// this tick. The viewer first, then the others by priority class, squared
// distance and slot, within the cap; props, ships, flotsam and the other
// lists; the flora blob by its per-viewer resend cadence. Built into a reused
// message and encoded with the snapshot codec into a reused buffer, so a warm
// build and encode allocate nothing (but the flora blob's rebuild, at most
// once per flora second, and a new viewer's first flora entry).
//
// The flora resend entry and the blob cache are the build's only writes, and
// they are made in advance_flora_sync; everything after reads the region
// alone (the physics reads are lookups), so the server builds all its
// viewers' snapshots at once on the region's worker pool.
//
// What is the same for every viewer (each combatant's ranking facts, the
// grapples, the music intensity and, for a batch, each combatant's encoded
// record) is gathered once into the snapshot share before the viewers'
// builds; a viewer's build then ranks and picks from it, and the batch's
// encoder copies the picked records instead of encoding them again.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "server/sim/core/ally_check.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/snapshot_io.h"
#include "shared/protocol/snapshot_set_pieces.h"

namespace tw {

namespace {

float dist2(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

uint8_t ArenaSim::compute_boss_combat_intensity() const {
    float x = alarm_level * 0.72f;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        const uint8_t a = sf::mob_archetype(s.state);
        if (a < 4 || a > 7 || sf::phase(s.state) == sf::kPhaseDead) continue;
        const uint8_t ph = sf::phase(s.state);
        if (ph == combat_phase::kWindup || ph == combat_phase::kRelease || s.state.boss_phase != 0) {
            x = 1.0f;
        } else {
            x = std::max(x, 0.78f);
        }
    }
    if (arena == ArenaId::GuildFortress && fortress.siege_active != 0) x = std::max(x, 0.65f);
    return fraction_to_byte(x);
}

static_assert(kCombatantSlotCount <= kMaxSnapshotCombatants, "one candidate per slot");
static_assert(kCombatantSlotCount <= 256, "a share entry's index fits the ranking key's low byte");

namespace {

// Ranking key of a candidate: class (0 engaged, 1 others, 2 dead) above the
// squared distance above the share entry (slot order). The distance is a sum
// of squares, never negative, and the bit patterns of floats that are not
// negative order as the floats do, so the keys order as (class, distance,
// slot) compare.
uint64_t rank_key(uint32_t klass, float dist2, size_t entry) {
    return (static_cast<uint64_t>(klass) << 40) | (static_cast<uint64_t>(std::bit_cast<uint32_t>(dist2)) << 8) |
           static_cast<uint64_t>(entry);
}
constexpr uint64_t kRankEntryMask = 0xFF;

bool swinging_phase(uint8_t ph) {
    return ph == combat_phase::kWindup || ph == combat_phase::kRelease || ph == combat_phase::kKick ||
           ph == combat_phase::kKickAlt || ph == combat_phase::kChannellingAether;
}

constexpr uint16_t kSkullBoneBit = 1u << static_cast<unsigned>(BoneId::Skull);
constexpr float kRecentBlow_s = 8.0f;

}  // namespace

void ArenaSim::prepare_snapshot_share(bool with_records, uint64_t batch) const {
    SnapshotShare& share = snapshot_share_;
    share.entries.clear();
    share.records.clear();
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        SnapshotShare::Entry& e = share.entries.emplace_back();
        e.slot = i;
        e.recent_attacker = s.last_attacker_age_s < kRecentBlow_s ? s.last_attacker_slot : -1;
        e.player_id = s.state.player_id;
        e.world_pos = combatant_world_pos(s.state);
        e.ai = sf::is_ai(s.state) ? 1 : 0;
        const uint8_t ph = sf::phase(s.state);
        e.dead = ph == sf::kPhaseDead ? 1 : 0;
        const bool blazing = sf::blazing_skull(s.state) != 0 && ph != sf::kPhaseDowned && ph != sf::kPhaseReviving &&
                             (lineage_traits(sf::lineage(s.state)).flame_outlives_skull ||
                              (s.state.missing_bones & kSkullBoneBit) == 0);
        e.engaged = swinging_phase(ph) || blazing ? 1 : 0;
        e.record_offset = 0;
        e.record_size = 0;
        if (with_records) {
            const size_t at = share.records.size();
            share.records.resize(at + kCombatantMaxWireBytes);
            const size_t n = encode_combatant_record(s.state, share.records.data() + at);
            share.records.resize(at + n);
            e.record_offset = static_cast<uint32_t>(at);
            e.record_size = static_cast<uint32_t>(n);
        }
    }
    share.has_records = with_records;
    share.batch = batch;
    gather_ally_facts(*this, share);
    share.intensity = compute_boss_combat_intensity();
    snap_grapples(share.grapples);
}

const std::vector<EncodedCombatant>& ArenaSim::encode_chosen_combatants(ViewerSnapshotScratch& scratch) const {
    const SnapshotShare& share = snapshot_share_;
    scratch.encoded.clear();
    // Records not in the share (ghosts, states changed for this viewer) are
    // encoded into the spill, sized once for a full list so that the
    // pointers handed out stay put.
    if (scratch.spill.size() < kMaxSnapshotCombatants * kCombatantMaxWireBytes) {
        scratch.spill.resize(kMaxSnapshotCombatants * kCombatantMaxWireBytes);
    }
    size_t spilled = 0;
    for (size_t k = 0; k < scratch.chosen_count; ++k) {
        const int32_t e = scratch.chosen_entry[k];
        if (e >= 0 && share.has_records) {
            const SnapshotShare::Entry& entry = share.entries[static_cast<size_t>(e)];
            scratch.encoded.push_back({share.records.data() + entry.record_offset, entry.record_size});
            continue;
        }
        uint8_t* at = scratch.spill.data() + spilled;
        const size_t n = encode_combatant_record(*scratch.chosen[k], at);
        spilled += n;
        scratch.encoded.push_back({at, n});
    }
    return scratch.encoded;
}

WorldSnapshotMsg ArenaSim::build_snapshot(uint64_t viewer, size_t max_combatants) const {
    WorldSnapshotMsg out;
    build_snapshot_into(viewer, max_combatants, out);
    return out;
}

size_t ArenaSim::build_and_encode_snapshot(uint64_t viewer, size_t max_combatants, WorldSnapshotMsg& scratch,
                                           std::vector<uint8_t>& buffer) const {
    build_snapshot_into(viewer, max_combatants, scratch);
    return encode_snapshot(scratch, buffer);
}

// `out` is default-constructed or was filled by this function before: the
// lists are cleared (keeping their capacity) and every field written here is
// rewritten; fields not written here stay at their defaults.
void ArenaSim::build_snapshot_into(uint64_t viewer, size_t max_combatants, WorldSnapshotMsg& out) const {
    const bool flora_blob = advance_flora_sync(viewer);
    prepare_snapshot_share(false, 0);
    build_viewer_snapshot(viewer, max_combatants, flora_blob, snapshot_scratch_, out, true);
}

void ArenaSim::build_viewer_snapshot(uint64_t viewer, size_t max_combatants, bool flora_blob,
                                     ViewerSnapshotScratch& scratch, WorldSnapshotMsg& out,
                                     bool combatant_states) const {
    snap_header(viewer, out);
    Vec3 vpos{};
    const int viewer_entry = snap_viewer(viewer, out, vpos);
    const size_t cap = std::clamp<size_t>(max_combatants, 1, kMaxSnapshotCombatants);
    snap_combatants(viewer_entry, vpos, cap, scratch);
    // The ships first: a ghost on a deck goes out on the ship the message lists.
    snap_props_ships_and_shots(scratch, out);
    snap_ghost_combatants(viewer_entry, vpos, cap, out.ships, scratch);
    out.combatants.clear();
    if (combatant_states) {
        for (size_t k = 0; k < scratch.chosen_count; ++k) out.combatants.push_back(*scratch.chosen[k]);
    }
    snap_flora(flora_blob, out);
    out.grapples.assign(snapshot_share_.grapples.begin(), snapshot_share_.grapples.end());
    snap_sea_mounts_doors_fire(viewer_entry, vpos, out);
    snap_island_and_buildings(out);
    // 13. Crow flocks and bat roosts, as many as the message carries.
    out.crow_murders.assign(crow_flocks.begin(), crow_flocks.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                          crow_flocks.size(), kMaxSnapshotCrowMurders)));
    out.bat_roosts.assign(cave_bat_roosts.begin(),
                          cave_bat_roosts.begin() +
                              static_cast<std::ptrdiff_t>(std::min(cave_bat_roosts.size(), kMaxSnapshotBatRoosts)));
    // 14. This tick's weather: the client foretells from it how long a fire may burn.
    out.weather_wetness = fraction_to_byte(weather_now.wetness);
    out.weather_intensity = fraction_to_byte(weather_now.intensity);
    snap_ropes_pets_and_stores(viewer, viewer_entry, out);
}

namespace {

template <typename T>
void assign_capped(std::vector<T>& out, const std::vector<T>& from, size_t cap) {
    out.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(from.size(), cap)));
}

}  // namespace

// 16, 18 and 22. The region's ropes, slicks and struts and its foraging pets,
// each within what the message carries; the viewer's wallet gold (the hub
// later writes the session's own over it) and its carried stone and ore, the
// two counter bytes read as one little-endian word.
void ArenaSim::snap_ropes_pets_and_stores(uint64_t viewer, int viewer_entry, WorldSnapshotMsg& out) const {
    assign_capped(out.action_ropes, action_ropes, kMaxActionRopes);
    assign_capped(out.surface_slicks, surface_slicks, kMaxSurfaceSlicks);
    assign_capped(out.weak_struts, weak_struts, kMaxWeakStruts);
    assign_capped(out.pet_roamers, pet_roamers, kMaxGroundPetRoamers);
    static const WorldSnapshotMsg kFresh{};
    const auto gold = wallet_gold.find(viewer);
    out.viewer_value = gold != wallet_gold.end() ? gold->second : kFresh.viewer_value;
    out.structure_word = kFresh.structure_word;
    if (viewer_entry >= 0) {
        const int slot = snapshot_share_.entries[static_cast<size_t>(viewer_entry)].slot;
        const CombatantSlot& v = slots[static_cast<size_t>(slot)];
        out.structure_word = pack_carried_stone_iron(v.resource_counts.stone, v.resource_counts.ore);
    }
}

namespace {

// The colosseum and the lift in the structure values; the quest site in the
// goal block's region flags and markers.
void vsnap_set_pieces(const ArenaSim& sim, WorldSnapshotMsg& out) {
    const ColosseumState& c = sim.colosseum;
    ColosseumSnapshotView v;
    v.water_level = c.flood_level;
    v.sluice = c.sluice_closed;
    v.floor_doors = c.hypogeum_door;
    v.horn = c.horn_byte;
    v.wave_pattern = c.wave_mode;
    v.match_state = c.match_state;
    v.red_wins = c.red_wins;
    v.blue_wins = c.blue_wins;
    v.match_time_s = c.match_time_s;
    v.lift_level = c.lift_level;
    pack_colosseum_view(v, out.structure_values);
    out.structure_word = 0;
    const QuestSiteState& q = sim.quest_site;
    uint8_t flags = 0;
    if (q.basecamp == 1) flags |= kQuestFlagBasecamp;
    if (q.basecamp_lit != 0) flags |= kQuestFlagBasecampLit;
    if (q.contraption == 1) flags |= kQuestFlagContraption | (q.unsealed != 0 ? kQuestFlagUnsealed : 0);
    if (sim.quest_cocoon.present != 0) flags |= kQuestFlagCaptive | (sim.quest_cocoon.cut != 0 ? kQuestFlagCaptiveFreed : 0);
    if (sim.procgen_flag != 0) flags |= kQuestFlagGeneratedLevel;
    out.goal_flags = flags;
    out.marker_a = q.basecamp_point;
    out.marker_b = sim.quest_cocoon.present != 0 ? sim.quest_cocoon.position : q.portcullis_point;
}

}  // namespace

// 2. Header.
void ArenaSim::snap_header(uint64_t viewer, WorldSnapshotMsg& out) const {
    out.tick = tick;
    out.region_flags = static_cast<uint8_t>((pure_tourney_law == 1 ? kRegionFlagTourneyLaw : 0) + procgen_flag);
    out.chart_pin_active = 0;
    out.chart_pin_kind = 0;
    out.chart_pin_x = 0;
    out.chart_pin_z = 0;
    for (const auto& [pid, pin] : chart_pins) {
        if (pid != viewer || pin.active != 1) continue;
        out.chart_pin_active = 1;
        out.chart_pin_kind = pin.kind;
        out.chart_pin_x = pin.x;
        out.chart_pin_z = pin.z;
        break;
    }
    const float t = static_cast<float>(tick) / 60.0f;
    const float a = std::sin(0.011f * t) * 0.24f - 0.68f;
    out.wind_dir_x = std::cos(a);
    out.wind_dir_z = std::sin(a);
    out.wind_speed = std::sin(0.019f * t + 1.1f) * 2.5f + 11.5f;
    out.fortress_gate_hp = fortress_gate_hp();
    out.fortress_gate_max_hp = fortress_gate_max_hp();
    out.fortress_flags = static_cast<uint8_t>((fortress.gate_fallen != 0 ? kSnapshotFortressGateBroken : 0) |
                                              (fortress.standard_captured != 0 ? kSnapshotFortressStandardCaptured : 0) |
                                              (fortress.siege_active != 0 ? kSnapshotFortressSiege : 0) |
                                              (arena == ArenaId::RaidSanctum && raid_rivalry == 0
                                                   ? kSnapshotFortressCoopRaid
                                                   : 0));
    out.sky_beacon_active = sky_beacon_visual.visible;
    out.sky_beacon_state = sky_beacon_visual.variant;
    out.sky_beacon_kind = sky_beacon_visual.boss_kind;
    out.sky_beacon_cell_x = sky_beacon_visual.cell_x;
    out.sky_beacon_cell_z = sky_beacon_visual.cell_z;
    out.sky_beacon_seconds = sky_beacon_visual.seconds;
    out.procgen = procgen_desc;
    vsnap_set_pieces(*this, out);
}


// 3. Viewer: its stores and position; the viewer's share entry (its slot is
// the first player's own warrior of that id), or -1 without one.
int ArenaSim::snap_viewer(uint64_t viewer, WorldSnapshotMsg& out, Vec3& viewer_pos) const {
    const std::vector<SnapshotShare::Entry>& entries = snapshot_share_.entries;
    int viewer_entry = -1;
    for (size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].player_id == viewer && entries[k].ai == 0) {
            viewer_entry = static_cast<int>(k);
            break;
        }
    }
    viewer_pos = Vec3{};
    out.ack_input_seq = 0;
    if (viewer_entry >= 0) {
        const SnapshotShare::Entry& e = entries[static_cast<size_t>(viewer_entry)];
        const CombatantSlot& v = slots[static_cast<size_t>(e.slot)];
        out.equipped_items = v.backpack;
        out.intake = v.intake;
        out.hotbar = v.hotbar;
        out.ack_input_seq = v.last_input_seq;
        viewer_pos = e.world_pos;
    } else {
        out.equipped_items = {};
        out.intake = {};
        out.hotbar = {};
    }
    return viewer_entry;
}

// 4. Combatants: the viewer, then the others by class, distance and slot.
// Engaged (class 0): swinging, allied, struck the viewer or struck by it
// within 8 s, or a lit blazing skull; dead last (class 2). Without a viewer
// every distance counts as 0. Past the room left, only the first by rank
// go; when all fit they go in slot order.
void ArenaSim::snap_combatants(int viewer_entry, const Vec3& vpos, size_t cap, ViewerSnapshotScratch& scratch) const {
    const SnapshotShare& share = snapshot_share_;
    scratch.chosen_count = 0;
    const SnapshotShare::Entry* v = nullptr;
    if (viewer_entry >= 0) {
        v = &share.entries[static_cast<size_t>(viewer_entry)];
        scratch.chosen[0] = &slots[static_cast<size_t>(v->slot)].state;
        scratch.chosen_entry[0] = viewer_entry;
        scratch.chosen_count = 1;
    }
    size_t n = 0;
    for (size_t k = 0; k < share.entries.size(); ++k) {
        if (static_cast<int>(k) == viewer_entry) continue;
        const SnapshotShare::Entry& e = share.entries[k];
        uint32_t klass = 0;
        float d2 = 0.0f;
        if (v == nullptr) {
            klass = e.dead != 0 ? 2 : 1;
        } else {
            if (e.dead != 0) {
                klass = 2;
            } else {
                const bool engaged = e.engaged != 0 || v->recent_attacker == e.slot ||
                                     e.recent_attacker == v->slot || allied_share_entries(share, *v, e);
                klass = engaged ? 0 : 1;
            }
            d2 = dist2(e.world_pos, vpos);
        }
        scratch.keys[n++] = rank_key(klass, d2, k);
    }
    const size_t room = cap > scratch.chosen_count ? cap - scratch.chosen_count : 0;
    uint64_t* const keys = scratch.keys.data();
    // The keys are distinct (the entry is in them), so the `room` smallest,
    // sorted, are the first `room` of a full sort, in the same order.
    const size_t take = std::min(n, room);
    if (n > room) {
        std::nth_element(keys, keys + take, keys + n);
        std::sort(keys, keys + take);
    }
    for (size_t k = 0; k < take; ++k) {
        const size_t e = static_cast<size_t>(keys[k] & kRankEntryMask);
        scratch.chosen[scratch.chosen_count] = &slots[static_cast<size_t>(share.entries[e].slot)].state;
        scratch.chosen_entry[scratch.chosen_count] = static_cast<int32_t>(e);
        ++scratch.chosen_count;
    }
}

namespace {

// The ship of the message (within what it carries) that a client finds under
// the id, as its combatant pass looks it up; null for none.
const ShipState* listed_ship(const std::vector<ShipState>& listed, uint64_t id) {
    if (id == 0) return nullptr;
    const size_t n = std::min(listed.size(), kMaxSnapshotShips);
    for (size_t i = 0; i < n; ++i) {
        if (listed[i].ship_id == id) return &listed[i];
    }
    return nullptr;
}

}  // namespace

// 5. Ghosts of neighbouring pods whose ids are not local combatants. A
// wandering monster the A-Life manager materialises takes a region slot of
// its own (materialize_tier1_monster), so it is ranked with the other
// occupied slots above and has no list of its own here. A ghost holds its
// position in the world, but a client takes a record that names a listed
// ship as standing on that ship's deck and carries it through the ship: a
// ghost on a listed ship goes out on its deck, as the region poses it
// (mirrored_world_pose), in the chosen record's patch.
void ArenaSim::snap_ghost_combatants(int viewer_entry, const Vec3& vpos, size_t cap,
                                     const std::vector<ShipState>& listed_ships,
                                     ViewerSnapshotScratch& scratch) const {
    if (scratch.chosen_count >= cap || ghost_combatants.empty()) return;
    scratch.extras.clear();
    for (const auto& [id, g] : ghost_combatants) {
        bool local = false;
        for (int i = 0; i < kCombatantSlotCount && !local; ++i) {
            const CombatantSlot& s = slots[static_cast<size_t>(i)];
            local = s.active == 1 && s.state.entity_id == g.state.entity_id;
        }
        if (local) continue;
        ViewerSnapshotScratch::Extra e;
        e.state = &g.state;
        e.klass = sf::phase(g.state) == sf::kPhaseDead ? 2 : 1;
        e.dist2 = viewer_entry >= 0 ? dist2(g.state.pos, vpos) : 0.0f;
        e.id = g.state.entity_id;
        scratch.extras.push_back(e);
    }
    std::sort(scratch.extras.begin(), scratch.extras.end(),
              [](const ViewerSnapshotScratch::Extra& x, const ViewerSnapshotScratch::Extra& y) {
                  if (x.klass != y.klass) return x.klass < y.klass;
                  if (x.dist2 != y.dist2) return x.dist2 < y.dist2;
                  return x.id < y.id;
              });
    if (scratch.patched.size() < kMaxSnapshotCombatants) scratch.patched.resize(kMaxSnapshotCombatants);
    for (const ViewerSnapshotScratch::Extra& e : scratch.extras) {
        const size_t k = scratch.chosen_count;
        if (k >= cap) break;
        scratch.chosen[k] = e.state;
        if (const ShipState* deck = listed_ship(listed_ships, e.state->parent_ship_id)) {
            scratch.patched[k] = mirrored_on_deck(*e.state, *deck);
            scratch.chosen[k] = &scratch.patched[k];
        }
        scratch.chosen_entry[k] = -1;
        ++scratch.chosen_count;
    }
}

// 6-10. Loose props, ships, flotsam, resource nodes, projectiles and barriers.
void ArenaSim::snap_props_ships_and_shots(ViewerSnapshotScratch& scratch, WorldSnapshotMsg& out) const {
    out.loose_props.clear();
    for (const LooseProp& p : loose_props) {
        if (out.loose_props.size() >= kMaxSnapshotLooseProps) break;
        if (!p.body || !phys::body_is_valid(p.body)) continue;
        LoosePropNet net = p.net;
        const Transform xf = phys::body_get_transform(p.body);
        net.pos = xf.pos;
        net.rot = xf.rot;
        if (net.kind == kPropBurningBrand && p.burn_s > 0.0f) {
            net.flags = 1;
        } else if (net.kind == 40) {
            net.flags = static_cast<uint8_t>((p.net.flags & 3u) * 2u);
        } else {
            net.flags = 0;
        }
        out.loose_props.push_back(net);
    }
    out.ships.clear();
    for (const ShipSlot& s : ships) out.ships.push_back(s.net);
    if (!ghost_ships.empty()) {
        scratch.ghost_ship_ids.clear();
        for (const auto& [id, g] : ghost_ships) {
            if (find_ship(g.ship.ship_id) == nullptr) scratch.ghost_ship_ids.push_back(id);
        }
        std::sort(scratch.ghost_ship_ids.begin(), scratch.ghost_ship_ids.end());
        for (uint64_t id : scratch.ghost_ship_ids) {
            if (out.ships.size() >= kMaxSnapshotShips) break;
            out.ships.push_back(ghost_ships.at(id).ship);
        }
    }
    out.flotsam.clear();
    for (const FlotsamSlot& f : flotsam) {
        if (out.flotsam.size() >= kMaxSnapshotFlotsam) break;
        out.flotsam.push_back(f.net);
    }
    out.resource_nodes.assign(island_nodes.begin(), island_nodes.end());
    out.projectiles.clear();
    for (const ProjectileSlot& p : projectiles) out.projectiles.push_back(p.net);
    out.barriers.clear();
    for (const TempBarrierSlot& b : barriers) out.barriers.push_back(b.net);
}

// 12. Living flora, first half: the viewer's resend rule. A new revision is
// always sent; the same one again after 21 ticks while sent at most twice,
// else after 300. A snapshot for no recipient (viewer 0) always carries it.
// The blob is rebuilt only when its revision or flora time changed.
bool ArenaSim::advance_flora_sync(uint64_t viewer) const {
    // The revision is the flora's change counter: every disturbance, claimed
    // charcoal and moving eviction pass counts it up, and a fresh island
    // (0) has nothing a client's own seeding lacks.
    const uint32_t flora_revision = static_cast<uint32_t>(flora.change_counter);
    if (flora_revision == 0) return false;
    FloraClientSync* sync = nullptr;
    if (viewer != 0) {
        sync = &flora_sync[viewer];
        const uint32_t since = tick - sync->last_tick;
        bool send = false;
        if (sync->revision != flora_revision) {
            send = true;
            sync->revision = flora_revision;
            sync->sends = 0;
        } else if ((since >= 21 && sync->sends <= 2) || since >= 300) {
            send = true;
        }
        if (!send) return false;
    }
    const uint32_t ftime = static_cast<uint32_t>(flora_clock_offset + static_cast<int32_t>(tick / 60) + 100000);
    if (flora_blob_cache.empty() || flora_blob_revision != flora_revision || flora_blob_time != ftime) {
        flora_blob_cache = flora.serialize_binary(ftime);
        flora_blob_revision = flora_revision;
        flora_blob_time = ftime;
    }
    if (sync != nullptr) {
        sync->sends += 1;
        sync->last_tick = tick;
    }
    return true;
}

// 12. Living flora, second half: the revision, and the blob when due.
void ArenaSim::snap_flora(bool flora_blob, WorldSnapshotMsg& out) const {
    const uint32_t flora_revision = static_cast<uint32_t>(flora.change_counter);
    out.flora_revision = flora_revision;
    out.flora_blob.clear();
    if (flora_revision != 0 && flora_blob) out.flora_blob.assign(flora_blob_cache.begin(), flora_blob_cache.end());
}

// 17. Grapple ropes that are out, in slot order, as many as the message carries.
void ArenaSim::snap_grapples(std::vector<martial::VerletGrappleNet>& out) const {
    out.clear();
    for (const CombatantSlot& s : slots) {
        const martial::VerletGrappleRuntime& g = s.verlet_grapple;
        if (s.active != 1 || g.phase == 0 || out.size() >= kMaxVerletGrapples) continue;
        martial::VerletGrappleNet& n = out.emplace_back();
        n.owner_id = s.state.entity_id;
        n.phase = g.phase;
        n.attached_id = g.hook_ship_id;
        const float values[kGrappleValueCount] = {g.rope_length, g.whirl_angle,  clamp01(g.whirl_time_s / 0.95f),
                                                  g.spin_rate,   g.line_brake,   g.reeled_total,
                                                  g.hook_world.x, g.hook_world.y, g.hook_world.z};
        std::copy(std::begin(values), std::end(values), std::begin(n.grapple_values));
        std::copy(std::begin(g.node_pos), std::end(g.node_pos), std::begin(n.nodes));
    }
}

// Whether the hub's gates are barred to this viewer: an outlaw, or one fresh
// from a fight (it struck someone, or was struck by anyone but the hub's
// guide, at most 6 s ago) may not pass them.
bool ArenaSim::hub_gates_barred_to(const CombatantSlot& v) const {
    if (v.outlaw_state != 0 || v.since_combat_s <= kHubGateCombatLock_s) return true;
    const int by = v.last_attacker_slot;
    if (by < 0 || by >= kCombatantSlotCount || !(v.last_attacker_age_s <= kHubGateCombatLock_s)) return false;
    const CombatantSlot& a = slots[static_cast<size_t>(by)];
    return !(a.active == 1 && sf::is_ai(a.state) && std::strcmp(a.state.name, kGuideName) == 0);
}

// 18-21. The sea monsters (a staged kraken shows at any range), mounts,
// music intensity, hinged doors with the viewer's barred gates, and the fire
// grid with its felled groves.
void ArenaSim::snap_sea_mounts_doors_fire(int viewer_entry, const Vec3& vpos, WorldSnapshotMsg& out) const {
    out.optional_blocks = static_cast<uint8_t>(out.optional_blocks & ~kOptKraken);
    out.kraken = RoamingKrakenNet{};
    if (kraken.state != 0) {
        out.optional_blocks = static_cast<uint8_t>(out.optional_blocks | kOptKraken);
        out.kraken = kraken.build_net_for_viewer(vpos, static_cast<float>(tick) / 60.0f, out.ships, kraken.staged != 0);
    }
    out.optional_blocks = static_cast<uint8_t>(out.optional_blocks & ~(kOptElderWhale | kOptWhaleBelly));
    out.elder_whale = ElderWhaleOceanNet{};
    out.whale_belly = WhaleBellyStateNet{};
    if (elder_whale.state != 0) {
        out.optional_blocks = static_cast<uint8_t>(out.optional_blocks | kOptElderWhale);
        out.elder_whale = elder_whale.build_net_for_viewer(vpos);
    }
    if (arena == ArenaId::WhaleBelly && whale_belly.state != 0) {
        out.optional_blocks = static_cast<uint8_t>(out.optional_blocks | kOptWhaleBelly);
        out.whale_belly = whale_belly.build_net();
    }
    out.mounts.assign(mounts.begin(), mounts.end());
    out.intensity = snapshot_share_.intensity;
    const bool barred = arena == ArenaId::GraveyardHub && viewer_entry >= 0 &&
                        hub_gates_barred_to(slots[static_cast<size_t>(
                            snapshot_share_.entries[static_cast<size_t>(viewer_entry)].slot)]);
    out.door_flags = 0;
    for (size_t k = 0; k < kSnapshotDoorCount; ++k) {
        const float ang = k < hinged_doors.size() ? door_angle(k) : 0.0f;
        out.door_angles[k] = std::clamp(ang, -kPi, kPi);
        if (barred && k < hinged_doors.size() && (hinged_doors[k].flags & kDoorFlagGate) != 0)
            out.door_flags = static_cast<uint8_t>(out.door_flags | 1u << k);
    }
    // Fire cells, the groves that fire or axes felled (clients draw their
    // stumps) and the flammable structures.
    fire.export_snapshot_data(out.ships, out.fire_cells, out.felled_groves, out.structure_fires);
}

}  // namespace tw
