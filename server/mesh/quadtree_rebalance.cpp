// The leader's rebalancing of the pod quadtree (splits of crowded leaves,
// merges of quiet siblings) and the exchange of its leaves with the other pods.
#include <algorithm>

#include "server/mesh/elastic_quadtree.h"

namespace tw {

namespace {

// Ticks are compared in 64 bits so that a change near the top of the u32
// range does not wrap the cooldown.
bool qr_cooling(uint32_t now, uint32_t since, uint32_t sustain) {
    // The cooldown ends exactly at since + sustain: a change at tick 100 with a sustain of 60
    // still cools at 159 and no longer at 160.
    return static_cast<uint64_t>(now) < static_cast<uint64_t>(since) + sustain;
}

// A cell without a report counts as load 0, so silent siblings help a merge along.
uint32_t qr_load(const std::unordered_map<uint32_t, uint32_t>& loads, uint32_t key) {
    auto it = loads.find(key);
    return it == loads.end() ? 0u : it->second;
}

}  // namespace

// Splits run before the merge scan, and each phase first gathers its keys and then changes the
// tree. The result packs the splits in the low 32 bits and the merges in the high 32: two splits
// and one merge return 4294967298.
uint64_t ElasticQuadtreeMesh::step_rebalance(const std::unordered_map<uint32_t, uint32_t>& loads, uint32_t now_tick,
                                             uint32_t step_ticks) {
    // A step of 0 counts as 1, so the sustain counters still advance.
    const uint32_t step = std::max<uint32_t>(step_ticks, 1);

    // 1. Overloaded leaves, in key order.
    std::vector<uint32_t> split_list;
    for (const LeafEntry& l : leaves) {
        if (mesh_cell_depth(l.key) >= max_depth) continue;
        auto it = cells.find(l.key);
        if (it == cells.end()) continue;
        Node& node = it->second;
        auto load = loads.find(l.key);
        // A load equal to the threshold is not crowded. One missing or low report throws away all
        // the progress towards a split.
        if (load == loads.end() || load->second <= split_load_threshold) {
            node.split_ticks = 0;
            continue;
        }
        // Cooling pauses the counter without clearing it, and counting starts only afterwards.
        // With a sustain of 60, a step of 20 and a change at tick 100, calls every 20 ticks count
        // 20 at 160, 40 at 180 and split at 200.
        if (qr_cooling(now_tick, node.last_change_tick, sustain_ticks)) continue;
        node.split_ticks += step;
        if (node.split_ticks >= sustain_ticks) split_list.push_back(l.key);
    }

    // 2. Split them over the registered pods.
    uint32_t splits = 0;
    const size_t n = pod_ids.size();
    for (uint32_t key : split_list) {
        auto it = cells.find(key);
        const uint16_t f = (it != cells.end() && it->second.is_leaf) ? it->second.owner_pod : 0;
        // With a single registered pod there is nobody to share the load with, so the leaf stays
        // whole.
        if (n == 1) continue;
        uint16_t owners[4];
        // With no pods registered, the first child keeps the old owner and the others get new ids:
        // from next_fresh_pod_id 4 the owners are f, 4, 5, 6 and the next fresh id is 7.
        if (n == 0) {
            const uint16_t k = next_fresh_pod_id;
            owners[0] = f;
            owners[1] = k;
            owners[2] = static_cast<uint16_t>(k + 1);
            owners[3] = static_cast<uint16_t>(k + 2);
            next_fresh_pod_id = static_cast<uint16_t>(k + 3);
        } else {
            auto at = std::find(pod_ids.begin(), pod_ids.end(), f);
            // An owner that is not registered is treated as the first pod in the list.
            const size_t i = at == pod_ids.end() ? 0 : static_cast<size_t>(at - pod_ids.begin());
            if (n == 2) {
                const uint16_t own = pod_ids[i], other = pod_ids[1 - i];
                owners[0] = own; owners[1] = other; owners[2] = own; owners[3] = other;
            } else {
                // The children go round the list from the current owner: for pods 5, 7, 9 and
                // owner 7 they get 7, 9, 5, 7.
                for (size_t c = 0; c < 4; ++c) owners[c] = pod_ids[(i + c) % n];
            }
        }
        if (force_split_leaf(key, now_tick, owners)) ++splits;
    }

    // 3. Quiet parents: four leaf children whose summed load stays low.
    std::vector<uint32_t> merge_list;
    for (auto& [key, m] : cells) {
        // Parents above the base depth are never gathered, so this step does not merge the tree
        // coarser than its base grid.
        if (m.is_leaf || mesh_cell_depth(key) < base_depth) continue;
        // Loads are whole u32 values from the peers' reports: summed in 64
        // bits, four crowded siblings never wrap round to look quiet.
        uint64_t sum = 0;
        // The newest change among the parent and its four children sets the cooldown, so a child
        // that has just changed holds back the whole group.
        uint32_t latest = m.last_change_tick;
        bool all_leaves = true;
        for (uint32_t c = 0; c < 4 && all_leaves; ++c) {
            auto ch = cells.find(mesh_child_key(key, c));
            if (ch == cells.end() || !ch->second.is_leaf) {
                all_leaves = false;
                break;
            }
            sum += qr_load(loads, ch->first);
            latest = std::max(latest, ch->second.last_change_tick);
        }
        if (!all_leaves) {
            m.merge_ticks = 0;
            continue;
        }
        // Unlike the split counter, this one is cleared by cooling as well as by load, so the
        // quiet calls must follow one another without a break.
        if (sum < merge_load_threshold && !qr_cooling(now_tick, latest, sustain_ticks)) {
            m.merge_ticks += step;
            if (m.merge_ticks >= sustain_ticks) merge_list.push_back(key);
        } else {
            m.merge_ticks = 0;
        }
    }
    uint32_t merges = 0;
    // Merging erases from and writes to cells, which would upset the walk above; hence the
    // separate list.
    for (uint32_t key : merge_list)
        if (force_merge_parent(key, now_tick, 0)) ++merges;
    return static_cast<uint64_t>(splits) | (static_cast<uint64_t>(merges) << 32);
}

// Turns a parent with four leaf children back into a leaf. Everything is checked before the first
// erase, so a refusal leaves the tree as it was.
bool ElasticQuadtreeMesh::force_merge_parent(uint32_t parent_key, uint32_t tick, uint16_t owner_pod) {
    auto it = cells.find(parent_key);
    if (it == cells.end() || it->second.is_leaf) return false;
    uint32_t child_keys[4];
    for (uint32_t c = 0; c < 4; ++c) {
        child_keys[c] = mesh_child_key(parent_key, c);
        auto ch = cells.find(child_keys[c]);
        if (ch == cells.end() || !ch->second.is_leaf) return false;
    }
    // An owner_pod of 0 means the first child's owner takes over; it must be read before the
    // children are erased.
    const uint16_t owner = owner_pod != 0 ? owner_pod : cells[child_keys[0]].owner_pod;
    for (uint32_t k : child_keys) cells.erase(k);
    Node& parent = cells[parent_key];
    parent.is_leaf = true;
    parent.owner_pod = owner;
    parent.split_ticks = 0;
    parent.merge_ticks = 0;
    parent.last_change_tick = tick;
    // Peers accept a topology only when its version is above their own, so each merge has to raise
    // it.
    ++topology_version;
    rebuild_leaf_cache();
    return true;
}

ElasticQuadtreeMesh::LeafPairs ElasticQuadtreeMesh::export_authoritative_leaves() const {
    LeafPairs out;
    out.reserve(leaves.size());
    for (const LeafEntry& l : leaves) out.emplace_back(l.key, l.owner_pod);
    return out;
}

// Replaces the whole tree with the received leaves. The new table is built aside and moved in only
// when every pair has passed, so a refusal changes nothing. An equal version is refused too, which
// makes a repeated packet harmless.
bool ElasticQuadtreeMesh::apply_authoritative_topology(uint32_t version, uint8_t new_base_depth,
                                                       const LeafPairs& leaf_pairs, uint32_t* split_total,
                                                       uint32_t* merge_total) {
    if (leaf_pairs.empty() || version <= topology_version) return false;
    const size_t old_leaves = leaves.size();
    std::unordered_map<uint32_t, Node> table;
    for (const auto& [key, pod] : leaf_pairs) {
        if (key == 0 || pod == 0) return false;
        if (mesh_cell_level(key) != 0 && mesh_cell_depth(key) > max_depth) return false;
        Node leaf;
        leaf.key = key;
        leaf.owner_pod = pod;
        table[key] = leaf;
        // Only leaves travel, so the inner nodes are recreated by walking up from each one; an
        // ancestor already made by a sibling is reused.
        for (uint32_t up = mesh_parent_key(key); up != 0; up = mesh_parent_key(up)) {
            auto [at, created] = table.try_emplace(up);
            if (created) at->second.key = up;
            at->second.is_leaf = false;
        }
    }
    if (table.find(kMeshRootCellKey) == table.end()) return false;
    cells = std::move(table);
    base_depth = new_base_depth;
    topology_version = version;
    rebuild_leaf_cache();
    const size_t now_leaves = leaves.size();
    // A split replaces one leaf with four, a net gain of three, so the difference is divided by
    // three and rounded up: 4 leaves growing to 10 add 2 splits. Splits and merges within one
    // update offset each other.
    if (now_leaves > old_leaves && split_total != nullptr) {
        *split_total += static_cast<uint32_t>((now_leaves - old_leaves + 2) / 3);
    } else if (now_leaves < old_leaves && merge_total != nullptr) {
        *merge_total += static_cast<uint32_t>((old_leaves - now_leaves + 2) / 3);
    }
    return true;
}

}  // namespace tw
