// The melee ring's update: group by target, rank, take attackers, circle the rest.
#include "server/sim/fauna/melee_ring.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Splits AI fighters by target each tick into those that attack and those that circle. Candidates
// are sorted into groups by target, each group is ranked, and attack places go out in rank order
// until the limit is met. The rest get a steer worked out against their whole group, attackers
// included. The chosen attackers are stored by target and read back at the next update, which is
// how a fighter keeps its place.
constexpr float kMrKeepWithinSq = 51.84f;       // 7.2 m
constexpr float kMrMinDist = 0.05f;
constexpr float kMrOuter_m = 9.2f;
constexpr float kMrInner_m = 6.8f;
constexpr float kMrPullRate = 0.45f;
constexpr float kMrPushRate = 1.8f;
constexpr float kMrPushBase = 0.65f;
constexpr float kMrTangent = 0.45f;
constexpr float kMrApart_m = 1.35f;
// Must stay the square of kMrApart_m: a larger value would turn the push between neighbours into a
// pull at its edge.
constexpr float kMrApartSq = 1.8225f;
constexpr float kMrApartRate = 1.4f;
constexpr float kMrPulseWithin_m = 25.0f;
constexpr uint32_t kMrPulseEvery = 120;
constexpr uint32_t kMrPulseStagger = 37;

}  // namespace

// Sums radial, sideways and neighbour pushes and then normalises, so their sizes settle only the
// direction. The indexes in `group` must refer to this same `candidates` list.
Vec3 melee_ring_circle_steer(const MeleeRingCandidate& self, const std::vector<MeleeRingCandidate>& candidates,
                             const std::vector<std::pair<uint64_t, size_t>>& group, float* dist_out) {
    const float dx = self.pos.x - self.target_pos.x;
    const float dz = self.pos.z - self.target_pos.z;
    // The floor avoids dividing by zero. Exactly over the target nx and nz are both 0, so only
    // neighbours can give a steer.
    const float dist = std::max(std::sqrt(dx * dx + dz * dz), kMrMinDist);
    const float nx = dx / dist;
    const float nz = dz / dist;
    const float side = (self.entity_id & 1u) == 0 ? 1.0f : -1.0f;
    float sx = 0.0f;
    float sz = 0.0f;
    if (dist > kMrOuter_m) {
        // At 10.2 m the pull is 0.45; it reaches its cap of 1 at about 11.4 m.
        const float k = std::min((dist - kMrOuter_m) * kMrPullRate, 1.0f);
        sx -= nx * k;
        sz -= nz * k;
    } else if (dist < kMrInner_m) {
        // Uncapped, and at least 0.65 so that it outweighs the sideways 0.45: at 5.8 m it is 2.45.
        const float k = (kMrInner_m - dist) * kMrPushRate + kMrPushBase;
        sx += nx * k;
        sz += nz * k;
    }
    sx += side * -nz * kMrTangent;
    sz += side * nx * kMrTangent;
    for (const auto& [target, i] : group) {
        const MeleeRingCandidate& o = candidates[i];
        if (&o == &self) continue;
        const float ex = self.pos.x - o.pos.x;
        const float ez = self.pos.z - o.pos.z;
        const float e2 = ex * ex + ez * ez;
        // Neighbours at the same spot are skipped, since they give no direction and would divide
        // by zero.
        if (!(e2 > 0.00001f && e2 < kMrApartSq)) continue;
        const float e = std::sqrt(e2);
        const float k = (kMrApart_m - e) * kMrApartRate;
        sx += ex / e * k;
        sz += ez / e * k;
    }
    if (dist_out != nullptr) *dist_out = dist;
    const float s2 = sx * sx + sz * sz;
    if (!(s2 > 0.00001f)) return Vec3{};
    const float s = std::sqrt(s2);
    if (!(s > 0.000001f)) return Vec3{};
    return Vec3{sx / s, 0.0f, sz / s};
}

void KestrelvaneMeleeRing::update(const std::vector<MeleeRingCandidate>& candidates, uint32_t tick,
                                  MeleeRingDirectives& directives) {
    directives.clear();
    if (candidates.empty()) {
        assignments.clear();
        return;
    }
    // Members by target; sorting (target, index) keeps each group in list order.
    grouped_.clear();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const MeleeRingCandidate& c = candidates[i];
        if (c.ring == 1 && c.target_id != 0) grouped_.emplace_back(c.target_id, i);
    }
    std::sort(grouped_.begin(), grouped_.end());
    next_.clear();
    for (size_t g = 0; g < grouped_.size();) {
        size_t end = g;
        while (end < grouped_.size() && grouped_[end].first == grouped_[g].first) ++end;
        const uint64_t target = grouped_[g].first;
        group_.assign(grouped_.begin() + static_cast<std::ptrdiff_t>(g), grouped_.begin() + static_cast<std::ptrdiff_t>(end));
        const auto prev_it = assignments.find(target);
        // Gives `prev` something to refer to when the target had no attackers; `assignments`
        // itself stays unchanged until the final swap.
        static const std::vector<uint64_t> kNone;
        const std::vector<uint64_t>& prev = prev_it != assignments.end() ? prev_it->second : kNone;
        ranked_.clear();
        for (const auto& [t, i] : group_) {
            const MeleeRingCandidate& c = candidates[i];
            const float dx = c.pos.x - c.target_pos.x;
            const float dz = c.pos.z - c.target_pos.z;
            RankedCand r;
            r.index = i;
            r.dist_sq = dx * dx + dz * dz;
            r.entity_id = c.entity_id;
            // An earlier attacker at 7.0 m (49 against 51.84) outranks a newcomer at 2 m; at 7.3 m
            // (53.29) it competes by distance alone.
            r.kept = r.dist_sq <= kMrKeepWithinSq && std::find(prev.begin(), prev.end(), c.entity_id) != prev.end();
            ranked_.push_back(r);
        }
        std::sort(ranked_.begin(), ranked_.end(), [](const RankedCand& a, const RankedCand& b) {
            if (a.kept != b.kept) return a.kept > b.kept;
            if (a.dist_sq != b.dist_sq) return a.dist_sq < b.dist_sq;
            // Breaks equal distances by id, so the order does not hang on how std::sort treats
            // ties.
            return a.entity_id < b.entity_id;
        });
        std::vector<uint64_t>& attackers = next_[target];
        attackers.clear();
        for (const RankedCand& r : ranked_) {
            const MeleeRingCandidate& c = candidates[r.index];
            MeleeRingDirective d;
            // The signed comparison lets a limit of zero or below leave everyone circling.
            if (static_cast<int32_t>(attackers.size()) < max_attackers_per_target) {
                attackers.push_back(c.entity_id);
                d.attack = 1;
            } else {
                float dist = 0.0f;
                d.circling = 1;
                d.steer = melee_ring_circle_steer(c, candidates, group_, &dist);
                // 37 and 120 share no factor, so 120 consecutive ids get different cue ticks: id 1
                // pulses at tick 83, id 2 at tick 46.
                const uint32_t cue = tick + kMrPulseStagger * static_cast<uint32_t>(c.entity_id);
                d.pulse = dist <= kMrPulseWithin_m && cue % kMrPulseEvery == 0 ? 1 : 0;
            }
            directives[c.slot] = d;
        }
        g = end;
    }
    // Targets without a group this tick drop out here, so their former attackers lose their
    // priority.
    assignments.swap(next_);
}

}  // namespace tw
