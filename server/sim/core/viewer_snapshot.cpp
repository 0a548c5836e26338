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
#include <algorithm>
#include <cmath>

#include "server/sim/core/ally_check.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"

namespace tw {

namespace {

float dist2(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

uint8_t fraction_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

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
    return fraction_byte(x);
}

static_assert(kCombatantSlotCount <= kMaxSnapshotCombatants, "one candidate per slot");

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
    build_viewer_snapshot(viewer, max_combatants, advance_flora_sync(viewer), snapshot_scratch_, out);
}

void ArenaSim::build_viewer_snapshot(uint64_t viewer, size_t max_combatants, bool flora_blob,
                                     ViewerSnapshotScratch& scratch, WorldSnapshotMsg& out) const {
    snap_header(viewer, out);
    Vec3 vpos{};
    const int viewer_slot = snap_viewer(viewer, out, vpos);
    const size_t cap = std::clamp<size_t>(max_combatants, 1, kMaxSnapshotCombatants);
    snap_combatants(viewer_slot, vpos, cap, scratch, out);
    snap_ghost_combatants(viewer_slot, vpos, cap, scratch, out);
    snap_props_ships_and_shots(scratch, out);
    snap_flora(flora_blob, out);
    snap_grapples(out);
    snap_sea_mounts_doors_fire(vpos, out);
    snap_island_and_buildings(out);
    // 13. Crow flocks and bat roosts, as many as the message carries.
    out.crow_murders.assign(crow_flocks.begin(), crow_flocks.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                          crow_flocks.size(), kMaxSnapshotCrowMurders)));
    out.bat_roosts.assign(cave_bat_roosts.begin(),
                          cave_bat_roosts.begin() +
                              static_cast<std::ptrdiff_t>(std::min(cave_bat_roosts.size(), kMaxSnapshotBatRoosts)));
    // Left to their subsystems (not built):
    // ropes, slicks and struts, pet roamers,
    // wallet and carried resources.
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
    out.region_flags = static_cast<uint8_t>((pure_tourney_law == 1 ? 2 : 0) + procgen_flag);
    out.chart_pin_active = 0;
    out.chart_pin_kind = 0;
    out.chart_pin_x = 0;
    out.chart_pin_z = 0;
    for (const auto& [pid, pin] : chart_pins) {
        if (pid != viewer || pin.active != 1) continue;
        out.chart_pin_active = 1;
        out.chart_pin_kind = pin.kind;
        out.chart_pin_x = static_cast<int32_t>(pin.x);
        out.chart_pin_z = static_cast<int32_t>(pin.z);
        break;
    }
    const float t = static_cast<float>(tick) / 60.0f;
    const float a = std::sin(0.011f * t) * 0.24f - 0.68f;
    out.wind_dir_x = std::cos(a);
    out.wind_dir_z = std::sin(a);
    out.wind_speed = std::sin(0.019f * t + 1.1f) * 2.5f + 11.5f;
    out.fortress_gate_hp = static_cast<uint16_t>(std::max(0.0f, std::round(fortress_gate_hp_value)));
    out.fortress_gate_max_hp = static_cast<uint16_t>(std::max(1.0f, std::round(fortress_gate_max_hp_value)));
    out.fortress_flags = static_cast<uint8_t>((fortress.gate_fallen != 0 ? kSnapshotFortressGateBroken : 0) |
                                              (fortress.siege_active != 0 ? kSnapshotFortressSiege : 0));
    out.sky_beacon_active = sky_beacon_visual.visible;
    out.sky_beacon_state = sky_beacon_visual.variant;
    out.sky_beacon_kind = sky_beacon_visual.boss_kind;
    out.sky_beacon_cell_x = sky_beacon_visual.cell_x;
    out.sky_beacon_cell_z = sky_beacon_visual.cell_z;
    out.sky_beacon_seconds = sky_beacon_visual.seconds;
    out.procgen = procgen_desc;
    vsnap_set_pieces(*this, out);
}


// 3. Viewer: its stores and position; the viewer slot, or -1 without one.
int ArenaSim::snap_viewer(uint64_t viewer, WorldSnapshotMsg& out, Vec3& viewer_pos) const {
    int viewer_slot = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.player_id == viewer && !sf::is_ai(s.state)) {
            viewer_slot = i;
            break;
        }
    }
    viewer_pos = Vec3{};
    out.ack_input_seq = 0;
    if (viewer_slot >= 0) {
        const CombatantSlot& v = slots[static_cast<size_t>(viewer_slot)];
        out.equipped_items = v.backpack;
        out.intake = v.intake;
        out.hotbar = v.hotbar;
        out.ack_input_seq = v.last_input_seq;
        viewer_pos = combatant_world_pos(v.state);
    } else {
        out.equipped_items = {};
        out.intake = {};
        out.hotbar = {};
    }
    return viewer_slot;
}

// 4. Combatants: the viewer, then the others by class, distance and slot.
void ArenaSim::snap_combatants(int viewer_slot, const Vec3& vpos, size_t cap, ViewerSnapshotScratch& scratch,
                               WorldSnapshotMsg& out) const {
    out.combatants.clear();
    if (viewer_slot >= 0) out.combatants.push_back(slots[static_cast<size_t>(viewer_slot)].state);
    const bool crews = any_colosseum_crew(*this);  // once per viewer, not once per pair
    size_t n = 0;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || i == viewer_slot) continue;
        ViewerSnapshotScratch::Candidate& c = scratch.candidates[n++];
        c.slot = i;
        const uint8_t ph = sf::phase(s.state);
        if (viewer_slot < 0) {
            c.klass = ph == sf::kPhaseDead ? 2 : 1;
            c.dist2 = 0.0f;
            continue;
        }
        const CombatantSlot& v = slots[static_cast<size_t>(viewer_slot)];
        if (ph == sf::kPhaseDead) {
            c.klass = 2;
        } else {
            const bool swinging = ph == 1 || ph == 2 || ph == 7 || ph == 8 || ph == 13;
            const bool allied = allied_combatants(*this, v.state, s.state, crews);
            const bool struck_viewer = v.last_attacker_slot == i && v.last_attacker_age_s < 8.0f;
            const bool struck_by_viewer = s.last_attacker_slot == viewer_slot && s.last_attacker_age_s < 8.0f;
            const bool blazing = sf::blazing_skull(s.state) != 0 && ph != sf::kPhaseDowned &&
                                 ph != sf::kPhaseReviving &&
                                 (sf::lineage(s.state) == 1 || (s.state.missing_bones & (1u << 2)) == 0);
            c.klass = swinging || allied || struck_viewer || struck_by_viewer || blazing ? 0 : 1;
        }
        c.dist2 = dist2(combatant_world_pos(s.state), vpos);
    }
    const size_t room = cap > out.combatants.size() ? cap - out.combatants.size() : 0;
    auto* const first = scratch.candidates.data();
    if (n > room) {
        std::sort(first, first + n, [](const ViewerSnapshotScratch::Candidate& x,
                                       const ViewerSnapshotScratch::Candidate& y) {
            if (x.klass != y.klass) return x.klass < y.klass;
            if (x.dist2 != y.dist2) return x.dist2 < y.dist2;
            return x.slot < y.slot;
        });
    }
    for (size_t k = 0; k < n && out.combatants.size() < cap; ++k) {
        out.combatants.push_back(slots[static_cast<size_t>(first[k].slot)].state);
    }
}

// 5. Ghosts of neighbouring pods whose ids are not local combatants. The
// materialised wandering monsters are not built yet.
void ArenaSim::snap_ghost_combatants(int viewer_slot, const Vec3& vpos, size_t cap, ViewerSnapshotScratch& scratch,
                                     WorldSnapshotMsg& out) const {
    if (out.combatants.size() >= cap || ghost_combatants.empty()) return;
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
        e.dist2 = viewer_slot >= 0 ? dist2(g.state.pos, vpos) : 0.0f;
        e.id = g.state.entity_id;
        scratch.extras.push_back(e);
    }
    std::sort(scratch.extras.begin(), scratch.extras.end(),
              [](const ViewerSnapshotScratch::Extra& x, const ViewerSnapshotScratch::Extra& y) {
                  if (x.klass != y.klass) return x.klass < y.klass;
                  if (x.dist2 != y.dist2) return x.dist2 < y.dist2;
                  return x.id < y.id;
              });
    for (const ViewerSnapshotScratch::Extra& e : scratch.extras) {
        if (out.combatants.size() >= cap) break;
        out.combatants.push_back(*e.state);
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
// else after 300. The blob is rebuilt only when its revision or flora time
// changed.
bool ArenaSim::advance_flora_sync(uint64_t viewer) const {
    if (flora_revision == 0) return false;
    FloraClientSync& sync = flora_sync[viewer];
    const uint32_t since = tick - sync.last_tick;
    bool send = false;
    if (sync.revision != flora_revision) {
        send = true;
        sync.revision = flora_revision;
        sync.sends = 0;
    } else if ((since >= 21 && sync.sends <= 2) || since >= 300) {
        send = true;
    }
    if (!send) return false;
    const uint32_t ftime = static_cast<uint32_t>(flora_clock_offset + static_cast<int32_t>(tick / 60) + 100000);
    if (flora_blob_cache.empty() || flora_blob_revision != flora_revision || flora_blob_time != ftime) {
        flora_blob_cache = flora.serialize_binary(ftime);
        flora_blob_revision = flora_revision;
        flora_blob_time = ftime;
    }
    sync.sends += 1;
    sync.last_tick = tick;
    return true;
}

// 12. Living flora, second half: the revision, and the blob when due.
void ArenaSim::snap_flora(bool flora_blob, WorldSnapshotMsg& out) const {
    out.flora_revision = flora_revision;
    out.flora_blob.clear();
    if (flora_revision != 0 && flora_blob) out.flora_blob.assign(flora_blob_cache.begin(), flora_blob_cache.end());
}

// 17. Grapple ropes that are out, in slot order, as many as the message carries.
void ArenaSim::snap_grapples(WorldSnapshotMsg& out) const {
    out.grapples.clear();
    for (const CombatantSlot& s : slots) {
        const martial::VerletGrappleRuntime& g = s.verlet_grapple;
        if (s.active != 1 || g.phase == 0 || out.grapples.size() >= kMaxVerletGrapples) continue;
        martial::VerletGrappleNet& n = out.grapples.emplace_back();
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

// 18-21. The sea monsters (a staged kraken shows at any range), mounts,
// music intensity, hinged doors, and the fire grid with its felled groves.
void ArenaSim::snap_sea_mounts_doors_fire(const Vec3& vpos, WorldSnapshotMsg& out) const {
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
    out.intensity = compute_boss_combat_intensity();
    for (size_t k = 0; k < kSnapshotDoorCount; ++k) {
        const float ang = k < hinged_doors.size() ? door_angle(k) : 0.0f;
        out.door_angles[k] = std::clamp(ang, -kPi, kPi);
    }
    // Fire cells, the groves that fire or axes felled (clients draw their
    // stumps) and the flammable structures.
    fire.export_snapshot_data(out.ships, out.fire_cells, out.felled_groves, out.structure_fires);
}

}  // namespace tw
