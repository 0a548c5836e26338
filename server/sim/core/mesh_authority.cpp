// Authority over the region's entities in a pod mesh: the epoch each hand-over
// raises, exporting an entity to another pod (a ghost stays in its place),
// importing one from another pod, giving up an entity that a newer owner has
// taken, and the per-cell loads that drive rebalancing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/martial/ranged_inventory.h"

namespace tw {

namespace {
// Moves entities between pods under an epoch kept per id, where the higher epoch wins. Export
// raises the epoch and fills the message; when detaching it also leaves a ghost and frees the
// slot. Import takes the message on the other side, refuses stale epochs, finds a slot and removes
// the ghost. Revocation is the counterpart for a pod that still holds an entity a newer owner has:
// it frees the slot and makes a ghost. Incoming state is sanitized before the shared
// authority_epochs record or a slot is touched, so a refusal changes nothing.
constexpr float kMeshImportMaxHp = 5000.0f;
constexpr float kMeshImportMaxStamina = 250.0f;
constexpr float kMeshImportMaxWard = 1000.0f;
constexpr float kMeshImportMaxSpeed_mps = 60.0f;

// What another pod sends for a combatant: refused when not finite, else its
// pools held to their valid ranges.
bool mesh_import_sanitize(CombatantState& s) {
    // This must come before the clamps, because std::clamp passes a NaN through unchanged.
    if (!finite3(s.pos) || !finite3(s.vel) || !std::isfinite(s.yaw) || !std::isfinite(s.pitch) ||
        !std::isfinite(s.hp) || !std::isfinite(s.stamina) || !std::isfinite(s.ward_points) ||
        !std::isfinite(s.pose_rate) || !std::isfinite(s.phase_timer) || !std::isfinite(s.phase_duration))
        return false;
    s.hp = std::clamp(s.hp, 0.0f, kMeshImportMaxHp);
    s.stamina = std::clamp(s.stamina, 0.0f, kMeshImportMaxStamina);
    s.ward_points = std::clamp(s.ward_points, 0.0f, kMeshImportMaxWard);
    const float speed = length(s.vel);
    // Scaling keeps the direction: a speed of 120 is multiplied by 0.5. A speed of 0 never gets
    // here, so nothing is divided by zero.
    if (speed > kMeshImportMaxSpeed_mps) s.vel = s.vel * (kMeshImportMaxSpeed_mps / speed);
    // Forces a terminator, since is_guide compares the name with strcmp.
    s.name[kCombatantNameCapacity - 1] = '\0';
    return true;
}

bool mesh_is_summoned(const ArenaSim::CombatantSlot& s) { return s.reclaim_when_dead != 0; }
bool mesh_is_stationary_npc(const ArenaSim::CombatantSlot& s) { return s.reclaim_any != 0; }

}  // namespace

// An id without a record counts as epoch 1, so its first export carries epoch 2.
uint32_t ArenaSim::entity_authority_epoch(uint64_t id) const {
    auto it = authority_epochs.find(id);
    return it != authority_epochs.end() ? it->second : 1u;
}

// The record is replaced without comparing it to the old one. Epoch 0 is stored as 1, and id 0 is
// ignored.
void ArenaSim::set_entity_authority_epoch(uint64_t id, uint32_t epoch) {
    if (id == 0) return;
    authority_epochs[id] = std::max<uint32_t>(epoch, 1);
}

// The epoch must be strictly higher than the record: with 3 recorded, 3 is refused and 4 accepted.
// This makes a repeated message harmless.
bool ArenaSim::can_import_authority_epoch(uint64_t id, uint32_t epoch) const {
    if (id == 0 || epoch == 0) return false;
    auto it = authority_epochs.find(id);
    if (it != authority_epochs.end()) return it->second < epoch;
    for (const CombatantSlot& s : slots) {
        // A live entity without a record stands at the implied epoch 1, so only 2 or more can take
        // it over.
        if (s.active == 1 && s.state.entity_id == id) return epoch > 1;
    }
    return true;
}

std::vector<uint64_t> ArenaSim::authoritative_transferable_entities() const {
    std::vector<uint64_t> out;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        // Summoned, stationary, dead and owned combatants stay with this pod; humans and ownerless
        // bots are offered in slot order.
        if (s.active != 1 || mesh_is_summoned(s) || mesh_is_stationary_npc(s)) continue;
        if (sf::phase(s.state) == sf::kPhaseDead || sf::owner_player_id(s.state) != 0) continue;
        out.push_back(s.state.entity_id);
    }
    return out;
}

// Returns false, with msg untouched, when no active slot holds the id. With detach false the
// entity stays in its slot, yet the epoch is raised all the same, so each call yields a higher
// one.
bool ArenaSim::export_entity_for_authority_transfer(uint64_t id, uint16_t target, AuthorityTransferMsg& msg,
                                                    bool detach, bool* tier1_detached, uint16_t* pack_id,
                                                    uint8_t* member_slot) {
    if (tier1_detached != nullptr) *tier1_detached = false;
    if (pack_id != nullptr) *pack_id = 0;
    if (member_slot != nullptr) *member_slot = 0;
    int slot = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == id && id != 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return false;
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    martial::RangedFamilyInventory ranged = S.ranged_inventory;
    // Seeding works on the local copy, so the slot's own inventory stays as it is even when detach
    // is false.
    if (S.state.custom_class != 0) martial::seed_ranged_family_from_state(S.state, ranged, false);
    const uint32_t epoch = entity_authority_epoch(id) + 1;
    authority_epochs[id] = epoch;
    // The world position is taken while the ship id is still set. The message then carries it with
    // ship id 0, because a deck position would mean nothing without this region's ship.
    const Vec3 w = combatant_world_pos(S.state);
    const bool tier1 = alife.is_tier1_monster(id);

    msg = AuthorityTransferMsg{};
    msg.source_pod = mesh_pod_id;
    msg.target_pod = target;
    msg.authority_epoch = epoch;
    msg.is_player = !sf::is_ai(S.state) && S.state.player_id != 0;
    msg.slot_flag = S.alife_monster != 0 || tier1;
    msg.is_tier1_monster = tier1;
    msg.player_id = S.state.player_id;
    msg.name.assign(S.state.name, strnlen(S.state.name, kCombatantNameCapacity));
    msg.loadout = S.state.loadout;
    msg.pos = WorldPosMm10::from_vec3(w);
    msg.state = S.state;
    msg.state.pos = w;
    msg.state.parent_ship_id = 0;
    msg.base_state = S.base_build;
    msg.ranged_inventory = ranged;
    // The message arrays must be at least as long as the slot's; std::copy does not check.
    std::copy(S.backpack.begin(), S.backpack.end(), msg.equipped_items);
    std::copy(S.intake.begin(), S.intake.end(), msg.pack_items);
    msg.hearth_bind = static_cast<uint8_t>(S.state.martial_driver % 5);
    if (!detach) return true;

    if (tier1) {
        uint16_t pack = 0;
        uint8_t member = 0;
        uint8_t tier = 0;
        // If the detach fails, the pack outputs keep their zeros and the hand-over goes on without
        // a tier.
        if (alife.detach_tier1_monster_for_transfer(id, pack, member, &tier)) {
            msg.monster_tier = tier;
            if (tier1_detached != nullptr) *tier1_detached = true;
            if (pack_id != nullptr) *pack_id = pack;
            if (member_slot != nullptr) *member_slot = member;
        }
    }
    // The ghost gets the message's position, state and epoch, so both pods start from the same
    // values. The bodies are destroyed by slot index before the slot is marked free for others.
    make_ghost(id, target, epoch, msg.is_player ? kGhostKindPlayer : kGhostKindBot, msg.pos, msg.state, true);
    destroy_bone_bodies(slot);
    S.active = 0;
    if (msg.is_player && msg.player_id != 0) {
        std::erase_if(chart_pins, [&](const auto& p) { return p.first == msg.player_id; });
    }
    return true;
}

// Returns the id, or 0 on refusal. The is_player argument, not the flag in the message, decides
// whether a bot may be evicted and whether a pack is joined.
uint64_t ArenaSim::import_entity_from_authority_transfer(const AuthorityTransferMsg& msg, bool is_player) {
    const uint64_t id = msg.state.entity_id;
    if (id == 0) return 0;
    CombatantState st = msg.state;
    // The message's own position replaces the one in its state, and with ship id 0 it is read as a
    // world position.
    st.pos = msg.pos.to_vec3();
    st.parent_ship_id = 0;
    if (!mesh_import_sanitize(st)) return 0;
    const uint32_t M = msg.authority_epoch;
    auto rec = authority_epochs.find(id);
    bool live = false;
    for (const CombatantSlot& s : slots) live = live || (s.active == 1 && s.state.entity_id == id);
    if (rec != authority_epochs.end() && rec->second != 0) {
        // An equal epoch is refused too, so the same message delivered twice is applied once.
        // Without a record, a live entity yields only to epoch 2 or more.
        if (rec->second >= M) return 0;
    } else if (rec == authority_epochs.end() && live && M <= 1) {
        return 0;
    }

    // The search runs in passes, each entered only while no slot is found: the entity's own slot,
    // a free one, a dead summoned one, one marked for reclaim, and for a player a roaming bot.
    int slot = -1;
    for (int i = 0; i < kCombatantSlotCount && slot < 0; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == id) slot = i;
    }
    // A town or quest NPC of this pod that happens to share the id is never replaced.
    if (slot >= 0 && mesh_is_stationary_npc(slots[static_cast<size_t>(slot)])) return 0;
    // Noted before the later passes can fill slot, so it tells an update of a live entity from a
    // new arrival.
    const bool in_place = slot >= 0;
    for (int i = 0; i < kCombatantSlotCount && slot < 0; ++i) {
        if (slots[static_cast<size_t>(i)].active != 1) slot = i;
    }
    for (int i = 0; i < kCombatantSlotCount && slot < 0; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (mesh_is_summoned(s) && sf::phase(s.state) == sf::kPhaseDead) {
            destroy_bone_bodies(i);
            s.active = 0;
            slot = i;
        }
    }
    // A slot marked for reclaim (a town NPC, a freed captive) gives way to an
    // arrival as it does to any newcomer of the region (alloc_slot).
    for (int i = 0; i < kCombatantSlotCount && slot < 0; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.reclaim_any == 1) {
            destroy_bone_bodies(i);
            s.reclaim_any = 0;
            s.active = 0;
            slot = i;
        }
    }
    for (int i = kCombatantSlotCount - 1; i >= 0 && slot < 0 && is_player; --i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        // Only a roaming bot without an owner gives way here.
        if (s.active != 1 || !sf::is_ai(s.state) || sf::owner_player_id(s.state) != 0 || mesh_is_stationary_npc(s))
            continue;
        // A tier 1 monster is handed back to alife at its world position before its slot is
        // cleared; otherwise its pack would lose it.
        if (alife.is_tier1_monster(s.state.entity_id)) {
            CombatantState back = s.state;
            back.pos = combatant_world_pos(s.state);
            alife.demote_tier1_to_tier2(back);
        }
        destroy_bone_bodies(i);
        s.active = 0;
        slot = i;
    }
    // A pass that evicts someone also sets slot, so giving up here leaves the occupants, the epoch
    // and the ghost as they were.
    if (slot < 0) return 0;
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    if (!in_place) {
        // A new arrival starts from a blank slot so that nothing of the former occupant remains.
        // An update in place keeps its bodies and the fields not written below.
        S = CombatantSlot{};
        S.active = 1;
        create_bone_bodies(slot);
    }
    // The entity lives here now; a ghost left behind would stand beside it under the same id.
    ghost_combatants.erase(id);
    authority_epochs[id] = std::max<uint32_t>(M, 1);
    S.state = st;
    S.alife_monster = msg.slot_flag ? 1 : 0;
    S.base_build = msg.base_state;
    S.base_build.entity_id = id;
    S.authoritative_build_applied = 1;
    S.build_modified = st.custom_class != 0 ? 1 : 0;
    S.ranged_inventory = msg.ranged_inventory;
    std::copy(std::begin(msg.equipped_items), std::end(msg.equipped_items), S.backpack.begin());
    std::copy(std::begin(msg.pack_items), std::end(msg.pack_items), S.intake.begin());
    // A slot updated in place would otherwise keep the peak height from before the transfer.
    S.fall_peak_y = st.pos.y;
    // The pose needs the new state, and the bodies need the new pose, so this order matters.
    poses[static_cast<size_t>(slot)] = combatant_world_pose(S.state);
    sync_bone_bodies(slot, poses[static_cast<size_t>(slot)]);
    // A monster of another pod's pack joins a pack of this region (a rolled
    // back one has its pack here already and comes without the mark).
    if (msg.is_tier1_monster && !is_player) alife.adopt_transferred_tier1_monster(id, msg.monster_tier, st.pos);
    return id;
}

// Returns true only if a live entity was removed here. False does not always mean refusal: when
// the id was in no slot, the epoch is still recorded and a ghost made.
bool ArenaSim::revoke_superseded_entity(uint64_t id, uint16_t pod, uint32_t epoch, const WorldPosMm10& pos,
                                        const CombatantState& state) {
    // News that names no pod, or this very pod, as the owner is ignored.
    if (id == 0 || pod == 0 || pod == mesh_pod_id) return false;
    if (!can_import_authority_epoch(id, epoch)) return false;
    for (const CombatantSlot& s : slots) {
        if (s.active == 1 && s.state.entity_id == id && mesh_is_stationary_npc(s)) return false;
    }
    CombatantState ghost = state;
    if (!mesh_import_sanitize(ghost)) return false;
    // Recorded after the last check that can refuse, so a rejected notice cannot raise the epoch.
    authority_epochs[id] = epoch;
    bool found = false;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.entity_id != id) continue;
        if (alife.is_tier1_monster(id)) {
            uint16_t pack = 0;
            uint8_t member = 0;
            // The pack and member numbers are needed by the call but dropped, since the new owner
            // already has the monster.
            alife.detach_tier1_monster_for_transfer(id, pack, member, nullptr);
        }
        destroy_bone_bodies(i);
        s.active = 0;
        if (!sf::is_ai(s.state) && s.state.player_id != 0) {
            // Freeing the slot only clears its active mark, so the state can still be read here.
            const uint64_t player = s.state.player_id;
            std::erase_if(chart_pins, [&](const auto& p) { return p.first == player; });
            superseded_players.push_back(player);
        }
        found = true;
        break;
    }
    make_ghost(id, pod, epoch, sf::is_ai(state) ? kGhostKindBot : kGhostKindPlayer, pos, ghost, false);
    return found;
}

void ArenaSim::sample_mesh_fine_cell_body_loads(const ElasticQuadtreeMesh& mesh,
                                                std::unordered_map<uint32_t, uint32_t>& loads) const {
    const uint32_t d = mesh.max_depth;
    // At least 1, so a mesh without extent does not divide by zero below.
    const int64_t span_x = std::max<int64_t>(int64_t{mesh.max_x} - mesh.min_x, 1);
    const int64_t span_z = std::max<int64_t>(int64_t{mesh.max_z} - mesh.min_z, 1);
    const int64_t last = (int64_t{1} << d) - 1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || sf::phase(s.state) == sf::kPhaseDead) continue;
        const WorldPosMm10 p = WorldPosMm10::from_vec3(combatant_world_pos(s.state));
        // A combatant outside the mesh is counted in the nearest edge cell instead of being lost.
        const int64_t x = std::max<int64_t>(std::min<int64_t>(p.x, mesh.max_x), mesh.min_x);
        const int64_t z = std::max<int64_t>(std::min<int64_t>(p.z, mesh.max_z), mesh.min_z);
        // With bounds 0 to 1000 and depth 3, x = 500 gives 500 * 8 / 1000 = cell 4. x = 1000 gives
        // 8, one past the end, and is held to 7.
        const int64_t ix = std::min(((x - mesh.min_x) << d) / span_x, last);
        const int64_t iz = std::min(((z - mesh.min_z) << d) / span_z, last);
        // The key holds depth plus one in the top byte, then 12 bits each for x and z: depth 3
        // with cells 4 and 1 gives 0x04004001. Cell numbers stay distinct up to depth 12.
        const uint32_t key = ((d << 24) | ((static_cast<uint32_t>(ix) & 4095u) << 12) |
                              (static_cast<uint32_t>(iz) & 4095u)) + 0x01000000u;
        if (key != 0) ++loads[key];
    }
}

}  // namespace tw
