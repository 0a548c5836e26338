/*
 * Checks the mesh's quadtree from cell keys up to load-driven rebalancing. A lookup takes a
 * position in tenths of a millimetre and answers the key of a leaf, whose entry in `cells` names
 * the owning pod. Halo targets, hysteresis and projectile crossings are judged against those
 * owners, so a test that edits owners by hand calls rebuild_leaf_cache before it asks again.
 * Splits and merges depend on the ticks passed to step_rebalance, on counts kept per cell and on a
 * cooling time. Leaves travel between meshes as key and owner pairs under a version.
 */
#include "server/mesh/elastic_quadtree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

constexpr int32_t kM = 10000;  // tenths of a millimetre per metre

TEST(MeshCellKeys, LayoutChildrenAndParents) {
    EXPECT_EQ(mesh_cell_key(0, 0, 0), kMeshRootCellKey);
    // The top byte is the depth plus one, x sits above the low 12 bits and z in them: depth 1, x
    // 1, z 0 gives 0x02, 0x001 and 0x000.
    EXPECT_EQ(mesh_cell_key(1, 1, 0), 0x02001000u);
    // child i: x bit from bit 0, z bit from bit 1, in this fixed order
    const uint32_t parent = mesh_cell_key(2, 3, 1);
    EXPECT_EQ(mesh_child_key(parent, 0), mesh_cell_key(3, 6, 2));
    EXPECT_EQ(mesh_child_key(parent, 1), mesh_cell_key(3, 7, 2));
    EXPECT_EQ(mesh_child_key(parent, 2), mesh_cell_key(3, 6, 3));
    EXPECT_EQ(mesh_child_key(parent, 3), 0x04007003u);
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(mesh_parent_key(mesh_child_key(parent, c)), parent);
    EXPECT_EQ(mesh_parent_key(kMeshRootCellKey), 0u);
    EXPECT_EQ(mesh_parent_key(0x00000123u), 0u);
    // a level-0 key counts as the whole world; its children are level 2
    EXPECT_EQ(mesh_child_key(0u, 3), 0x02001001u);
    // indices are masked to 11 bits before doubling
    EXPECT_EQ(mesh_child_key(mesh_cell_key(11, 0xFFF, 0), 1), mesh_cell_key(12, 0xFFF, 0));
}

TEST(MeshQuadtree, FixedTopologiesAndLeafLookup) {
    ElasticQuadtreeMesh m;
    ASSERT_TRUE(m.configure_two_pod_vertical_split(1, 2));
    EXPECT_EQ(m.topology_version, 1u);
    EXPECT_EQ(m.base_depth, 1);
    EXPECT_EQ(m.next_fresh_pod_id, 3);
    // For lookup a cell holds its low edge but not its high one: -1 falls on the low side of the
    // centre and 0 on the high side, so a shared edge has one leaf.
    EXPECT_EQ(m.find_leaf_mm10(-1, -1), 0x02000000u);
    EXPECT_EQ(m.find_leaf_mm10(-1, 0), 0x02000001u);
    EXPECT_EQ(m.find_leaf_mm10(0, -1), mesh_cell_key(1, 1, 0));
    EXPECT_EQ(m.find_leaf_mm10(0, 0), mesh_cell_key(1, 1, 1));
    EXPECT_EQ(m.cells.at(mesh_cell_key(1, 1, 1)).owner_pod, 2);
    // far outside: the leaf at the nearest edge
    EXPECT_EQ(m.find_leaf_mm10(std::numeric_limits<int32_t>::min(), 2000000000), 0x02000001u);
    ASSERT_EQ(m.leaves.size(), 4u);
    EXPECT_EQ(m.leaves[0].min_x, -65000000);
    EXPECT_EQ(m.leaves[0].max_x, 0);
    EXPECT_EQ(m.leaves[3].min_x, 0);  // neighbours share their edge value
    EXPECT_EQ(m.leaves[3].max_z, 65000000);

    ASSERT_TRUE(m.configure_four_pod_quadrants(1, 2, 3, 4));
    EXPECT_EQ(m.next_fresh_pod_id, 5);
    EXPECT_EQ(m.find_leaf_mm10(10 * kM, -10 * kM), mesh_cell_key(1, 1, 0));
    EXPECT_EQ(m.cells.at(mesh_cell_key(1, 1, 0)).owner_pod, 2);
    EXPECT_EQ(m.find_leaf_mm10(-10 * kM, 10 * kM), 0x02000001u);
    EXPECT_EQ(m.cells.at(0x02000001u).owner_pod, 3);

    m.reset_to_single_root(7);
    EXPECT_EQ(m.next_fresh_pod_id, 8);
    EXPECT_EQ(m.find_leaf_mm10(5, 5), kMeshRootCellKey);
    // This takes away even the root's entry, so a caller may get a key that is not in the table.
    m.cells.clear();
    EXPECT_EQ(m.find_leaf_mm10(5, 5), kMeshRootCellKey) << "an empty table answers the root key";
}

TEST(MeshQuadtree, HaloTargetsAndHysteresis) {
    ElasticQuadtreeMesh m;
    m.configure_two_pod_vertical_split(1, 2);
    using V = std::vector<uint16_t>;
    // The position is in tenths of a millimetre but the radius in metres: pod 2's nearest cell is
    // 1 m away here and 61 m away in the next line.
    EXPECT_EQ(m.find_halo_target_pods_mm10(-1 * kM, 0, 1, 60.0f), V{2});
    EXPECT_EQ(m.find_halo_target_pods_mm10(-61 * kM, 0, 1, 60.0f), V{});
    EXPECT_EQ(m.find_halo_target_pods_mm10(-60 * kM, 0, 1, 60.0f), V{2}) << "a distance equal to the radius counts";
    EXPECT_EQ(m.find_halo_target_pods_mm10(-1 * kM, 0, 1, std::nanf("")), V{});
    EXPECT_EQ(m.find_halo_target_pods_mm10(0, 0, 1, -5.0f), V{2}) << "on the border: inside pod 2's cell";
    // The four cells meet at the origin, so each is at distance 0, and the asking pod 9 owns none
    // of them that could be left out.
    m.configure_four_pod_quadrants(4, 3, 2, 0);
    EXPECT_EQ(m.find_halo_target_pods_mm10(0, 0, 9, 1.0f), (V{2, 3, 4})) << "sorted, owner 0 skipped";

    m.configure_two_pod_vertical_split(1, 2);
    // x_m counts from the border, so a positive value is the depth inside pod 2's side. With a
    // margin of 8 m, 5 and 8 keep pod 1 and 9 hands over. The margin protects only a current pod
    // that owns a cell, so 0 and 3 give way to pod 2 at 5 m already.
    struct Case { const char* name; float x_m; uint16_t current; uint16_t want; };
    for (const Case& c : std::initializer_list<Case>{
             {"inside the margin", 5.0f, 1, 1},
             {"past the margin", 9.0f, 1, 2},
             {"exactly on the margin", 8.0f, 1, 1},
             {"no current pod", 5.0f, 0, 2},
             {"own cell", -5.0f, 1, 1},
             {"current owns nothing", 5.0f, 3, 2},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.evaluate_hysteresis_authority_mm10(metres_to_mm10(c.x_m), 0, c.current, 8.0f), c.want);
    }
    m.cells.at(mesh_cell_key(1, 1, 0)).owner_pod = 0;
    m.cells.at(mesh_cell_key(1, 1, 1)).owner_pod = 0;
    m.rebuild_leaf_cache();
    EXPECT_EQ(m.evaluate_hysteresis_authority_mm10(100 * kM, 0, 1, 8.0f), 1) << "a pod-0 leaf never takes an entity";
}

TEST(MeshQuadtree, ProjectileBorderCrossing) {
    ElasticQuadtreeMesh m;
    m.configure_two_pod_vertical_split(1, 2);
    // Starts at 9, so that the 2 and the 0 expected below must have been written by the calls.
    uint16_t pod = 9;
    Vec3 at{};
    ASSERT_TRUE(m.check_projectile_border_crossing({-2, 1, 0}, {2, 3, 0}, 1, pod, at));
    EXPECT_EQ(pod, 2);
    // The crossing is narrowed down to 1/65536 of the path, which is 4 m long in x, and the point
    // reported lies on the far side of the border.
    EXPECT_GE(at.x, 0.0f);
    EXPECT_LE(at.x, 4.0f / 65536.0f);
    EXPECT_NEAR(at.y, 2.0f, 1e-3f);
    // Lookup gives x 0 to pod 2, yet pod 1's cell shares that edge value, and a path that only
    // touches the edge has not left the cell.
    EXPECT_FALSE(m.check_projectile_border_crossing({-2, 0, 0}, {0, 0, 0}, 1, pod, at)) << "end on pod 1's edge";
    // A refusal clears the outputs instead of leaving the earlier crossing in them.
    EXPECT_EQ(pod, 0);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_FALSE(m.check_projectile_border_crossing({1, 0, 0}, {2, 0, 0}, 2, pod, at)) << "own cell";
    // a pod-0 cell never causes a crossing
    m.cells.at(mesh_cell_key(1, 1, 0)).owner_pod = 0;
    m.rebuild_leaf_cache();
    // With z at -1 the path ends in the cell whose owner is now 0; at z 0 it would end in one that
    // pod 2 still owns.
    EXPECT_FALSE(m.check_projectile_border_crossing({-2, 0, -1}, {2, 0, -1}, 1, pod, at));
    // self pod 0: every probe counts as outside, so the crossing is the start
    m.configure_two_pod_vertical_split(1, 2);
    ASSERT_TRUE(m.check_projectile_border_crossing({-2, 0, 0}, {2, 0, 0}, 0, pod, at));
    EXPECT_FLOAT_EQ(at.x, -2.0f + 4.0f / 65536.0f);
}

TEST(MeshQuadtree, RegistryAndSplitRefusals) {
    ElasticQuadtreeMesh m;
    // Registered out of order to show that pod_ids is kept ascending. Registering 2 again replaces
    // its endpoint, and pod 0 is not stored.
    for (uint16_t id : {3, 1, 2}) m.register_pod_endpoint(PodEndpoint{id, 1, "127.0.0.1", 0, 0, 100});
    m.register_pod_endpoint(PodEndpoint{2, 1, "10.0.0.2", 0, 0, 200});
    m.register_pod_endpoint(PodEndpoint{0, 1, "x", 0, 0, 1});
    EXPECT_EQ(m.pod_ids, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(m.endpoints.at(2).halo_port, 200);
    EXPECT_EQ(m.endpoints.size(), 3u);

    m.reset_to_single_root(1);
    uint32_t key = kMeshRootCellKey;
    // Each round splits the corner cell with the highest x and z. A split raises the version by
    // one and swaps one leaf for four, so four rounds give version 5 and 1 + 4 * 3 = 13 leaves.
    for (int d = 0; d < 4; ++d) {
        ASSERT_TRUE(m.force_split_leaf(key, 5, {1, 1, 1, 1}));
        key = mesh_child_key(key, 3);
    }
    EXPECT_EQ(m.topology_version, 5u);
    EXPECT_FALSE(m.force_split_leaf(key, 5, {1, 1, 1, 1})) << "at max depth";
    EXPECT_FALSE(m.force_split_leaf(kMeshRootCellKey, 5, {1, 1, 1, 1})) << "interior";
    EXPECT_FALSE(m.force_split_leaf(0x02000FFFu, 5, {1, 1, 1, 1})) << "missing";
    // Refusals must not raise the version, because a follower takes a higher one as a new
    // topology.
    EXPECT_EQ(m.topology_version, 5u);
    EXPECT_EQ(m.leaves.size(), 13u);
    EXPECT_EQ(m.find_leaf_mm10(64999999, 64999999), key);
}

// ---- rebalancing ----

struct Loaded {
    ElasticQuadtreeMesh m;
    std::unordered_map<uint32_t, uint32_t> loads;
    // Calls step_rebalance every 30 ticks from `from`; answers the call number of the first split, 0 none.
    int run_until_split(uint32_t from, int calls) {
        // step_rebalance answers two counts in one u64, splits in the low half and merges in the
        // high half; the mask keeps the splits.
        for (int i = 1; i <= calls; ++i)
            if ((m.step_rebalance(loads, from + 30u * (i - 1), 30) & 0xFFFFFFFFu) != 0) return i;
        return 0;
    }
};

TEST(MeshRebalance, SplitsAfterSustainedOverload) {
    // An overloaded cell gains 30 ticks a call and splits at 300, hence ten calls. Ticks below 300
    // are cooling: from tick 0, the calls at 0 to 270 add nothing, those at 300 to 570 count, and
    // the split comes on call 20.
    struct Case { const char* name; uint32_t load; uint32_t first_tick; int want_call; };
    for (const Case& c : std::initializer_list<Case>{
             {"91 from tick 300: tenth call", 91, 300, 10},
             {"91 from tick 0: cooling for ten calls first", 91, 0, 20},
             {"90 is not overloaded", 90, 300, 0},
         }) {
        SCOPED_TRACE(c.name);
        Loaded l;
        l.m.register_pod_endpoint({1});
        l.m.register_pod_endpoint({2});
        l.loads[kMeshRootCellKey] = c.load;
        EXPECT_EQ(l.run_until_split(c.first_tick, 30), c.want_call);
    }
    Loaded l;
    l.m.register_pod_endpoint({1});
    l.m.register_pod_endpoint({2});
    l.loads[kMeshRootCellKey] = 91;
    // Nine calls stop one short of the split: 9 * 30 = 270.
    for (int i = 0; i < 9; ++i) l.m.step_rebalance(l.loads, 300 + 30 * i, 30);
    EXPECT_EQ(l.m.cells.at(kMeshRootCellKey).split_ticks, 270u);
    l.loads.clear();
    l.m.step_rebalance(l.loads, 600, 30);
    EXPECT_EQ(l.m.cells.at(kMeshRootCellKey).split_ticks, 0u) << "an unreported load drops the count at once";
}

TEST(MeshRebalance, OwnersOfASplit) {
    // Owners go round the ascending pod ids, starting at the present owner: 3 out of {1, 2, 3}
    // gives 3, 1, 2 and 3 again. An owner not among them starts at the first pod. With no pods
    // registered, child 0 keeps the owner and the others take the fresh ids 2, 3 and 4.
    struct Case { const char* name; std::vector<uint16_t> pods; uint16_t owner; std::vector<uint16_t> want; };
    for (const Case& c : std::initializer_list<Case>{
             {"two pods, owner 2", {1, 2}, 2, {2, 1, 2, 1}},
             {"two pods, owner unknown", {1, 2}, 5, {1, 2, 1, 2}},
             {"three pods, owner 3", {1, 2, 3}, 3, {3, 1, 2, 3}},
             {"one pod: never", {1}, 1, {}},
             {"none: invented ids", {}, 1, {1, 2, 3, 4}},
         }) {
        SCOPED_TRACE(c.name);
        Loaded l;
        l.m.reset_to_single_root(c.owner);
        l.m.next_fresh_pod_id = 2;
        for (uint16_t p : c.pods) l.m.register_pod_endpoint({p});
        l.loads[kMeshRootCellKey] = 200;
        const int call = l.run_until_split(300, 12);
        if (c.want.empty()) {
            EXPECT_EQ(call, 0);
            // The count is not reset when there is no second pod to share with: twelve calls of 30
            // run past 300 to 360.
            EXPECT_EQ(l.m.cells.at(kMeshRootCellKey).split_ticks, 360u) << "left counting";
            continue;
        }
        ASSERT_EQ(call, 10);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(l.m.cells.at(mesh_child_key(kMeshRootCellKey, i)).owner_pod, c.want[i]) << i;
        if (c.pods.empty()) {
            EXPECT_EQ(l.m.next_fresh_pod_id, 5);
        }
        EXPECT_EQ(l.m.topology_version, 2u);
    }
}

TEST(MeshRebalance, QuietSiblingsMerge) {
    struct Case { const char* name; uint32_t load_each; uint8_t base_depth; int want_call; };
    for (const Case& c : std::initializer_list<Case>{
             {"34 in all merges on the tenth quiet call", 8, 0, 10},
             {"35 in all never merges", 9, 0, 0},
             {"base depth 1 keeps the root", 0, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        ElasticQuadtreeMesh m;
        m.register_pod_endpoint({1});
        m.register_pod_endpoint({2});
        // The split at tick 100 starts a cooling of 300 ticks. Only child 0 belongs to pod 2,
        // which shows whose owner the merged cell takes.
        m.force_split_leaf(kMeshRootCellKey, 100, {2, 1, 1, 1});
        m.base_depth = c.base_depth;
        std::unordered_map<uint32_t, uint32_t> loads;
        for (uint32_t i = 0; i < 4; ++i) loads[mesh_child_key(kMeshRootCellKey, i)] = c.load_each;
        if (c.load_each == 8) loads[mesh_child_key(kMeshRootCellKey, 0)] = 10;  // 34
        // Call 1, at tick 370, still falls in the cooling, so the quiet calls number i - 1: a
        // merge on call 11, at tick 670, is the tenth.
        int got = 0;
        // cooling until tick 400: calls from 370 count only from 400 on
        for (int i = 1; i <= 20 && got == 0; ++i)
            if ((m.step_rebalance(loads, 370 + 30 * (i - 1), 30) >> 32) != 0) got = i - 1;
        EXPECT_EQ(got, c.want_call);
        if (c.want_call != 0) {
            EXPECT_TRUE(m.cells.at(kMeshRootCellKey).is_leaf);
            EXPECT_EQ(m.cells.at(kMeshRootCellKey).owner_pod, 2) << "child 0's owner";
            EXPECT_EQ(m.leaves.size(), 1u);
        }
    }
}

// Loads come from the peers' reports, whole u32 values each: four siblings
// whose loads add up past the u32 range are crowded, not quiet.
TEST(MeshRebalance, SiblingLoadsAddUpWithoutWrapping) {
    ElasticQuadtreeMesh m;
    m.register_pod_endpoint({1});
    m.register_pod_endpoint({2});
    m.force_split_leaf(kMeshRootCellKey, 0, {1, 2, 1, 2});
    m.max_depth = 1;  // the children cannot split, so only the merge rule acts
    std::unordered_map<uint32_t, uint32_t> loads;
    loads[mesh_child_key(kMeshRootCellKey, 0)] = 0xFFFFFFF0u;
    loads[mesh_child_key(kMeshRootCellKey, 1)] = 0x20u;  // a u32 sum wraps to 16
    uint64_t merges = 0;
    for (uint32_t i = 0; i < 20; ++i) merges += m.step_rebalance(loads, 300 + 30 * i, 30) >> 32;
    EXPECT_EQ(merges, 0u);
    EXPECT_FALSE(m.cells.at(kMeshRootCellKey).is_leaf);
    // A count of 0 shows that the group was not taken as quiet at the last call, rather than that
    // it was still short of the limit.
    EXPECT_EQ(m.cells.at(kMeshRootCellKey).merge_ticks, 0u);
    EXPECT_EQ(m.leaves.size(), 4u);
}

TEST(MeshRebalance, TopologyExchange) {
    ElasticQuadtreeMesh leader;
    leader.configure_four_pod_quadrants(1, 2, 1, 2);
    leader.force_split_leaf(0x02000000u, 10, {1, 2, 1, 2});
    ASSERT_EQ(leader.topology_version, 2u);
    ElasticQuadtreeMesh::LeafPairs pairs = leader.export_authoritative_leaves();
    ASSERT_EQ(pairs.size(), 7u);
    // Reversed, so that applying the list cannot depend on the sender's order.
    std::reverse(pairs.begin(), pairs.end());

    ElasticQuadtreeMesh f;
    f.configure_four_pod_quadrants(1, 2, 1, 2);
    uint32_t splits = 0, merges = 0;
    EXPECT_FALSE(f.apply_authoritative_topology(1, 1, pairs, &splits, &merges)) << "equal version";
    ElasticQuadtreeMesh::LeafPairs bad = pairs;
    bad[3].second = 0;
    EXPECT_FALSE(f.apply_authoritative_topology(2, 1, bad, &splits, &merges));
    bad = pairs;
    bad[0].first = mesh_cell_key(5, 0, 0);
    EXPECT_FALSE(f.apply_authoritative_topology(2, 1, bad, &splits, &merges)) << "deeper than max depth";
    EXPECT_FALSE(f.apply_authoritative_topology(2, 1, {}, &splits, &merges));
    // One bad pair refuses the whole list, and a refused list leaves version and leaves as they
    // were.
    EXPECT_EQ(f.topology_version, 1u);
    EXPECT_EQ(f.leaves.size(), 4u);

    ASSERT_TRUE(f.apply_authoritative_topology(2, 1, pairs, &splits, &merges));
    EXPECT_EQ(splits, 1u);
    EXPECT_EQ(merges, 0u);
    EXPECT_EQ(f.export_authoritative_leaves(), leader.export_authoritative_leaves()) << "ascending key order";
    EXPECT_EQ(f.topology_version, 2u);
    // Only leaves are sent, so the follower has to put the interior cells back itself.
    EXPECT_FALSE(f.cells.at(kMeshRootCellKey).is_leaf);

    ElasticQuadtreeMesh four;
    four.configure_four_pod_quadrants(1, 2, 1, 2);
    // Going back to the four quadrants needs a higher version too; four children giving way to
    // their parent count as one merge.
    ASSERT_TRUE(f.apply_authoritative_topology(3, 1, four.export_authoritative_leaves(), &splits, &merges));
    EXPECT_EQ(merges, 1u);
    EXPECT_EQ(f.leaves.size(), 4u);
}

}  // namespace
}  // namespace tw
