// The wandering-monster tiers: patrol routes, packs, kinematic members,
// promotion, demotion, collapse and hand-overs between pods.
#include "server/sim/alife/alife_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "shared/base/float_math.h"

namespace tw {

namespace {

// One unit is a tenth of a millimetre, so the 32-bit range reaches about 214,748 m either side of
// the origin.
constexpr double kAlifeFixedPerMetre = 10000.0;
// The lower limit used with this is its negative, so INT32_MIN is never produced.
constexpr int64_t kAlifeFixedMax = 2147483647;

// Tier 3: patrol and flight speeds, the arrival radius and the reach of a fire.
constexpr float kAlifePatrol_mps = 3.4f;
constexpr float kAlifeFlee_mps = 5.8f;
constexpr int64_t kAlifeArrive2 = 3600000000;   // (6 m in fixed point) squared
constexpr int64_t kAlifeFireReach = 350000;     // 35 m beyond a zone's radius
constexpr uint8_t kAlifeComposureFull = 220;
// Composure is raised to this floor before the drop is taken, so a fleeing pack never ends a step
// below 58 - 18 = 40.
constexpr uint8_t kAlifeComposureFleeFloor = 58;
constexpr uint8_t kAlifeComposureFleeDrop = 18;
// Capping at 214 before adding the rise of 6 makes recovery end exactly on 220.
constexpr uint8_t kAlifeComposureCalmCap = 214;
constexpr uint8_t kAlifeComposureCalmRise = 6;
constexpr float kAlifeDefaultRoute_m = 40.0f;
constexpr float kAlifeTransferRoute_m = 24.0f;

// Tier 2: walking speed, the ring around the waypoint and the arrival slack.
constexpr float kAlifeWalk_mps = 3.2f;
constexpr float kAlifeWanderRate = 0.55f;
constexpr float kAlifeRing_m = 2.2f;
constexpr float kAlifeArrive_m = 0.25f;
constexpr float kAlifeGaitPerMetre = 2.2f;
constexpr float kAlifeSpread_m = 1.8f;   // members around the pack when it expands
constexpr float kAlifeQuarterTurn = kPi * 0.5f;
constexpr uint8_t kAlifeMonsterFlags = 0x81;   // grounded, bot
constexpr uint8_t kAlifeMonsterTeam = 2;
// Ids handed out when no id source is given: base + 8 * pack + member. Member 2 of pack 3 gets
// 900026, and the factor of 8 keeps the packs' ranges apart.
constexpr uint64_t kAlifeFallbackIdBase = 900000;

// Promotion radii: normal observer, observer with far sight.
constexpr float kAlifeExpand_m[2] = {220.0f, 260.0f};
constexpr float kAlifePromote_m[2] = {64.999f, 210.0f};
// Each radius is 15 m wider than its expansion counterpart, so a pack at the edge of an observer's
// range doesn't flip between the tiers on every evaluation.
constexpr float kAlifeCollapse_m[2] = {235.0f, 275.0f};

// A projectile wakes a tier-2 monster passing this far beyond its own radius
// of a point this high above the monster's feet.
constexpr float kAlifeWakeReach_m = 4.0f;
constexpr float kAlifeWakeHeight_m = 1.05f;

struct MonsterLoadout {
    uint8_t loadout;
    uint8_t weapon;
    uint8_t offhand;
};

int32_t alife_clamp_fixed(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kAlifeFixedMax, kAlifeFixedMax));
}

// Truncates a fixed-point step toward zero, saturating.
int64_t alife_trunc(double v) {
    // NaN fails both comparisons, so the negated test sends it to 0 along with values too large to
    // cast, for which the conversion would be undefined behaviour.
    if (!(v > -4.0e18 && v < 4.0e18)) return 0;
    return static_cast<int64_t>(v);
}

int16_t alife_cm_s(float v) {
    return static_cast<int16_t>(std::clamp<float>(std::trunc(v), -32768.0f, 32767.0f));
}

// Distance is horizontal only; height plays no part. With no observers the answer is false, which
// stops expansion and promotion and lets distant packs collapse.
bool alife_any_within(const std::vector<Vec3>& observers, const std::vector<bool>& far_sight, float x, float z,
                      const float (&radius)[2]) {
    for (size_t i = 0; i < observers.size(); ++i) {
        // The flag list may be shorter than the observer list; an observer without an entry gets
        // the normal radius.
        const bool far = i < far_sight.size() && far_sight[i];
        const float r = radius[far ? 1 : 0];
        const float dx = x - observers[i].x, dz = z - observers[i].z;
        if (dx * dx + dz * dz <= r * r) return true;
    }
    return false;
}

// The cursor packs two values: the low two bits are the waypoint, the rest is the route index.
// Only the low bits step, wrapping without a carry: 7 (route 1, waypoint 3) becomes 4 (route 1,
// waypoint 0), not 8, which would be route 2.
void alife_advance_cursor(Tier3PackState& p) {
    p.route_cursor = static_cast<uint16_t>((p.route_cursor & ~3u) | ((p.route_cursor + 1u) & 3u));
}

Vec3 alife_closest_on_segment(const Vec3& a, const Vec3& b, const Vec3& p) {
    const Vec3 ab = b - a;
    const float len2 = length_sq(ab);
    // A segment shorter than 1 mm counts as the point a, which avoids dividing by zero for a
    // projectile that hardly moved. The negated test takes NaN the same way.
    if (!(len2 >= 0.001f * 0.001f)) return a;
    const float t = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

}  // namespace

int32_t alife_fixed(float metres) {
    if (!std::isfinite(metres)) return 0;
    const double v = std::round(static_cast<double>(metres) * kAlifeFixedPerMetre);   // halves away from zero
    // The limits are tested while the value is still a double, because casting one outside the
    // int32_t range is undefined.
    if (v >= static_cast<double>(kAlifeFixedMax)) return static_cast<int32_t>(kAlifeFixedMax);
    if (v <= -static_cast<double>(kAlifeFixedMax)) return static_cast<int32_t>(-kAlifeFixedMax);
    return static_cast<int32_t>(v);
}

// The pointer refers to an element of the packs vector, so it mustn't be kept across a spawn,
// which can reallocate. Stored indices stay good because packs are appended and never removed.
Tier3PackState* MonsterALifeManager::find_pack(uint16_t pack_id) {
    const auto it = pack_index.find(pack_id);
    if (it == pack_index.end() || it->second >= packs.size()) return nullptr;
    return &packs[static_cast<size_t>(it->second)];
}

// Only x and z are kept. The returned 0 is also the index of the first route, so a caller can't
// tell a full table from the first insertion by the result alone.
uint16_t MonsterALifeManager::add_patrol_route(const std::array<Vec3, 4>& waypoints) {
    if (routes.size() >= kMaxRoutes) return 0;
    PatrolRoute r;
    for (size_t k = 0; k < 4; ++k) {
        r.x[k] = alife_fixed(waypoints[k].x);
        r.z[k] = alife_fixed(waypoints[k].z);
    }
    routes.push_back(r);
    return static_cast<uint16_t>(routes.size() - 1);
}

uint16_t MonsterALifeManager::spawn_tier3_pack(MonsterPackKind kind, const Vec3& pos, uint16_t route,
                                               uint8_t member_count) {
    // 2 first: the id. It never wraps to 0 nor onto a pack that exists (packs
    // are never deleted, so after 65535 packs there is no id left).
    if (pack_index.size() >= 0xFFFFu) return 0;
    // The search ends because the size check above leaves at least one id free between 1 and
    // 65535. Zero is skipped since it serves as the "no pack" answer.
    uint16_t id = next_pack_id;
    while (id == 0 || pack_index.count(id) != 0) id = static_cast<uint16_t>(id + 1);
    next_pack_id = static_cast<uint16_t>(id + 1);
    if (next_pack_id == 0) next_pack_id = 1;
    // 1. A pack with no route to walk gets a 40 m square from where it stands.
    if (routes.empty()) {
        const float s = kAlifeDefaultRoute_m;
        // Corner 0 is the pack's own position, so starting towards waypoint 1 gives it a full 40 m
        // side to walk at once.
        add_patrol_route({Vec3{pos.x, 0.0f, pos.z}, Vec3{pos.x + s, 0.0f, pos.z}, Vec3{pos.x + s, 0.0f, pos.z + s},
                          Vec3{pos.x, 0.0f, pos.z + s}});
        route = 0;
    } else {
        // An index past the end wraps round: with 3 routes, 7 becomes route 1.
        route = static_cast<uint16_t>(route % routes.size());
    }
    // 3. The pack heads for waypoint 1.
    const unsigned n = member_count == 0 ? 1u : std::min<unsigned>(member_count, 8u);
    Tier3PackState p;
    p.x = alife_fixed(pos.x);
    p.z = alife_fixed(pos.z);
    p.pack_id = id;
    // Route in the upper bits, waypoint 1 in the lower two: route 2 gives 9.
    p.route_cursor = static_cast<uint16_t>(route * 4u + 1u);
    p.kind = static_cast<uint8_t>(kind);
    // One bit per living member, lowest first: 3 members give 0b111, 8 give 0xFF. The count was
    // limited to 8 above so that the mask fits its byte.
    p.members = static_cast<uint8_t>((1u << n) - 1u);
    p.composure = kAlifeComposureFull;
    p.flags = kPackSpawned;
    packs.push_back(p);
    // The index entry has to follow the push_back, as it records the position of the last element.
    pack_index[id] = packs.size() - 1;
    return id;
}

CombatantState MonsterALifeManager::build_monster_combatant_state(uint64_t id, MonsterPackKind kind, uint8_t member,
                                                                  const Vec3& pos) {
    // Value-initialised, so a field not set below starts at zero or its declared default.
    CombatantState s{};
    s.entity_id = id;
    s.pos = pos;
    s.hp = 100.0f;
    s.stamina = 100.0f;
    s.flags = kAlifeMonsterFlags;
    s.team = kAlifeMonsterTeam;
    const char* name = "Patrol Skeleton";
    MonsterLoadout l{0, 0, 1};
    uint8_t style = 0;
    // Masking to two bits maps any kind value onto one of the four cases, so an unexpected one
    // can't leave the setup undefined.
    switch (static_cast<uint8_t>(kind) & 3u) {
        case 0:
            // Even members and odd members get different equipment, so a pack of this kind is
            // mixed.
            l = (member % 2 == 0) ? MonsterLoadout{0, 0, 1} : MonsterLoadout{1, 1, 0};
            break;
        case 1:
            name = "Barrow Hound";
            l = {0, 0, 1};
            style = 2;
            break;
        case 2:
            // Member 0 is the odd one out here; if that member's bit is cleared, a later expansion
            // yields only guards.
            name = member == 0 ? "Caravan Necro" : "Ossuary Guard";
            l = member == 0 ? MonsterLoadout{3, 6, 0} : MonsterLoadout{2, 2, 0};
            break;
        default:
            name = "Cinder Raider";
            l = {1, 1, 0};
            style = 3;
            break;
    }
    s.loadout = l.loadout;
    s.main_weapon = l.weapon;
    s.offhand = l.offhand;
    s.custom_class = 1;   // the weapon and off-hand above, not the class preset's
    monster_combat_style(s) = style;
    std::memset(s.name, 0, sizeof(s.name));
    // The copy stops one byte short, so the zero left by the memset terminates even a name that
    // fills the array.
    std::strncpy(s.name, name, sizeof(s.name) - 1);
    return s;
}

// Steps packs in the half-open range [begin, end), with end cut to the pack count. A pack's step
// writes only its own record and reads the routes and zones, so the result doesn't depend on how
// the packs are divided into ranges.
void MonsterALifeManager::step_tier3_range(size_t begin, size_t end, float dt, const WildfireHazardZone* zones,
                                           size_t zone_count) {
    if (routes.empty()) return;
    end = std::min(end, packs.size());
    for (size_t i = begin; i < end; ++i) {
        Tier3PackState& p = packs[i];
        // 1. Empty or expanded packs wait.
        if (p.members == 0 || (p.flags & kPackExpanded) != 0) continue;
        // 2. Away from every fire in reach.
        if (zones != nullptr && zone_count > 0) {
            double sx = 0.0, sz = 0.0;
            bool any = false;
            for (size_t k = 0; k < zone_count; ++k) {
                const WildfireHazardZone& zn = zones[k];
                // Fixed-point units throughout: a zone of radius 50000 (5 m) is felt within 400000
                // units, or 40 m, of its centre.
                const int64_t reach = static_cast<int64_t>(zn.radius) + kAlifeFireReach;
                const int64_t dx = static_cast<int64_t>(p.x) - zn.x, dz = static_cast<int64_t>(p.z) - zn.z;
                // The box test rejects distant zones before anything is squared. Positions at
                // opposite ends of the fixed range differ by about 4.29e9, and that square
                // wouldn't fit in int64_t.
                if (std::llabs(dx) > reach || std::llabs(dz) > reach) continue;
                const uint64_t d2 = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dz * dz);
                if (reach < 0 || d2 > static_cast<uint64_t>(reach) * static_cast<uint64_t>(reach)) continue;
                any = true;
                // On the centre of a fire there is no direction away from it, so the pack is sent
                // along +x rather than dividing by zero.
                if (d2 <= 1) {
                    sx += 1.0;
                } else {
                    const double len = std::sqrt(static_cast<double>(d2));
                    // A unit vector per zone: a near fire and a distant one in reach pull equally
                    // on the heading.
                    sx += static_cast<double>(dx) / len;
                    sz += static_cast<double>(dz) / len;
                }
            }
            if (any) {
                const double l2 = sx * sx + sz * sz;
                // Opposing fires can cancel out, for example one due east and one due west at
                // equal distance. The sum is then left near zero instead of being normalised, and
                // the pack stays put but still counts as fleeing.
                if (l2 > 1e-6) {
                    const double len = std::sqrt(l2);
                    sx /= len;
                    sz /= len;
                }
                p.flags = static_cast<uint8_t>(p.flags | kPackFledFire);
                // Starting from 220, successive steps give 202, 184 and so on down to 58, then 40,
                // where it stays while fire is in reach.
                p.composure = static_cast<uint8_t>(std::max(p.composure, kAlifeComposureFleeFloor) - kAlifeComposureFleeDrop);
                const double step = static_cast<double>(kAlifeFlee_mps) * dt * kAlifeFixedPerMetre;
                p.x = alife_clamp_fixed(static_cast<int64_t>(p.x) + alife_trunc(sx * step));
                p.z = alife_clamp_fixed(static_cast<int64_t>(p.z) + alife_trunc(sz * step));
                p.vx = alife_cm_s(static_cast<float>(100.0 * sx * kAlifeFlee_mps));
                p.vz = alife_cm_s(static_cast<float>(100.0 * sz * kAlifeFlee_mps));
                // The route cursor is untouched during flight, so the pack later heads back to the
                // same waypoint.
                continue;
            }
        }
        // 3. Calm again.
        p.flags = static_cast<uint8_t>(p.flags & ~(kPackFledFire | kPackExpanded));
        // The rise is per step, not scaled by dt: from 40 a pack needs 30 calm steps to reach 220.
        // A value such as 217 is first cut to 214, so the sum never passes full.
        if (p.composure <= kAlifeComposureFull - 1)
            p.composure = static_cast<uint8_t>(std::min(p.composure, kAlifeComposureCalmCap) + kAlifeComposureCalmRise);
        // 4. Along the route.
        const PatrolRoute& r = routes[(p.route_cursor / 4u) % routes.size()];
        const size_t w = p.route_cursor & 3u;
        const int64_t dx = static_cast<int64_t>(r.x[w]) - p.x, dz = static_cast<int64_t>(r.z[w]) - p.z;
        // Squared as doubles because the difference of two extreme fixed-point coordinates would
        // overflow int64_t when squared.
        const double d2 = static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dz) * static_cast<double>(dz);
        if (d2 <= static_cast<double>(kAlifeArrive2)) {
            // Arriving only turns the cursor; the pack doesn't move in this step and its velocity
            // keeps the last value.
            alife_advance_cursor(p);
            continue;
        }
        const double dist = std::sqrt(d2);
        // Capping at the remaining distance prevents overshoot. The waypoint is more than 6 m away
        // here, so at 3.4 m/s the cap matters only for steps longer than about 1.76 s.
        const double step = std::min(static_cast<double>(kAlifePatrol_mps) * dt * kAlifeFixedPerMetre, dist);
        const double ux = static_cast<double>(dx) / dist, uz = static_cast<double>(dz) / dist;
        p.x = alife_clamp_fixed(static_cast<int64_t>(p.x) + alife_trunc(ux * step));
        p.z = alife_clamp_fixed(static_cast<int64_t>(p.z) + alife_trunc(uz * step));
        p.vx = alife_cm_s(static_cast<float>(ux * kAlifePatrol_mps * 100.0));
        p.vz = alife_cm_s(static_cast<float>(uz * kAlifePatrol_mps * 100.0));
        // A long step that ends practically on the waypoint advances at once, without spending
        // another step on the arrival test.
        if (step >= 0.999 * dist) alife_advance_cursor(p);
    }
}

// Moves expanded members on their own. Tier 3 skips an expanded pack, so its cursor stands still
// and its members gather round one waypoint until the pack collapses.
void MonsterALifeManager::step_tier2_kinematic(float dt, const GroundHeight& ground_height) {
    for (Tier2MonsterState& m : tier2) {
        // 1-2. Sway around the pack's waypoint, or head home without one.
        m.wander_phase += kAlifeWanderRate * dt;
        // Home is the fallback target for a member whose pack can't be found, or when there are no
        // routes.
        float tx = m.home.x, tz = m.home.z;
        if (!routes.empty()) {
            if (const Tier3PackState* p = find_pack(m.pack_id)) {
                const PatrolRoute& r = routes[(p->route_cursor / 4u) % routes.size()];
                const size_t w = p->route_cursor & 3u;
                // Members are set a quarter turn apart, and the sine swings each by up to 0.25 rad
                // (about 14 degrees) so they shift about instead of standing rigid.
                const float a = sin_f(m.wander_phase) * 0.25f + static_cast<float>(m.member) * kAlifeQuarterTurn;
                float sa = 0.0f, ca = 1.0f;
                sincos_f(a, sa, ca);
                tx = alife_metres(r.x[w]) + kAlifeRing_m * ca;
                tz = alife_metres(r.z[w]) + kAlifeRing_m * sa;
            }
        }
        // 3. Walk.
        CombatantState& s = m.state;
        const float dx = tx - s.pos.x, dz = tz - s.pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Within the slack the monster stands still and keeps its yaw; the test also keeps the
        // division below away from a zero distance.
        if (d > kAlifeArrive_m) {
            const float ux = dx / d, uz = dz / d;
            s.pos.x += ux * kAlifeWalk_mps * dt;
            s.pos.z += uz * kAlifeWalk_mps * dt;
            s.vel = Vec3{ux * kAlifeWalk_mps, 0.0f, uz * kAlifeWalk_mps};
            // Yaw 0 faces -z, hence both components are negated.
            s.yaw = atan2_f(-ux, -uz);
            // Advances with distance walked, 3.2 * 2.2 = 7.04 per second, and holds its value
            // while the monster stands.
            s.aux_real += kAlifeWalk_mps * kAlifeGaitPerMetre * dt;
        } else {
            s.vel = Vec3{};
        }
        // 4. On the ground.
        s.pos.y = ground_height ? ground_height(s.pos.x, s.pos.z) : 0.0f;
        s.flags = static_cast<uint8_t>(s.flags | kAlifeMonsterFlags);
    }
}

std::vector<Tier1PromotionEvent> MonsterALifeManager::evaluate_tier_transitions(
    const std::vector<Vec3>& observers, const GroundHeight& ground_height, const NextId& next_id, size_t slot_budget,
    const std::vector<bool>& far_sight) {
    std::vector<Tier1PromotionEvent> events;
    evaluate_tier_transitions(observers, ground_height, next_id, slot_budget, far_sight, events);
    return events;
}

// The passes run in a fixed order. Expansion comes first, so a pack close to an observer can go
// from tier 3 to a promotion event in one call. Collapse comes last, so it sees the links that
// promotion has just made.
void MonsterALifeManager::evaluate_tier_transitions(const std::vector<Vec3>& observers,
                                                    const GroundHeight& ground_height, const NextId& next_id,
                                                    size_t slot_budget, const std::vector<bool>& far_sight,
                                                    std::vector<Tier1PromotionEvent>& events) {
    events.clear();
    // 1. Expansion: a pack near an observer becomes tier-2 members.
    for (Tier3PackState& p : packs) {
        if (p.members == 0 || (p.flags & kPackExpanded) != 0) continue;
        const float px = alife_metres(p.x), pz = alife_metres(p.z);
        if (!alife_any_within(observers, far_sight, px, pz, kAlifeExpand_m)) continue;
        // From here the pack record is frozen: the flag makes tier 3 stepping skip it and prevents
        // a second expansion from duplicating the members.
        p.flags = static_cast<uint8_t>(p.flags | kPackExpanded);
        for (uint8_t j = 0; j < 8; ++j) {
            // Cleared bits are skipped, so members slain or transferred away aren't created again.
            if ((p.members & (1u << j)) == 0) continue;
            float sa = 0.0f, ca = 1.0f;
            sincos_f(static_cast<float>(j) * kAlifeQuarterTurn, sa, ca);
            const float x = px + kAlifeSpread_m * ca, z = pz + kAlifeSpread_m * sa;
            const Vec3 at{x, ground_height ? ground_height(x, z) : 0.0f, z};
            const uint64_t id = next_id ? next_id() : j + 8ull * p.pack_id + kAlifeFallbackIdBase;
            Tier2MonsterState m;
            m.id = id;
            m.pack_id = p.pack_id;
            m.member = j;
            m.wander_phase = 0.0f;
            m.home = at;
            m.state = build_monster_combatant_state(id, static_cast<MonsterPackKind>(p.kind & 3u), j, at);
            tier2.push_back(m);
        }
    }
    // 2. Promotion, within the slot budget.
    for (size_t i = 0; i < tier2.size() && events.size() < slot_budget;) {
        const Tier2MonsterState& m = tier2[i];
        if (!alife_any_within(observers, far_sight, m.state.pos.x, m.state.pos.z, kAlifePromote_m)) {
            ++i;
            continue;
        }
        // The link is made before the caller has accepted the event; revert_refused_promotion
        // takes it back when there is no room.
        links[m.id] = PackMemberLink{m.pack_id, m.member};
        Tier1PromotionEvent e;
        e.id = m.id;
        e.pack_id = m.pack_id;
        e.member = m.member;
        e.state = m.state;
        e.from_projectile = 0;
        events.push_back(e);
        // The reference m is dead after this, which is why the event was filled first. The index
        // isn't advanced, since the next member has slid into position i.
        tier2.erase(tier2.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // 3. Collapse: a pack with no tier-1 member whose members are all far.
    linked_packs_.clear();
    for (const auto& [id, link] : links) linked_packs_.push_back(link.pack_id);
    // Sorted for the binary search below. Repeated pack ids, one per linked member, do no harm
    // there.
    std::sort(linked_packs_.begin(), linked_packs_.end());
    collapse_.clear();
    for (const Tier2MonsterState& m : tier2) {
        auto it = std::find_if(collapse_.begin(), collapse_.end(),
                               [&m](const std::pair<uint16_t, CollapseAcc>& e) { return e.first == m.pack_id; });
        if (it == collapse_.end()) {
            collapse_.emplace_back(m.pack_id, CollapseAcc{});
            it = collapse_.end() - 1;
        }
        CollapseAcc& acc = it->second;
        // A single tier-1 member keeps the whole pack expanded, however far away the tier-2
        // members are.
        if (std::binary_search(linked_packs_.begin(), linked_packs_.end(), m.pack_id)) {
            acc.blocked = 1;
            continue;
        }
        const bool near = alife_any_within(observers, far_sight, m.state.pos.x, m.state.pos.z, kAlifeCollapse_m);
        // One near member settles it for the pack; later members can't set the flag back.
        acc.all_far = static_cast<uint8_t>(acc.all_far != 0 && !near);
        acc.sx += m.state.pos.x;
        acc.sz += m.state.pos.z;
        ++acc.count;
    }
    for (const auto& [pack_id, acc] : collapse_) {
        if (acc.blocked != 0 || acc.all_far == 0) continue;
        if (Tier3PackState* p = find_pack(pack_id)) {
            const double n = static_cast<double>(std::max<uint32_t>(acc.count, 1));
            // The pack resumes at the average position of its members: two at x = 300 and x = 304
            // put it at 302.
            p->x = alife_fixed(static_cast<float>(acc.sx / n));
            p->z = alife_fixed(static_cast<float>(acc.sz / n));
            // Clearing the flag returns the pack to tier 3 stepping and lets it expand again. The
            // member mask is left alone, so losses persist, but individual states don't: the next
            // expansion builds members with 100 hp.
            p->flags = static_cast<uint8_t>(p->flags & ~kPackExpanded);
        }
        // A plain copy, because a structured binding can't be captured by a lambda before C++20.
        const uint16_t id = pack_id;
        tier2.erase(std::remove_if(tier2.begin(), tier2.end(), [id](const Tier2MonsterState& m) { return m.pack_id == id; }),
                    tier2.end());
    }
}

// Tests the whole path of the projectile for this step, not just its end point, so a fast one
// can't skip over a monster. It takes the first match in tier2 order, not the nearest, and at most
// one per call. No slot budget is applied, and the event is untouched when the result is false.
bool MonsterALifeManager::check_projectile_tier2_promotion(const Vec3& from, const Vec3& to, float radius,
                                                           Tier1PromotionEvent& event) {
    // A negative or non-finite radius counts as 0, leaving the 4 m reach; a radius of 0.2 gives
    // 4.2 m.
    const float reach = (std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f) + kAlifeWakeReach_m;
    for (size_t i = 0; i < tier2.size(); ++i) {
        const Tier2MonsterState& m = tier2[i];
        const Vec3 head = m.state.pos + Vec3{0.0f, kAlifeWakeHeight_m, 0.0f};
        // Written as a negated <= so that a NaN distance wakes nothing.
        if (!(length_sq(alife_closest_on_segment(from, to, head) - head) <= reach * reach)) continue;
        // Linked just as in normal promotion, so a refused event can be undone in the same way.
        links[m.id] = PackMemberLink{m.pack_id, m.member};
        event.id = m.id;
        event.pack_id = m.pack_id;
        event.member = m.member;
        event.state = m.state;
        event.from_projectile = 1;
        tier2.erase(tier2.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Removes the link and puts the monster back in tier2 with its current state, so damage taken
// survives. With its link gone it no longer blocks the pack's collapse. An entity that had no link
// is still accepted, with a default link.
void MonsterALifeManager::demote_tier1_to_tier2(const CombatantState& state) {
    PackMemberLink link{};
    const auto it = links.find(state.entity_id);
    if (it != links.end()) {
        link = it->second;
        links.erase(it);
    }
    Tier2MonsterState m;
    m.id = state.entity_id;
    m.pack_id = link.pack_id;
    m.member = link.member;
    m.wander_phase = 0.0f;
    // Home becomes the place of demotion, not the original spawn point.
    m.home = state.pos;
    m.state = state;
    tier2.push_back(m);
}

bool MonsterALifeManager::detach_tier1_monster_for_transfer(uint64_t id, uint16_t& pack_id, uint8_t& member,
                                                            uint8_t* kind) {
    const auto it = links.find(id);
    if (it == links.end()) return false;
    pack_id = it->second.pack_id;
    member = it->second.member;
    // Both outputs were copied first because erasing invalidates the iterator. The erase must also
    // precede the flag check below, which would otherwise still find this link.
    links.erase(it);
    if (Tier3PackState* p = find_pack(pack_id)) {
        // Written only when the pack exists, so a caller should give kind a starting value.
        if (kind != nullptr) *kind = p->kind;
        // Clears one bit: member 2 leaving 0b0111 gives 0b0011.
        if (member < 8) p->members = static_cast<uint8_t>(p->members & ~(1u << member));
        maybe_clear_empty_pack_expanded_flag(pack_id);
    }
    return true;
}

// A pack may be in use by tier-1 links or by tier-2 members, so both are searched. The member mask
// alone can't tell, as it doesn't show who still names the pack.
bool MonsterALifeManager::pack_referenced(uint16_t pack_id) const {
    for (const auto& [id, link] : links)
        if (link.pack_id == pack_id) return true;
    for (const Tier2MonsterState& m : tier2)
        if (m.pack_id == pack_id) return true;
    return false;
}

void MonsterALifeManager::adopt_transferred_tier1_monster(uint64_t id, uint8_t kind, const Vec3& pos) {
    // 1. Nothing to adopt.
    if (id == 0 || links.count(id) != 0) return;
    // 2. The square adopted monsters patrol.
    // A full route table adds nothing and answers route 0, which the
    // adopted monster then walks.
    if (transfer_route >= routes.size()) {
        const float s = kAlifeTransferRoute_m;
        transfer_route = add_patrol_route({Vec3{-s, 0.0f, -s}, Vec3{s, 0.0f, -s}, Vec3{s, 0.0f, s}, Vec3{-s, 0.0f, s}});
    }
    // 3. An empty pack nobody names is reused.
    uint16_t pack_id = 0;
    for (Tier3PackState& p : packs) {
        // Both conditions matter: reuse changes the pack's position, route and kind, which would
        // affect any monster still pointing at it.
        if (p.members != 0 || pack_referenced(p.pack_id)) continue;
        p.x = alife_fixed(pos.x);
        p.z = alife_fixed(pos.z);
        p.route_cursor = static_cast<uint16_t>(transfer_route * 4u + 1u);
        p.kind = static_cast<uint8_t>(kind & 3u);
        p.members = 1;
        // Marked as expanded from the start, because its only member already exists in tier 1;
        // otherwise the pack would wander in tier 3 and expand into a second copy.
        p.flags = kPackExpanded;
        pack_id = p.pack_id;
        break;
    }
    // 4. Otherwise a new one-member pack.
    if (pack_id == 0) {
        pack_id = spawn_tier3_pack(static_cast<MonsterPackKind>(kind & 3u), pos, transfer_route, 1);
        // Looked up after the spawn, which may have moved the packs in memory.
        Tier3PackState* p = find_pack(pack_id);
        if (p == nullptr) return;   // every pack id taken: the monster stays an unlinked bot
        p->flags = static_cast<uint8_t>(p->flags | kPackExpanded);
    }
    // 5. Linked as member 0.
    links[id] = PackMemberLink{pack_id, 0};
}

// Call it after the member's bit and link have been removed, or it does nothing. Once cleared, the
// empty pack is passed over by stepping and expansion and can be reused for an adopted monster.
void MonsterALifeManager::maybe_clear_empty_pack_expanded_flag(uint16_t pack_id) {
    Tier3PackState* p = find_pack(pack_id);
    if (p == nullptr || p->members != 0 || pack_referenced(pack_id)) return;
    p->flags = static_cast<uint8_t>(p->flags & ~kPackExpanded);
}

// False means the id had no link, so repeating the call for the same monster changes nothing.
bool MonsterALifeManager::notify_tier1_monster_slain(uint64_t id) {
    const auto it = links.find(id);
    if (it == links.end()) return false;
    const PackMemberLink link = it->second;
    links.erase(it);
    if (Tier3PackState* p = find_pack(link.pack_id)) {
        // With the bit cleared, later expansions leave this member out.
        if (link.member < 8) p->members = static_cast<uint8_t>(p->members & ~(1u << link.member));
        maybe_clear_empty_pack_expanded_flag(link.pack_id);
    }
    return true;
}

// The reverse of a detach: it restores the link, the member bit and the expanded flag, which the
// detach may have cleared if this was the last member. Repeating it with the same arguments has no
// further effect.
void MonsterALifeManager::reattach_tier1_monster_from_rollback(uint64_t id, uint16_t pack_id, uint8_t member) {
    if (id == 0 || pack_id == 0) return;
    links[id] = PackMemberLink{pack_id, member};
    if (Tier3PackState* p = find_pack(pack_id)) {
        if (member < 8) p->members = static_cast<uint8_t>(p->members | (1u << member));
        p->flags = static_cast<uint8_t>(p->flags | kPackExpanded);
    }
}

// Puts the refused monster back in tier2 as it was in the event, ready to be promoted again by a
// later evaluation. The member mask needs no repair because promotion doesn't change it.
void MonsterALifeManager::revert_refused_promotion(const Tier1PromotionEvent& event) {
    const auto it = links.find(event.id);
    // A missing link means the event was already undone or the monster has since left, so
    // returning here avoids adding it to tier2 twice.
    if (it == links.end()) return;
    links.erase(it);
    Tier2MonsterState m;
    m.id = event.id;
    m.pack_id = event.pack_id;
    m.member = event.member;
    m.home = event.state.pos;
    m.state = event.state;
    tier2.push_back(m);
}

}  // namespace tw
