// Trap placement with the island's layout rule, re-arming, the backend ids,
// the strike trigger and the fired trap's shared effects.
#include "server/sim/islands/traps.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/world/fire_lighting.h"
#include "shared/base/float_math.h"
#include "shared/collision/procgen_layout.h"

namespace tw {

namespace {

constexpr Vec3 kTrpSmallHalf{1.2f, 0.9f, 1.2f};
constexpr Vec3 kTrpWideHalf{1.45f, 1.15f, 1.15f};
constexpr Vec3 kTrpSpiralHalf{1.45f, 1.45f, 1.45f};

// Layout rule figures.
constexpr float kTrpDockBuffer_m = 4.5f;
constexpr float kTrpNavHeightWeight = 9.0f;      // height counts three times in the node distance
constexpr float kTrpPathMargin_m = 0.45f;
// The floor under the blocking reach. With a half width of 1.2 the sum is 1.2 + 0.45 = 1.65, so
// 1.85 applies; with 1.45 the sum is 1.90 and wins.
constexpr float kTrpPathMinReach_m = 1.85f;
constexpr float kTrpPathHeight_m = 2.2f;
// In square metres, so 1e-6 is an edge with a ground length of 1 mm. At or below it the projection
// is skipped rather than divided by almost nothing.
constexpr float kTrpDegenerateEdgeSq = 1e-6f;

// Bag items.
constexpr uint8_t kTrpReagentCategory = 4;
constexpr uint8_t kTrpReagentBoneDust = 0;
constexpr uint8_t kTrpReagentMechanism = 3;
// The low seven bits of count hold the stack size. The top bit is kept apart and must survive a
// partial take.
constexpr uint8_t kTrpStackBits = 0x7Fu;
constexpr uint8_t kTrpReagentKindBits = 15u;

// Strike figures.
constexpr float kTrpStrikeMargin_m = 0.55f;
constexpr float kTrpStrikeHeight_m = 1.85f;
constexpr float kTrpStruckBoulderSpeed = 6.5f;
constexpr float kTrpStruckTarProgress = 0.25f;
constexpr float kTrpStruckTarCooldown_s = 3.0f;
constexpr float kTrpStruckTarRadius_m = 2.4f;

// The graveyard hub's ring-duelist summoning points.
struct TrpRingPoint {
    float x, y, z;
};
constexpr TrpRingPoint kTrpRingPoints[2] = {{8.4f, 9.5f, 1.5f}, {-65.4f, 0.8f, 31.5f}};
constexpr float kTrpRingReach_m = 1.85f;
constexpr float kTrpRingHeight_m = 1.2f;

bool trp_finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Returns false so that a check can refuse and report in one return statement. A null reason is
// allowed, and the string is left untouched when nothing is refused.
bool trp_refuse(std::string* reason, const char* text) {
    if (reason != nullptr) *reason = text;
    return false;
}

uint8_t trp_reagent_count(const InventoryItem& it, uint8_t kind) {
    if (it.category != kTrpReagentCategory || (it.subtype & kTrpReagentKindBits) != kind) return 0;
    return static_cast<uint8_t>(it.count & kTrpStackBits);
}

// Takes n of a reagent from the bag's stacks in bag order; emptied stacks become empty items.
void trp_take_reagent(std::array<InventoryItem, 12>& bag, uint8_t kind, uint32_t n) {
    for (InventoryItem& it : bag) {
        if (n == 0) return;
        const uint8_t have = trp_reagent_count(it, kind);
        if (have == 0) continue;
        const uint8_t take = static_cast<uint8_t>(std::min<uint32_t>(have, n));
        n -= take;
        const uint8_t left = static_cast<uint8_t>(have - take);
        // An emptied slot is reset whole, category and top count bit included. A partial take
        // rewrites only the low bits: a count of 0x85 less 2 becomes 0x83.
        if (left == 0) it = InventoryItem{};
        else it.count = static_cast<uint8_t>((it.count & ~kTrpStackBits) | left);
    }
}

uint32_t trp_bag_total(const std::array<InventoryItem, 12>& bag, uint8_t kind) {
    uint32_t n = 0;
    for (const InventoryItem& it : bag) n += trp_reagent_count(it, kind);
    return n;
}

// Nearest nav node by dx² + dz² + 9·dy²; the lower index wins a tie. -1 when there are none.
int trp_nearest_node(const ProcgenNavGraph& nav, const Vec3& p) {
    int best = -1;
    float best_d = 0.0f;
    for (size_t i = 0; i < nav.nodes.size(); ++i) {
        const Vec3 d = nav.nodes[i].position - p;
        // The height weight keeps a point from snapping to a node on another level. A node 2 m
        // straight above scores 9 * 4 = 36, the same as one 6 m away on the flat.
        const float dd = d.x * d.x + d.z * d.z + kTrpNavHeightWeight * d.y * d.y;
        if (best < 0 || dd < best_d) {
            best = static_cast<int>(i);
            best_d = dd;
        }
    }
    return best;
}

// Whether a trap that is not spent stands on the walk from a to b.
bool trp_blocks_edge(const TrapNet& t, const Vec3& a, const Vec3& b) {
    if (t.state == static_cast<uint8_t>(TrapState::Spent)) return false;
    const float ex = b.x - a.x;
    const float ez = b.z - a.z;
    const float len_sq = ex * ex + ez * ez;
    float u = 0.0f;
    // The clamp keeps the nearest point on the segment, so a trap beyond an end is measured from
    // that end. On a near-vertical edge u stays 0 and the trap is measured against a alone.
    if (len_sq > kTrpDegenerateEdgeSq) u = std::clamp(((t.pos.x - a.x) * ex + (t.pos.z - a.z) * ez) / len_sq, 0.0f, 1.0f);
    const Vec3 q{a.x + ex * u, a.y + (b.y - a.y) * u, a.z + ez * u};
    const Vec3 h = trapf::half_extents(t);
    const float reach = std::max(std::max(h.x, h.z) + kTrpPathMargin_m, kTrpPathMinReach_m);
    return hypot_f(t.pos.x - q.x, t.pos.z - q.z) <= reach && std::fabs(t.pos.y - q.y) < kTrpPathHeight_m;
}

}  // namespace

Vec3 trap_half_extents(TrapKind kind) {
    switch (kind) {
        case TrapKind::PendulumScythe:
        case TrapKind::DropPortcullis: return kTrpWideHalf;
        case TrapKind::SpiralTunnelBoulder: return kTrpSpiralHalf;
        default: return kTrpSmallHalf;
    }
}

// The table is indexed by the numeric kind, so its order must follow the TrapKind values. A kind
// past its end gives null, which callers have to handle.
const char* trap_backend_text(uint8_t kind) {
    static const char* const kTexts[] = {"rolling_boulder", "hinged_trapdoor", "pendulum_scythe", "wall_bumper",
                                         "drop_portcullis", "boiling_tar_grate"};
    return kind < std::size(kTexts) ? kTexts[kind] : nullptr;
}

// Tests the whole set of traps, not just the newest, so one badly placed earlier trap refuses the
// layout too. The first failed check sets the reason. An empty workshop list passes the last step.
bool validate_island_trap_layout(const ProcgenLayout& layout, const std::vector<TrapNet>& traps, const Vec3& dock,
                                 const Vec3& bunker, const std::vector<Vec3>& workshops, std::string* reason) {
    // 1. Finite and clear of the dock and the spawn plank.
    for (const TrapNet& t : traps) {
        // This has to come before the distance test: a NaN distance compares false with the buffer
        // and would slip through as far enough away.
        if (!trp_finite(t.pos)) return trp_refuse(reason, "Trap coordinates must be finite");
        if (hypot_f(t.pos.x - dock.x, t.pos.z - dock.z) < kTrpDockBuffer_m ||
            hypot_f(t.pos.x - layout.spawn_pos.x, t.pos.z - layout.spawn_pos.z) < kTrpDockBuffer_m)
            return trp_refuse(reason, "Dock landing buffer violation: trap too close to dock/spawn plank");
    }
    // 2-3. The graph and its dock and bunker nodes.
    const ProcgenNavGraph& nav = layout.nav;
    if (nav.nodes.empty()) return trp_refuse(reason, "ProcgenLayout nav-graph is empty");
    const int from = trp_nearest_node(nav, dock);
    const int to = trp_nearest_node(nav, bunker);
    if (from < 0 || to < 0) return trp_refuse(reason, "Dock or bunker nav node missing");
    // 4. The walkable adjacency.
    const size_t n = nav.nodes.size();
    std::vector<std::vector<uint16_t>> adj(n);
    // An edge that a trap blocks is dropped in both directions; an open one is walkable backwards
    // only when it is bidirectional. Edges naming a node outside the graph are skipped before
    // their indices are used.
    for (const ProcgenNavEdge& e : nav.edges) {
        if (e.from >= n || e.to >= n) continue;
        const Vec3& a = nav.nodes[e.from].position;
        const Vec3& b = nav.nodes[e.to].position;
        const bool blocked = std::any_of(traps.begin(), traps.end(), [&](const TrapNet& t) { return trp_blocks_edge(t, a, b); });
        if (blocked) continue;
        adj[e.from].push_back(e.to);
        if (e.bidirectional) adj[e.to].push_back(e.from);
    }
    // 5. Breadth first from the dock.
    std::vector<uint8_t> seen(n, 0);
    std::deque<uint16_t> queue{static_cast<uint16_t>(from)};
    // The start counts as reached from the outset, so a bunker or workshop whose nearest node is
    // also the dock's passes without any open edge. Marking nodes when they are queued keeps a
    // node from being queued twice.
    seen[static_cast<size_t>(from)] = 1;
    while (!queue.empty()) {
        const uint16_t at = queue.front();
        queue.pop_front();
        for (const uint16_t next : adj[at]) {
            if (seen[next] != 0) continue;
            seen[next] = 1;
            queue.push_back(next);
        }
    }
    if (seen[static_cast<size_t>(to)] == 0)
        return trp_refuse(reason, "No untriggered walkable nav path from Harbor Dock to Underground Bunker");
    // 6. Every workshop.
    for (const Vec3& w : workshops) {
        const int node = trp_nearest_node(nav, w);
        if (node < 0 || seen[static_cast<size_t>(node)] == 0)
            return trp_refuse(reason, "No untriggered walkable nav path from Harbor Dock to Surface Workshop");
    }
    return true;
}

bool ArenaSim::place_trap(TrapKind kind, const Vec3& position, float yaw, std::string* reason, bool check_layout,
                          uint64_t builder_id, bool consume_mechanism, TrapState state, const std::string& backend_id) {
    // 1. The cap.
    if (traps.size() >= kMaxRegionTraps) return trp_refuse(reason, "Trap cap reached");
    // 2. The id is spent even when a later check refuses.
    const uint16_t id = next_trap_id++;
    // Outside input: a kind past the kinds or a state past the states is refused.
    if (static_cast<uint8_t>(kind) >= kTrapKindTotal || static_cast<uint8_t>(state) > static_cast<uint8_t>(TrapState::Spent))
        return trp_refuse(reason, "Unknown trap kind");
    if (!trp_finite(position) || !std::isfinite(yaw)) return trp_refuse(reason, "Trap coordinates must be finite");
    // 3. The footprint and the resting part.
    TrapSlotRecord t{};
    t.net.id = id;
    t.net.kind = static_cast<uint8_t>(kind);
    t.net.state = static_cast<uint8_t>(state);
    t.net.pos = position;
    t.net.yaw = yaw;
    // The half extents must be in the record before the layout check, which reads them from the
    // candidate to work out its reach.
    trapf::set_half_extents(t.net, trap_half_extents(kind));
    trapf::part_pos(t.net) = position + Vec3{0.0f, kTrapPartRestHeight_m, 0.0f};
    // 4. The island's layout rule.
    if (check_layout && arena == ArenaId::PersonalIsland && layout_active != 0) {
        // The check runs on a copy with the new trap appended, so a refusal leaves the live mirror
        // as it was.
        std::vector<TrapNet> candidates = trap_nets;
        candidates.push_back(t.net);
        std::vector<Vec3> workshops;
        for (const IslandBuildingNet& b : personal_island.buildings)
            if (b.kind == static_cast<uint8_t>(IslandBuildingKind::MasterForge) ||
                b.kind == static_cast<uint8_t>(IslandBuildingKind::ShroudLoom))
                workshops.push_back(b.position);
        if (!validate_island_trap_layout(layout, candidates, kPersonalIslandDockPos, kPersonalIslandBunkerPos,
                                         workshops, reason))
            return false;
    }
    // 5. One Trap Mechanism from the builder's bag, taken once every check has passed.
    if (consume_mechanism) {
        // The builder must be an active slot that is not AI controlled. A builder_id of 0 matches
        // nobody, so asking to consume a mechanism without a builder is refused.
        int builder = -1;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active == 1 && !sf::is_ai(s.state) && builder_id != 0 && s.state.player_id == builder_id) {
                builder = i;
                break;
            }
        }
        if (builder < 0) return trp_refuse(reason, "Trap builder not present");
        auto& bag = slots[static_cast<size_t>(builder)].backpack;
        if (trp_bag_total(bag, kTrpReagentMechanism) == 0)
            return trp_refuse(reason, "No crafted TrapMechanism in backpack");
        // Nothing after this point can refuse, so a mechanism is not lost to a failed placement.
        trp_take_reagent(bag, kTrpReagentMechanism, 1);
    }
    // 6. The trap itself.
    trapf::rearm_cost_base(t.net) = 1;
    // These two add up to the Bone-Dust price of re-arming: 1 + 1 = 2 for the tar grate, 1 + 0 = 1
    // for the other kinds.
    trapf::rearm_cost_extra(t.net) = kind == TrapKind::BoilingTarGrate ? 1 : 0;
    t.backend_id = backend_id;
    t.owner = builder_id != 0 ? builder_id : personal_island.owner_id;
    // The mirror is brought to the length of traps first, so the new net lands at the same index
    // as its record. The net is copied before the record is moved away.
    trap_nets.resize(traps.size());
    trap_nets.push_back(t.net);
    traps.push_back(std::move(t));
    return true;
}

// An empty result means either that no trap has this id or that the trap was placed without a
// backend id.
std::string ArenaSim::trap_vesk_id(uint16_t trap_id) const {
    for (const TrapSlotRecord& t : traps)
        if (t.net.id == trap_id) return t.backend_id;
    return {};
}

// The pointer is to the record inside traps, not to a copy, so it holds only while that record
// stays in place. Null means the id is unknown.
const ArenaSim::TrapSlot* ArenaSim::find_trap(uint16_t trap_id) const {
    for (const TrapSlotRecord& t : traps)
        if (t.net.id == trap_id) return &t;
    return nullptr;
}

// Refusals all come before the first change to the trap, and the reagents are the last thing that
// can refuse. A player_id of 0 skips the ownership test but cannot pay, so it works only with
// spend_reagents off.
bool ArenaSim::rearm_trap(uint16_t trap_id, uint64_t player_id, bool spend_reagents) {
    // 1. A trap that is not armed.
    size_t k = 0;
    while (k < traps.size() && traps[k].net.id != trap_id) ++k;
    // Only an armed trap is turned away here; a spent one can be re-armed just like a sprung one.
    if (k == traps.size() || traps[k].state() == TrapState::Armed) return false;
    TrapSlotRecord& t = traps[k];
    const int ps = player_id != 0 ? slot_of_player(player_id) : -1;
    const bool present = ps >= 0 && ps < kCombatantSlotCount && !sf::is_ai(slots[static_cast<size_t>(ps)].state);
    // 2. Someone else's trap: a member of the island's guild only.
    if (player_id != 0 && t.owner != 0 && player_id != t.owner && player_id != personal_island.owner_id) {
        // The test for guild 0 matters: without it a player with no guild would match an island
        // with no guild, 0 against 0. Testing present first also keeps a slot index of -1 from
        // being used.
        if (!present || fortress.guild_id == 0 ||
            slots[static_cast<size_t>(ps)].state.guild_id != fortress.guild_id)
            return false;
    }
    // 3. The cost: a mechanism, else base + extra Bone-Dust.
    if (spend_reagents) {
        if (!present || sf::phase(slots[static_cast<size_t>(ps)].state) == sf::kPhaseDead) return false;
        auto& bag = slots[static_cast<size_t>(ps)].backpack;
        // A mechanism is used up first even when the bag also holds enough Bone-Dust.
        if (trp_bag_total(bag, kTrpReagentMechanism) > 0) {
            trp_take_reagent(bag, kTrpReagentMechanism, 1);
        } else {
            const uint32_t cost = static_cast<uint32_t>(trapf::rearm_cost_base(t.net)) + trapf::rearm_cost_extra(t.net);
            if (trp_bag_total(bag, kTrpReagentBoneDust) < cost) return false;
            trp_take_reagent(bag, kTrpReagentBoneDust, cost);
        }
    }
    // 4-5. The barrier goes and the trap is reset.
    if (t.barrier_body) destroy_body(t.barrier_body);
    // The handle is cleared along with the body, so a later drop or re-arm does not destroy the
    // same body again.
    t.barrier_body = phys::BodyId{};
    if (t.kind() == TrapKind::SpiralTunnelBoulder) {
        reset_spiral_tunnel_boulder(t);
    } else {
        t.set_state(TrapState::Armed);
        trapf::progress(t.net) = 0.0f;
        trapf::part_state(t.net) = kTrapPartAtRest;
        trapf::part_pos(t.net) = t.net.pos + Vec3{0.0f, kTrapPartRestHeight_m, 0.0f};
        trapf::part_vel(t.net) = Vec3{};
    }
    t.cooldown_s = 0.0f;
    t.hold_timer_s = 0.0f;
    // 6. The mirror and the event.
    sync_trap_net(k);
    emit(CombatEventKind::TrapRearmed, 0, 0, t.net.pos, t.net.kind, 1.0f, "");
    return true;
}

// The mirror matches traps by index. Code that changes a record's net has to call this afterwards,
// or the mirror keeps the old state; an index past the end copies nothing.
void ArenaSim::sync_trap_net(size_t index) {
    if (trap_nets.size() != traps.size()) trap_nets.resize(traps.size());
    if (index < traps.size()) trap_nets[index] = traps[index].net;
}

// The boulder rolls along the trap's facing: yaw 0 gives a velocity of (0, 0, -speed), and a
// quarter turn gives (-speed, 0, 0). The caller syncs the mirror.
void ArenaSim::start_rolling_boulder(TrapSlotRecord& t, float speed) {
    float sn, cs;
    sincos_f(t.net.yaw, sn, cs);
    t.set_state(TrapState::Sprung);
    trapf::part_state(t.net) = kTrapPartMoving;
    trapf::part_pos(t.net) = t.net.pos + Vec3{0.0f, kTrapBoulderRideHeight_m, 0.0f};
    trapf::part_vel(t.net) = Vec3{-sn, 0.0f, -cs} * speed;
    t.cooldown_s = kTrapBoulderCooldown_s;
}

// Any earlier barrier is removed first, so a trap owns at most one body. Without a valid physics
// world the trap is left with an empty handle and no barrier.
void ArenaSim::drop_trap_portcullis(TrapSlotRecord& t) {
    if (t.barrier_body) destroy_body(t.barrier_body);
    t.barrier_body = phys::BodyId{};
    if (!world || !phys::world_is_valid(world)) return;
    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Static;
    bd.position = t.net.pos + Vec3{0.0f, kTrapPortcullisBodyRaise_m, 0.0f};
    bd.rotation = Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, t.net.yaw);
    t.barrier_body = phys::create_body(world, bd);
    phys::ShapeDef sd = phys::default_shape_def();
    sd.filter.category = kTrapPortcullisFilterCategory;
    sd.filter.mask = kTrapPortcullisFilterMask;
    phys::create_hull_shape(t.barrier_body, sd,
                            phys::make_box_hull(kTrapPortcullisHalf.x, kTrapPortcullisHalf.y, kTrapPortcullisHalf.z));
}

bool ArenaSim::light_trap_tar(const TrapSlotRecord& t, float radius, uint64_t igniter, uint64_t player) {
    const FireContext c = fire_context(*this, player);
    return fire.ignite_tar_patch(arena, c.biome, c.seed, t.net.pos, radius, tick, fire.weather, igniter, player);
}

bool ArenaSim::try_trigger_trap_at_point(const Vec3& p, uint64_t striker_id) {
    // A NaN coordinate would fail all the "too far" comparisons below and so count as a hit on the
    // first eligible trap.
    if (!trp_finite(p)) return false;
    // 1. The striker's player.
    uint64_t striker_player = 0;
    for (const CombatantSlot& s : slots)
        if (s.active == 1 && striker_id != 0 && s.state.entity_id == striker_id) {
            striker_player = s.state.player_id;
            break;
        }
    // 2. The first armed trap the point reaches.
    for (size_t i = 0; i < traps.size(); ++i) {
        TrapSlotRecord& t = traps[i];
        const TrapKind kind = t.kind();
        // The pendulum and the spiral tunnel boulder cannot be set off by a strike, so the default
        // case of the switch is reached by the tar grate alone.
        if (t.state() != TrapState::Armed || kind == TrapKind::PendulumScythe || kind == TrapKind::SpiralTunnelBoulder)
            continue;
        // The reach is a box along the world axes, edges included. A half extent of 1.2 gives 1.2
        // + 0.55 = 1.75 m on x and z, with 1.85 m up or down.
        const Vec3 h = trapf::half_extents(t.net);
        if (std::fabs(p.x - t.net.pos.x) > h.x + kTrpStrikeMargin_m ||
            std::fabs(p.z - t.net.pos.z) > h.z + kTrpStrikeMargin_m || std::fabs(p.y - t.net.pos.y) > kTrpStrikeHeight_m)
            continue;
        switch (kind) {
            case TrapKind::RollingBoulder: start_rolling_boulder(t, kTrpStruckBoulderSpeed); break;
            case TrapKind::HingedTrapdoor: spring_trap(t, kTrapdoorProgress, kTrapdoorCooldown_s); break;
            case TrapKind::WallBumper: spring_trap(t, kTrapBumperProgress, kTrapBumperCooldown_s); break;
            case TrapKind::DropPortcullis:
                spring_trap(t, kTrapPortcullisProgress, kTrapPortcullisHold_s);
                // spring_trap sets only the cooldown, so the hold timer is set here to the same
                // length.
                t.hold_timer_s = kTrapPortcullisHold_s;
                drop_trap_portcullis(t);
                break;
            default:  // the tar grate
                spring_trap(t, kTrpStruckTarProgress, kTrpStruckTarCooldown_s);
                // The trap is sprung whether or not the tar catches; only the fire event depends
                // on it.
                if (light_trap_tar(t, kTrpStruckTarRadius_m, striker_id, striker_player))
                    emit(CombatEventKind::FireIgnited, striker_id, 0, t.net.pos, 1, kTrpStruckTarRadius_m, "");
                break;
        }
        // 3. The mirror, the backend's record and the event.
        sync_trap_net(i);
        if (!t.backend_id.empty())
            trap_triggers.push_back(PersonalIslandTrapTriggerEvent{t.backend_id, t.net.kind, t.net.pos});
        emit(CombatEventKind::TrapSprung, striker_id, 0, t.net.pos, t.net.kind, 1.0f, "");
        // One strike springs at most one trap, and a strike that springs one does not go on to the
        // summoning points.
        return true;
    }
    // 4. The hub's ring-duelist points.
    if (arena != ArenaId::GraveyardHub) return false;
    // Rings are numbered from 1 for the summon call, while the points and cooldowns are indexed
    // from 0. A ring still cooling down is passed over.
    for (int ring = 1; ring <= 2; ++ring) {
        const TrpRingPoint& pt = kTrpRingPoints[ring - 1];
        if (summon_plate_cooldowns_s[ring - 1] > 0.0f) continue;
        if (hypot_f(p.x - pt.x, p.z - pt.z) > kTrpRingReach_m || std::fabs(p.y - pt.y) > kTrpRingHeight_m) continue;
        // The first ring in reach decides the result: a summon that returns 0 reports false
        // without trying the other ring.
        return summon_argonaut_ring_duelist(ring) != 0;
    }
    return false;
}

// Sets the state, progress and cooldown only. The moving part, the hold timer, the mirror and the
// event are left to the caller.
void ArenaSim::spring_trap(TrapSlotRecord& t, float progress, float cooldown_s) {
    t.set_state(TrapState::Sprung);
    trapf::progress(t.net) = progress;
    t.cooldown_s = cooldown_s;
}

}  // namespace tw
