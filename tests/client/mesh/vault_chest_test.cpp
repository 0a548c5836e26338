#include "client/mesh/underground/vault_chest.h"

#include "mesh_test_support.h"
#include "shared/scene/arena_stations.h"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

CombatantState bursting(const Vec3& pos, float seconds) {
    CombatantState c;
    c.phase = CombatPhase::BurstingFromExitChest;
    c.pos = pos;
    c.phase_timer = seconds;
    return c;
}

// The lid opens over the first quarter of the 1.15 s burst, stays open, and
// closes from 72 % on; only a bursting warrior within reach moves it.
TEST(VaultChest, LidOverTheBurst) {
    const Transform chest{{0, 1, 0}, {}};  // at the origin, so 2.6 m away is exactly 2.6
    struct Case { const char* name; Vec3 offset; float seconds; bool bursting; float want; };
    for (const Case& c : std::initializer_list<Case>{
             {"start", {1, 0, 0}, 0.0f, true, 0.0f},
             {"half way up", {1, 0, 0}, 0.14375f, true, 0.5f * kChestLidOpen_rad},
             {"fully open", {1, 0, 0}, 0.2875f, true, kChestLidOpen_rad},
             {"still open at 72 %", {1, 0, 0}, 0.828f, true, kChestLidOpen_rad},
             {"closing", {1, 0, 0}, 0.989f, true, 0.5f * kChestLidOpen_rad},
             {"shut at the end", {1, 0, 0}, 1.15f, true, 0.0f},
             {"shut after", {1, 0, 0}, 3.0f, true, 0.0f},
             {"at the reach", {2.6f, 0, 0}, 0.2875f, true, kChestLidOpen_rad},
             {"beyond the reach", {2.7f, 0, 0}, 0.2875f, true, 0.0f},
             {"too far above", {0, 2.3f, 0}, 0.2875f, true, 0.0f},
             {"another state", {1, 0, 0}, 0.2875f, false, 0.0f},
             {"timer not a number", {1, 0, 0}, std::numeric_limits<float>::quiet_NaN(), true, 0.0f}}) {
        std::vector<CombatantState> list = {bursting(chest.pos + c.offset, c.seconds)};
        if (!c.bursting) list[0].phase = CombatPhase::Ready;
        EXPECT_NEAR(vault_chest_lid_angle(chest, &list, nullptr), c.want, 2e-4f) << c.name;
    }
    EXPECT_EQ(vault_chest_lid_angle(chest, nullptr, nullptr), 0.0f);
}

// The static rebuild keeps the body and bands; the lid, lock and glow are
// dynamic; the glow shows only while the lid is open.
TEST(VaultChest, StaticBodyDynamicLid) {
    FriendlyVaultChestDef def;
    def.position = {1, 0, 2};
    const auto count = [&](MeshFilterMode mode, const std::vector<CombatantState>* who) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(mode);
        b.snapshot_combatants = who;
        b.add_friendly_vault_chest(def, 0.0f, nullptr);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
        EXPECT_EQ(b.object_frame_active, 0);
        return b.vertices.size() / mesh_test::kBoxVerts;
    };
    const std::vector<CombatantState> open = {bursting({1.5f, 0, 2}, 0.5f)};
    EXPECT_EQ(count(MeshFilterMode::StaticOnly, &open), 4u);
    EXPECT_EQ(count(MeshFilterMode::DynamicOnly, nullptr), 5u);
    EXPECT_EQ(count(MeshFilterMode::DynamicOnly, &open), 6u);
    MeshBatch b;
    b.add_friendly_vault_chest(def, 0.0f, nullptr);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 0xc5f7c7444aa95739u) << std::hex << mesh_test::vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
