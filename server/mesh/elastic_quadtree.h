#pragma once
// The pod mesh's quadtree: the world plane (x, z) cut into square cells, each
// leaf owned by one server pod. Every pod holds its own copy; only the leader
// (lowest registered pod id) splits and merges, the others copy its leaves.
// Main thread only; no locks.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/mesh/world_pos_mm10.h"
#include "shared/base/math.h"

namespace tw {

// Cell keys: bits 24-31 level (depth + 1), bits 12-23 column along x, bits
// 0-11 row along z.
inline constexpr uint32_t kMeshRootCellKey = 0x01000000u;
inline constexpr uint32_t kMeshCellIndexMask = 0x7FFu;  // indices are masked to 11 bits before doubling

uint32_t mesh_cell_key(uint32_t depth, uint32_t ix, uint32_t iz);
uint32_t mesh_cell_level(uint32_t key);  // 0 is not a valid cell
uint32_t mesh_cell_depth(uint32_t key);  // level - 1; a level-0 key counts as the root
uint32_t mesh_cell_ix(uint32_t key);
uint32_t mesh_cell_iz(uint32_t key);
// Child 0..3: x bit from bit 0 of i, z bit from bit 1 of i.
uint32_t mesh_child_key(uint32_t key, uint32_t child);
// 0 for a key of level 1 or 0.
uint32_t mesh_parent_key(uint32_t key);

// One registered pod.
struct PodEndpoint {
    uint16_t pod_id = 0;            // 1-65535; 0 is never registered
    uint64_t region_id = 0;         // the region the mesh serves (the hub, 1)
    std::string host = "127.0.0.1"; // halo host name or address
    uint16_t udp_port = 0;          // game UDP port, 0 unknown
    uint16_t ws_port = 0;           // WebSocket port, 0 unknown
    uint16_t halo_port = 0;         // halo bus UDP port
};

struct ElasticQuadtreeMesh {
    struct Node {
        uint32_t key = 0;
        bool is_leaf = true;
        uint16_t owner_pod = 1;         // a leaf's owner; never read on an interior node
        uint32_t split_ticks = 0;       // ticks the leaf has been overloaded
        uint32_t merge_ticks = 0;       // ticks the four children have been quiet
        uint32_t last_change_tick = 0;  // tick of the split or merge that last changed the cell
    };
    struct LeafEntry {
        uint32_t key = 0;
        uint16_t owner_pod = 0;
        int32_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;  // tenths of a millimetre
    };
    using LeafPairs = std::vector<std::pair<uint32_t, uint16_t>>;

    int32_t min_x = -65000000, max_x = 65000000;  // world rectangle, +-6500 m
    int32_t min_z = -65000000, max_z = 65000000;
    uint8_t max_depth = 4;                // deepest depth a split may create
    uint32_t split_load_threshold = 90;   // combatants; a leaf above this is overloaded
    uint32_t merge_load_threshold = 35;   // combatants; four siblings below this are quiet
    uint32_t sustain_ticks = 300;         // cooldown after a change and time a condition must hold
    std::unordered_map<uint32_t, Node> cells;
    std::vector<LeafEntry> leaves;        // sorted by key ascending
    std::unordered_map<uint16_t, PodEndpoint> endpoints;
    std::vector<uint16_t> pod_ids;        // ascending, no duplicates
    uint8_t base_depth = 0;               // interior cells shallower than this never merge
    uint32_t topology_version = 1;
    uint16_t next_fresh_pod_id = 2;       // invented owners when no pod is registered

    ElasticQuadtreeMesh() { reset_to_single_root(1); }

    void register_pod_endpoint(const PodEndpoint& e);
    void reset_to_single_root(uint16_t owner_pod);
    bool configure_two_pod_vertical_split(uint16_t a, uint16_t b);
    bool configure_four_pod_quadrants(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    bool force_split_leaf(uint32_t key, uint32_t tick, const uint16_t (&pods)[4]);
    void rebuild_leaf_cache();

    uint32_t find_leaf_mm10(int32_t x, int32_t z) const;
    std::vector<uint16_t> find_halo_target_pods_mm10(int32_t x, int32_t z, uint16_t self_pod, float radius_m) const;
    uint16_t evaluate_hysteresis_authority_mm10(int32_t x, int32_t z, uint16_t current_pod, float margin_m) const;
    bool check_projectile_border_crossing(const Vec3& from, const Vec3& to, uint16_t self_pod, uint16_t& target_pod,
                                          Vec3& crossing) const;

    // Rebalancing and the leader's topology exchange.
    uint64_t step_rebalance(const std::unordered_map<uint32_t, uint32_t>& loads, uint32_t now_tick,
                            uint32_t step_ticks);
    bool force_merge_parent(uint32_t parent_key, uint32_t tick, uint16_t owner_pod);
    LeafPairs export_authoritative_leaves() const;
    bool apply_authoritative_topology(uint32_t version, uint8_t new_base_depth, const LeafPairs& leaf_pairs,
                                      uint32_t* split_total, uint32_t* merge_total);

    // The cell's edges along x and z, tenths of a millimetre.
    void cell_rect(uint32_t key, int32_t& x0, int32_t& x1, int32_t& z0, int32_t& z1) const;

private:
    uint16_t leaf_owner_at(int32_t x, int32_t z) const;  // 0 when no leaf node
    bool inside_pod_cells(int32_t x, int32_t z, uint16_t pod) const;
};

}  // namespace tw
