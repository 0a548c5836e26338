// The world frame's stamps, record interpolation, damage flash, ship frames
// and the camera-centred streaming rules.
#include "client/world/combatant_pass.h"
#include "client/world/instance_streaming.h"
#include "client/world/world_fx.h"
#include "shared/collision/procgen_layout.h"
#include "client/mesh/characters/martial_barrier_mesh.h"
#include "client/mesh/characters/martial_projectile_mesh.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/living_flora.h"
#include "shared/scene/sea_islands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace {

TEST(OccluderStamps, ShipsHashOrientationAndStateNotPosition) {
    ShipState a;
    a.ship_id = 5;
    a.yaw = 0.7f;
    a.pitch = 0.05f;
    a.flags = 8;
    a.pos = {10, 0, 20};
    ShipState b = a;
    b.ship_id = 6;
    b.pos = {-40, 1, 3};
    const ShadowOccluderStamp sa = ship_occluder_stamp(a), sb = ship_occluder_stamp(b);
    EXPECT_EQ(sa.state_hash, sb.state_hash);  // same orientation and state byte
    EXPECT_EQ(sb.position, b.pos);
    EXPECT_FLOAT_EQ(sa.radius, 16.5f);
    ShipState c = a;
    c.flags = 0;
    EXPECT_NE(ship_occluder_stamp(c).state_hash, sa.state_hash);
    ShipState d = a;
    d.yaw += 0.05f;
    EXPECT_NE(ship_occluder_stamp(d).state_hash, sa.state_hash);
    // The FNV-1a of the words as they stand.
    const Quat q = ship_world_transform(a).rot;
    const float s = q.w < 0 ? -120.0f : 120.0f;
    uint64_t h = 0xcbf29ce484222325ull;
    for (float v : {q.x * s, q.y * s, q.z * s, q.w * s}) h = (h ^ static_cast<uint32_t>(static_cast<int64_t>(std::round(v)))) * 0x100000001b3ull;
    h = (h ^ 8u) * 0x100000001b3ull;
    EXPECT_EQ(sa.state_hash, h);
}

TEST(OccluderStamps, DoorSwingRoundsToAHundredTwentyEighth) {
    const uint64_t base = door_occluder_stamp({1, 0, 2}, 0.5f, 3).state_hash;
    EXPECT_EQ(door_occluder_stamp({1, 0, 2}, 0.5f + 1.0f / 300.0f, 3).state_hash, base);
    EXPECT_NE(door_occluder_stamp({1, 0, 2}, 0.5f + 1.0f / 100.0f, 3).state_hash, base);
    EXPECT_NE(door_occluder_stamp({1, 0, 2}, 0.5f, 4).state_hash, base);
    EXPECT_FLOAT_EQ(door_occluder_stamp({}, 0, 0).radius, 2.2f);
}

// Between two snapshots a swinging door's shadow stamp follows the swing
// blended by the pair's alpha (as the door's mesh does), not the newer
// snapshot's angle.
TEST(OccluderStamps, ADoorsStampFollowsItsSwingBlendedBetweenThePair) {
    const std::vector<HingedDoorDef> doors = arena_hinged_doors(ArenaId::GraveyardHub);
    ASSERT_FALSE(doors.empty());
    const HingedDoorDef& door = doors.front();
    ASSERT_LT(door.id, kSnapshotDoorCount);
    WorldSnapshotMsg before, after;
    before.door_angles[door.id] = 0.0f;
    after.door_angles[door.id] = 1.0f;
    before.door_flags = after.door_flags = 2;
    const auto stamp_hash = [&](const WorldSnapshotMsg* previous, float alpha) {
        WorldFxState fx;
        begin_world_fx(fx, ArenaId::GraveyardHub, nullptr, {}, {}, &after, 1, false, previous, alpha);
        for (const ShadowOccluderStamp& s : fx.stamps)
            if (length_sq(s.position - door.hinge) < 1e-6f) return s.state_hash;
        return uint64_t{0};
    };
    EXPECT_EQ(stamp_hash(&before, 0.25f), door_occluder_stamp(door.hinge, 0.25f, 2).state_hash);
    EXPECT_NE(stamp_hash(&before, 0.25f), door_occluder_stamp(door.hinge, 1.0f, 2).state_hash);
    // Without an older snapshot the drawn one's swing stands.
    EXPECT_EQ(stamp_hash(nullptr, 0.25f), door_occluder_stamp(door.hinge, 1.0f, 2).state_hash);
}

TEST(OccluderStamps, RotationSignatureIgnoresTheQuaternionSign) {
    const Quat q = Quat::from_axis_angle({0, 1, 0}, 1.1f);
    EXPECT_EQ(rotation_signature(q), rotation_signature(Quat{-q.x, -q.y, -q.z, -q.w}));
    EXPECT_NE(rotation_signature(q), rotation_signature(Quat::from_axis_angle({0, 1, 0}, 1.2f)));
}

TEST(WorldRecords, LoosePropsBlendTheShortWayAndFallBackToTheNewer) {
    LoosePropNet older;
    older.id = 3;
    older.pos = {0, 0, 0};
    older.rot = Quat::from_axis_angle({0, 1, 0}, 0.2f);
    LoosePropNet newer = older;
    newer.pos = {2, 0, 4};
    const Quat r = Quat::from_axis_angle({0, 1, 0}, 0.6f);
    newer.rot = Quat{-r.x, -r.y, -r.z, -r.w};  // the same rotation, negated
    const std::vector<LoosePropNet> list{older};
    const LoosePropNet mid = interpolate_loose_prop(newer, &list, 0.5f);
    EXPECT_FLOAT_EQ(mid.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.pos.z, 2.0f);
    const Quat want = Quat::from_axis_angle({0, 1, 0}, 0.4f);
    EXPECT_NEAR(std::fabs(mid.rot.y * want.y + mid.rot.w * want.w), 1.0f, 1e-4f);
    LoosePropNet stranger = newer;
    stranger.id = 99;
    EXPECT_EQ(interpolate_loose_prop(stranger, &list, 0.5f), stranger);
    // Opposite rotations blend to nothing: the identity.
    LoosePropNet flipped = older;
    flipped.rot = Quat{0, 0, 0, 0};
    const std::vector<LoosePropNet> zero{flipped};
    LoosePropNet z = flipped;
    EXPECT_EQ(interpolate_loose_prop(z, &zero, 0.5f).rot, (Quat{0, 0, 0, 1}));
}

// The kraken's three lights and the elder whale's one come from the
// snapshot's records only when its block bits say they travelled.
TEST(WorldRecords, TheKrakenAndTheWhaleLightTheFrameFromTheirRecords) {
    WorldSnapshotMsg snap;
    snap.kraken.visible = 1;
    snap.kraken.position = {100.0f, 0.0f, 50.0f};
    snap.elder_whale.dive = 0.5f;
    snap.elder_whale.position = {-300.0f, 0.0f, 80.0f};
    const struct {
        uint8_t blocks;
        size_t added;
    } rows[] = {{0, 0}, {kOptKraken, 3}, {kOptElderWhale, 1}, {kOptKraken | kOptElderWhale, 4}};
    WorldFxState bare;
    begin_world_fx(bare, ArenaId::OpenOcean, nullptr, ProcgenDesc{}, {}, nullptr, 1);
    const size_t fixed = bare.lights.lights().size();
    for (const auto& r : rows) {
        snap.optional_blocks = r.blocks;
        WorldFxState fx;
        begin_world_fx(fx, ArenaId::OpenOcean, nullptr, ProcgenDesc{}, {}, &snap, 1);
        EXPECT_EQ(fx.lights.lights().size(), fixed + r.added) << int(r.blocks);
        if ((r.blocks & kOptKraken) != 0) {
            EXPECT_FLOAT_EQ(fx.lights.lights()[fixed].position.x, 100.0f);
        }
    }
}

TEST(WorldRecords, RecordsLightStampAndRippleTheFrame) {
    WorldSnapshotMsg snap;
    LoosePropNet skull;
    skull.id = 1;
    skull.kind = 1;
    skull.flags = 1;
    snap.loose_props.push_back(skull);
    ProjectileNet p;
    p.id = 2;
    p.pos = {0, 2, 0};
    p.vel = {10, 0, 0};
    snap.projectiles.push_back(p);
    WorldFxState fx;
    begin_world_fx(fx, ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, {}, &snap, 1);
    const size_t fixed = fx.lights.lights().size();
    MeshBatch batch;
    RecordsInputs in;
    in.drawn = &snap;
    in.extrapolation_s = 0.1f;
    in.arena = ArenaId::TempleCourtyard;
    add_world_records(fx, in, batch);
    EXPECT_GT(fx.lights.lights().size(), fixed);
    ASSERT_EQ(fx.projectiles.size(), 1u);
    EXPECT_FLOAT_EQ(fx.projectiles[0].pos.x, 1.0f);  // moved on by the extrapolation
    EXPECT_EQ(fx.burning_props.size(), 1u);
    EXPECT_EQ(fx.stamps.size(), 1u);
    EXPECT_FALSE(batch.vertices.empty());
    // The burning skull's flames become quads.
    finish_world_particles(fx, 0.016f, 1.0f, true, {0, 2, 6}, {1, 0, 0}, {0, 1, 0});
    EXPECT_GT(fx.fx.quad_count(), 0u);
}

// A blue spark is a spinning box of the world batch; an orange one is not.
TEST(WorldParticles, BlueAndDimSparksAreBoxesOfTheWorldBatch) {
    ParticlePools pools;
    SparkParticle s;
    s.position = {1, 2, 3};
    s.life = s.life_total = 0.3f;
    s.size = 0.05f;
    s.colour = {0.5f, 0.7f, 1.0f};
    pools.sparks.push_back(s);
    s.colour = {1.0f, 0.78f, 0.28f};
    pools.sparks.push_back(s);
    MeshBatch batch;
    EXPECT_EQ(draw_spark_boxes(pools, batch), 1);
    ASSERT_EQ(batch.vertices.size(), 36u);
    float lo = 1e9f, hi = -1e9f;
    for (const GpuVertex& v : batch.vertices) {
        EXPECT_FLOAT_EQ(v.col[3], -0.88f);
        lo = std::min(lo, v.pos[1]);
        hi = std::max(hi, v.pos[1]);
    }
    EXPECT_LT(hi - lo, 2.0f * 1.3f * 0.05f * 1.7321f);  // a small box about the spark
    EXPECT_NEAR(0.5f * (lo + hi), 2.0f, 0.05f);
}

// The own warrior's burning skull: its flames show in third person, but not
// once the bow sight is raised past 0.48 of its blend (they would fill the
// aim); another warrior's flames show whatever the own sight does.
TEST(WorldParticles, TheBowSightHidesTheOwnSkullsFlames) {
    SkeletonPose pose;
    for (uint8_t& v : pose.bone_visible) v = 1;
    pose.bones[static_cast<size_t>(BoneId::Skull)].pos = {0, 1.6f, 0};
    pose.bones[static_cast<size_t>(BoneId::Jaw)].pos = {0, 1.5f, -0.05f};
    CombatantState c;
    c.entity_id = 3;
    c.blazing_skull_s = 20;
    struct Row {
        bool own;
        float blend;
        bool flames;
    };
    for (const Row& r : {Row{true, 0.0f, true}, Row{true, 0.48f, true}, Row{true, 0.5f, false}, Row{true, 1.0f, false},
                         Row{false, 1.0f, true}}) {
        WorldFxState fx;
        fx.burning_skulls.push_back({c, pose, r.own});
        finish_world_particles(fx, 0.016f, 1.0f, true, {0, 1.6f, 5}, {1, 0, 0}, {0, 1, 0}, nullptr, r.blend);
        EXPECT_EQ(fx.fx.quad_count() > 0, r.flames) << r.own << " " << r.blend;
    }
}

// A burning skull is a skeleton's: a human warrior's attached skull shows
// no flames; a large skeleton's flames are as large as it is.
TEST(WorldParticles, OnlyASkeletonsSkullBlazesAndAtItsOwnSize) {
    SkeletonPose pose;
    for (uint8_t& v : pose.bone_visible) v = 1;
    pose.bones[static_cast<size_t>(BoneId::Skull)].pos = {0, 1.6f, 0};
    pose.bones[static_cast<size_t>(BoneId::Jaw)].pos = {0, 1.5f, -0.05f};
    CombatantState c;
    c.entity_id = 3;
    c.blazing_skull_s = 20;
    const auto flames = [&](const CombatantState& who) {
        WorldFxState fx;
        fx.burning_skulls.push_back({who, pose, false});
        finish_world_particles(fx, 0.016f, 1.0f, true, {0, 1.6f, 5}, {1, 0, 0}, {0, 1, 0});
        return fx.fx.verts;
    };
    CombatantState human = c;
    human.skull_variant = 1;
    EXPECT_TRUE(flames(human).empty());
    const std::vector<FxVertex> plain = flames(c);
    ASSERT_EQ(plain.size(), 8u * 6u);
    CombatantState big = c;
    big.pose_rate = 2.0f;
    const std::vector<FxVertex> large = flames(big);
    ASSERT_EQ(large.size(), plain.size());
    // The main flame's width (its first two corners) doubles with the body.
    const auto width = [](const std::vector<FxVertex>& v) { return std::fabs(v[1].pos[0] - v[0].pos[0]); };
    EXPECT_NEAR(width(large), 2.0f * width(plain), 1e-4f);
}

// In a generated level a shot that strikes a floor at the sea's height (a
// guild fortress's courtyard, 0 m) throws no splash; one crossing the
// fortress's harbour sea does.
TEST(WorldRecords, AShotStrikingAGeneratedLevelsDryFloorThrowsNoSplash) {
    const ProcgenLayout layout;
    for (const float z : {-4.0f, 30.0f}) {
        SCOPED_TRACE(z);
        const float surface = z < 0.0f ? 0.0f : -1.65f;
        WorldFxState fx;
        WorldSnapshotMsg snap;
        ProjectileNet shot;
        shot.id = 9;
        shot.kind = 1;
        snap.projectiles = {shot};
        RecordsInputs in;
        in.drawn = &snap;
        in.arena = ArenaId::GuildFortress;
        in.layout = &layout;
        for (const float y : {surface + 0.5f, surface - 0.05f}) {  // a frame above, then one below
            begin_world_fx(fx, ArenaId::GuildFortress, &layout, ProcgenDesc{}, {}, &snap, 1);
            snap.projectiles[0].pos = {2.0f, y, z};
            MeshBatch batch;
            add_world_records(fx, in, batch);
            in.clock_s += 0.016f;
        }
        EXPECT_EQ(fx.droplets.size(), z < 0.0f ? 0u : 5u);
    }
}

// The snapshot's lit camp fire is drawn with its light by the records
// pass; over the studio's island preview nothing of it is.
TEST(WorldRecords, TheQuestSetPiecesAndTheirLightsButNotOverTheStudioPreview) {
    WorldSnapshotMsg snap;
    snap.goal_flags = kQuestFlagBasecamp | kQuestFlagBasecampLit;
    snap.marker_a = {3.0f, 0.0f, -4.0f};
    for (bool studio : {false, true}) {
        WorldFxState fx;
        begin_world_fx(fx, ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, {}, &snap, 1);
        const size_t fixed = fx.lights.lights().size();
        MeshBatch batch;
        RecordsInputs in;
        in.drawn = &snap;
        in.arena = ArenaId::TempleCourtyard;
        in.studio_preview = studio;
        add_world_records(fx, in, batch);
        EXPECT_EQ(batch.vertices.empty(), studio);
        EXPECT_EQ(fx.lights.lights().size(), fixed + (studio ? 0 : 1));
    }
}

// Over the studio's island preview the frame starts without the arena's
// lights (the hub's lamps, its ships' lanterns) and the sea giants' glow;
// the ships still stamp the shadow cache.
TEST(WorldRecords, NoArenaLightsOverTheStudioPreviewButTheShipsStillStamp) {
    WorldSnapshotMsg snap;
    snap.optional_blocks = kOptKraken;
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 3;
    WorldFxState world, studio;
    begin_world_fx(world, ArenaId::GraveyardHub, nullptr, ProcgenDesc{}, ships, &snap, 1);
    begin_world_fx(studio, ArenaId::GraveyardHub, nullptr, ProcgenDesc{}, ships, &snap, 1, true);
    ASSERT_FALSE(world.lights.lights().empty());
    EXPECT_TRUE(studio.lights.lights().empty());
    EXPECT_EQ(studio.stamps.size(), world.stamps.size());
    EXPECT_FALSE(studio.stamps.empty());
}

// Over the studio's island preview the records pass draws nothing of the
// region: no prop, projectile, barrier, trap or rope, no stamp, light or
// burning skull of theirs.
TEST(WorldRecords, NothingOfTheRegionsRecordsOverTheStudioPreview) {
    WorldSnapshotMsg snap;
    LoosePropNet skull;
    skull.id = 1;
    skull.kind = 1;
    skull.flags = 1;  // ablaze
    snap.loose_props.push_back(skull);
    ProjectileNet p;
    p.id = 2;
    p.pos = {0, 2, 0};
    snap.projectiles.push_back(p);
    TempBarrierNet b;
    b.id = 3;
    snap.barriers.push_back(b);
    TrapNet t;
    t.pos = {4.0f, 0.5f, 4.0f};
    snap.traps.push_back(t);
    ActionRopeNet r;
    r.anchor = {0.0f, 6.0f, 8.0f};
    r.payload = {0.0f, 3.0f, 8.0f};
    snap.action_ropes.push_back(r);
    for (const bool studio : {false, true}) {
        SCOPED_TRACE(studio);
        WorldFxState fx;
        begin_world_fx(fx, ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, {}, &snap, 1);
        const size_t lights = fx.lights.lights().size(), stamps = fx.stamps.size();
        MeshBatch batch;
        RecordsInputs in;
        in.drawn = &snap;
        in.arena = ArenaId::TempleCourtyard;
        in.studio_preview = studio;
        add_world_records(fx, in, batch);
        EXPECT_EQ(batch.vertices.empty(), studio);
        EXPECT_EQ(fx.projectiles.empty(), studio);
        EXPECT_EQ(fx.burning_props.empty(), studio);
        EXPECT_EQ(fx.stamps.size() == stamps, studio);
        EXPECT_EQ(fx.lights.lights().size() == lights, studio);
        EXPECT_EQ(fx.seen_barriers.empty(), studio) << "a barrier over the preview starts no dust";
    }
}

// A blazing skull burns on while it sits on the neck; once severed, only a
// human's flame outlives it (a skeleton's goes out). Shattered, downed or
// reassembling warriors carry no flame; oiling the skull always shows one.
TEST(WorldRecords, ABlazingSkullBurnsOnAHumanEvenSevered) {
    struct Case {
        const char* name;
        uint8_t lineage;
        bool severed;
        CombatPhase phase;
        uint8_t flame_s;
        bool burns;
    };
    for (const Case& c : {Case{"skeleton, skull on", 0, false, CombatPhase::Ready, 9, true},
                          Case{"skeleton, skull off", 0, true, CombatPhase::Ready, 9, false},
                          Case{"human, skull off", 1, true, CombatPhase::Ready, 9, true},
                          Case{"lineage 2 reads the skeleton", 2, true, CombatPhase::Ready, 9, false},
                          Case{"human, downed", 1, false, CombatPhase::Downed, 9, false},
                          Case{"no flame left", 1, false, CombatPhase::Ready, 0, false},
                          Case{"oiling", 0, true, CombatPhase::OilingBlazingSkull, 0, true}}) {
        CombatantState s;
        s.skull_variant = c.lineage;
        if (c.severed) s.missing_bones = 1u << 2;
        s.phase = c.phase;
        s.blazing_skull_s = c.flame_s;
        EXPECT_EQ(combatant_skull_burns(s), c.burns) << c.name;
    }
}

TEST(WorldRecords, OwnPredictedShotsDrawAfterTheServersUntilAnArrowTakesOver) {
    WorldSnapshotMsg snap;
    ProjectileNet arrow;
    arrow.id = 40;
    arrow.owner_id = 7;
    arrow.kind = 12;
    arrow.pos = {0, 2, -10};
    arrow.vel = {0, 0, -30};
    snap.projectiles.push_back(arrow);
    ClientPredictedProjectile matched, other;
    matched.id = kPredictedProjectileIdBase | 1;
    matched.element = 12;
    matched.pos = {0, 2, -12};
    matched.vel = {0, 0, -30};
    other = matched;
    other.id = kPredictedProjectileIdBase | 2;
    other.element = 13;
    std::vector<ClientPredictedProjectile> shots{matched, other};
    std::vector<uint64_t> known;
    WorldFxState fx;
    begin_world_fx(fx, ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, {}, &snap, 1);
    MeshBatch batch;
    RecordsInputs in;
    in.drawn = &snap;
    in.arena = ArenaId::TempleCourtyard;
    in.predicted = {&shots, &known, 7, 0.01f};
    add_world_records(fx, in, batch);
    ASSERT_EQ(fx.projectiles.size(), 2u);
    EXPECT_EQ(fx.projectiles[0].id, 40u);
    EXPECT_EQ(fx.projectiles[1].id, other.id) << "the matched prediction is not drawn twice";
    EXPECT_FLOAT_EQ(fx.projectiles[1].pos.z, -12.0f - 0.3f);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_EQ(known, std::vector<uint64_t>{40});
}

// The vertices one drawn record added to the batch.
std::vector<GpuVertex> record_span_vertices(const WorldFxState& fx, const MeshBatch& batch, DrawnSpanKind kind, size_t nth) {
    size_t seen = 0;
    for (const DrawnSpan& s : fx.drawn_spans) {
        if (s.kind != kind || seen++ != nth) continue;
        return {batch.vertices.begin() + s.first, batch.vertices.begin() + s.first + s.count};
    }
    return {};
}
::testing::AssertionResult record_vertices_match(const std::vector<GpuVertex>& got, const std::vector<GpuVertex>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " vertices, want " << want.size();
    if (!got.empty() && std::memcmp(got.data(), want.data(), got.size() * sizeof(GpuVertex)) != 0)
        return ::testing::AssertionFailure() << "the vertices differ";
    return ::testing::AssertionSuccess();
}

// Spins, pulses and flames run from a record's own first sight, not from the
// client clock: a lance spins, a pitch arrow burns and a ward pulses the same
// whenever it is raised, and an own shot keeps its predicted age when the
// server's record takes over.
TEST(WorldRecords, ProjectilesAndBarriersAnimateByTheirOwnAge) {
    ProjectileNet lance;
    lance.id = 5;
    lance.kind = vfx::kProjLance;
    lance.pos = {0, 2, -4};
    lance.vel = {0, 0, -20};
    lance.size = 0.2f;
    ProjectileNet late = lance;
    late.id = 6;
    late.pos = {3, 2, -4};
    ProjectileNet own = lance;  // the server's record of our predicted pitch arrow
    own.id = 40;
    own.owner_id = 7;
    own.kind = vfx::kProjPitchArrow;
    own.flags = vfx::kProjFlagBurning;
    own.pos = {-3, 2, -10};
    own.vel = {0, 0, -30};
    ClientPredictedProjectile predicted;
    predicted.id = kPredictedProjectileIdBase | 1;
    predicted.owner = 7;
    predicted.element = vfx::kProjPitchArrow;
    predicted.flags = vfx::kProjFlagBurning;
    predicted.pos = {-3, 2, -9};
    predicted.vel = {0, 0, -30};
    predicted.age_s = 0.25f;
    TempBarrierNet ward;
    ward.id = 9;
    ward.kind = vfx::kBarrierRingWard;
    ward.pos = {4, 0, 0};
    ward.half_extents = {1.5f, 1.0f, 1.5f};

    WorldFxState fx;
    std::vector<ClientPredictedProjectile> shots{predicted};
    std::vector<uint64_t> known;
    const auto frame = [&](const WorldSnapshotMsg& snap, float clock, MeshBatch& batch) {
        begin_world_fx(fx, ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, {}, &snap, 1);
        RecordsInputs in;
        in.drawn = &snap;
        in.arena = ArenaId::TempleCourtyard;
        in.clock_s = clock;
        in.predicted = {&shots, &known, 7, 0.0f};
        add_world_records(fx, in, batch);
    };
    const auto projectile_at = [](const ProjectileNet& p, float age) {
        MeshBatch b;
        EXPECT_TRUE(vfx::add_martial_projectile_vfx(b, p, age));
        return b.vertices;
    };
    const auto barrier_at = [](const TempBarrierNet& w, float age) {
        MeshBatch b;
        vfx::add_martial_barrier_vfx(b, w, age);
        return b.vertices;
    };
    // Frame 1, clock 30 s: the lance and the ward first seen, our arrow
    // still only predicted (a quarter second in flight).
    WorldSnapshotMsg first;
    first.projectiles = {lance};
    first.barriers = {ward};
    MeshBatch b1;
    frame(first, 30.0f, b1);
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b1, DrawnSpanKind::Projectile, 0), projectile_at(lance, 0.0f)));
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b1, DrawnSpanKind::Projectile, 1),
                              projectile_at(predicted_projectile_record(predicted, 0.0f), 0.25f)));
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b1, DrawnSpanKind::Barrier, 0), barrier_at(ward, 0.0f)));
    // Frame 2, half a second on: a second lance appears; the server's record of our
    // arrow takes over from the prediction at the prediction's age.
    shots[0].age_s = 0.75f;
    WorldSnapshotMsg second;
    second.projectiles = {lance, late, own};
    second.barriers = {ward};
    MeshBatch b2;
    frame(second, 30.5f, b2);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b2, DrawnSpanKind::Projectile, 0), projectile_at(lance, 0.5f)));
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b2, DrawnSpanKind::Projectile, 1), projectile_at(late, 0.0f)));
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b2, DrawnSpanKind::Projectile, 2), projectile_at(own, 0.75f)));
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b2, DrawnSpanKind::Barrier, 0), barrier_at(ward, 0.5f)));
    // Frame 3: the first lance is gone; should its id come back it is new.
    WorldSnapshotMsg third;
    third.projectiles = {late};
    MeshBatch b3, b4;
    frame(third, 31.0f, b3);
    frame(first, 31.5f, b4);
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b4, DrawnSpanKind::Projectile, 0), projectile_at(lance, 0.0f)));
    EXPECT_TRUE(record_vertices_match(record_span_vertices(fx, b4, DrawnSpanKind::Barrier, 0), barrier_at(ward, 0.0f)));
}

TEST(CombatantPass, DamageFlashOnADropAboveAThirdOfAPoint) {
    CombatantPassState st;
    CombatantState s;
    s.hp = 10.0f;
    update_damage_flash(st, s);
    EXPECT_EQ(st.damage_vignette, 0.0f);
    s.hp = 9.7f;  // 0.3: no flash
    update_damage_flash(st, s);
    EXPECT_EQ(st.damage_vignette, 0.0f);
    s.hp = 9.3f;  // 0.4
    update_damage_flash(st, s);
    EXPECT_FLOAT_EQ(st.damage_vignette, 0.85f);
}

TEST(CombatantPass, ADeckPositionIsCarriedByItsShip) {
    ShipState ship;
    ship.ship_id = 7;
    ship.pos = {100, 1, 50};
    ship.yaw = 1.5707964f;
    CombatantState c;
    c.parent_ship_id = 7;
    c.pos = {0, 2, -3};
    const Vec3 w = combatant_world_position(c, {ship});
    EXPECT_NEAR(w.x, 97.0f, 1e-3f);
    EXPECT_NEAR(w.y, 3.0f, 1e-3f);
    EXPECT_NEAR(w.z, 50.0f, 1e-3f);
    c.parent_ship_id = 8;  // not listed: the stored frame
    EXPECT_EQ(combatant_world_position(c, {ship}), c.pos);
}

TEST(InstanceStreaming, GrassIsExpandedAgainOnlyPastTheThresholds) {
    GrassExpansion last;
    last.eye = {0, 2, 0};
    last.forward = {0, 0, -1};
    last.centre = {0, 0, 0};
    last.cone_cos = 0.5f;
    EXPECT_TRUE(grass_needs_expansion(true, last, last));
    EXPECT_FALSE(grass_needs_expansion(false, last, last));
    // The dot threshold 0.9999 is a turn of about 0.81 degrees.
    GrassExpansion turned = last;
    turned.forward = {std::sin(0.0087266f), 0, -std::cos(0.0087266f)};  // half a degree
    EXPECT_FALSE(grass_needs_expansion(false, last, turned));
    turned.forward = {std::sin(0.017453f), 0, -std::cos(0.017453f)};  // one degree
    EXPECT_TRUE(grass_needs_expansion(false, last, turned));
    GrassExpansion moved = last;
    moved.eye.x += 0.019f;
    EXPECT_FALSE(grass_needs_expansion(false, last, moved));
    moved.eye.x += 0.5f;
    EXPECT_TRUE(grass_needs_expansion(false, last, moved));
    GrassExpansion scaled = last;
    scaled.scale = 1.002f;
    EXPECT_TRUE(grass_needs_expansion(false, last, scaled));
    // A 0.5 m sideways step can keep the 2 m patch cell.
    EXPECT_TRUE(grass_patch_key({0.2f, 0, 0}, ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, GraphicsTier::High, false)
                    .same_place(grass_patch_key({0.7f, 0, 0}, ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord,
                                                GraphicsTier::High, false)));
}

TEST(InstanceStreaming, UnderwaterDrawCountsFollowTheUploadCap) {
    UnderwaterInstanceBatch b;
    b.instances.resize(1500);
    b.kelp_count = 400;
    b.fish_first = 1300;
    b.fish_count = 200;
    const UnderwaterDraw d = underwater_draw_counts(b, kUnderwaterUploadCap);
    EXPECT_EQ(d.uploaded, 1408u);
    EXPECT_EQ(d.kelp, 400u);
    EXPECT_EQ(d.fish, 108u);
    b.fish_first = 1408;
    EXPECT_EQ(underwater_draw_counts(b, kUnderwaterUploadCap).fish, 0u);
    EXPECT_EQ(underwater_draw_counts(UnderwaterInstanceBatch{}, kUnderwaterUploadCap).uploaded, 0u);
}

TEST(InstanceStreaming, SwimmersAreThoseInTheWaterOffShips) {
    std::vector<CombatantState> cs(3);
    cs[0].entity_id = 1;
    cs[0].pos = {0, 0.5f, 0};
    cs[1].entity_id = 2;
    cs[1].pos = {1, 0.9f, 0};
    cs[2].entity_id = 3;
    cs[2].pos = {2, 0.1f, 0};
    cs[2].parent_ship_id = 4;
    std::vector<Vec3> out;
    collect_swimmer_points(&cs, 9, nullptr, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].y, 1.35f);
    CombatantState predicted;
    predicted.pos = {5, 0.2f, 5};
    collect_swimmer_points(&cs, 1, &predicted, out);  // the own warrior where prediction has it
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].x, 5.0f);
    collect_swimmer_points(nullptr, 1, &predicted, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(InstanceStreaming, PaversEmptyOnceWhenTheTierDropsToLow) {
    InstanceStreaming s;
    StreamingInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.tier = GraphicsTier::High;
    in.eye = {-41.6f, 30.0f, -20.0f};
    in.target = in.eye + Vec3{0, -0.3f, -1};
    in.pavers_ready = true;
    update_instance_streaming(s, in);
    EXPECT_TRUE(s.pavers_changed);
    EXPECT_FALSE(s.pavers.packed().empty());
    update_instance_streaming(s, in);
    EXPECT_FALSE(s.pavers_changed);  // nothing moved
    in.tier = GraphicsTier::Low;
    update_instance_streaming(s, in);
    EXPECT_TRUE(s.pavers_changed);
    EXPECT_TRUE(s.pavers.packed().empty());
    EXPECT_EQ(s.grass_blade_count, 0);
    update_instance_streaming(s, in);
    EXPECT_FALSE(s.pavers_changed);
}

// The streaming keeps its kelp cells between frames: a still camera refills
// nothing, a frame's underwater instances equal a batch built from scratch,
// and the fish still move with the clock.
TEST(InstanceStreaming, UnderwaterLifeKeepsItsKelpCells) {
    InstanceStreaming s;
    StreamingInputs in;
    in.arena = ArenaId::OpenOcean;
    in.region_seed = 9;
    in.tier = GraphicsTier::Balanced;
    in.eye = {10.0f, -3.0f, 140.0f};
    in.target = in.eye + Vec3{0, -0.2f, -1};
    in.underwater_ready = true;
    UnderwaterInstanceBatch fresh;
    for (int frame = 0; frame < 3; ++frame) {
        in.time_s = 0.25f * static_cast<float>(frame);
        update_instance_streaming(s, in);
        EXPECT_EQ(s.kelp.refills(), 1u) << frame;
        build_underwater_instance_batch(in.arena, IslandBiome::HomeFjord, in.region_seed, in.time_s, in.eye, in.tier,
                                        false, {}, fresh, nullptr);
        ASSERT_EQ(s.underwater.instances.size(), fresh.instances.size());
        EXPECT_GT(s.underwater.kelp_count, 0u);
        EXPECT_GT(s.underwater.fish_count, 0u);
        EXPECT_EQ(std::memcmp(s.underwater.instances.data(), fresh.instances.data(),
                              fresh.instances.size() * sizeof(GpuInstanceData)),
                  0)
            << frame;
    }
}

// The growth preview rebuilds the grass patch when the switch flips or the
// level moves by more than 0.01 while it is on, and sizes the blades by the
// regrowth size of the level over 0.55 (1 with the switch off).
TEST(InstanceStreaming, TheGrowthPreviewRebuildsThePatchAndSizesTheBlades) {
    InstanceStreaming s;
    StreamingInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.tier = GraphicsTier::High;
    in.local_known = true;
    in.local_position = {-41.6f, 30.0f, -20.0f};
    in.eye = in.local_position + Vec3{0, 2, 4};
    in.target = in.local_position;
    const auto settle = [&] {
        for (int i = 0; i < 40 && !s.grass_key.valid; ++i) update_instance_streaming(s, in);
        ASSERT_TRUE(s.grass_key.valid);
    };
    settle();
    EXPECT_EQ(s.grass_last.scale, 1.0f);
    struct Step {
        bool on;
        float growth;
        bool rebuilt;
    };
    for (const Step& st : {Step{true, 0.5f, true}, Step{true, 0.509f, false}, Step{true, 0.52f, true},
                           Step{true, 0.52f, false}, Step{false, 0.52f, true}, Step{false, 0.9f, false},
                           Step{true, 0.9f, true}}) {
        SCOPED_TRACE(testing::Message() << st.on << " " << st.growth);
        in.studio_levels.studio_preview_override = st.on;
        in.studio_levels.growth_preview = st.growth;
        // The warrior keeps its cell, so only the preview can rebuild the
        // patch, and a rebuild refills the anchors emptied here.
        s.grass_anchors.clear();
        update_instance_streaming(s, in);
        EXPECT_EQ(!s.grass_anchors.empty(), st.rebuilt);
        EXPECT_EQ(s.growth_applied_on, st.on);
        const float want_scale = st.on ? evaluate_regrowth_visuals(st.growth).scale / 0.55f : 1.0f;
        EXPECT_FLOAT_EQ(s.grass_last.scale, want_scale);
        settle();
    }
}

// The blades are expanded against the island's living flora at the frame's
// flora time: around a freshly felled stump no blade stands, and once the
// stump has aged past its window the same blades as without flora are back.
TEST(InstanceStreaming, AFreshFelledStumpKeepsTheGrassOffAroundIt) {
    const Vec3 warrior{-41.6f, 30.0f, -20.0f};
    const auto blades_with = [&](const LivingFloraSim* flora, uint32_t flora_time) {
        InstanceStreaming s;
        StreamingInputs in;
        in.arena = ArenaId::GraveyardHub;
        in.tier = GraphicsTier::High;
        in.local_known = true;
        in.local_position = warrior;
        in.eye = warrior + Vec3{0, 2, 4};
        in.target = warrior;
        in.flora = flora;
        in.flora_time = flora_time;
        for (int i = 0; i < 40 && !s.grass_key.valid; ++i) update_instance_streaming(s, in);
        EXPECT_TRUE(s.grass_key.valid);
        return s.grass_blades;
    };
    const std::vector<GpuGrassInstance> bare = blades_with(nullptr, 0);
    ASSERT_FALSE(bare.empty());
    FloraRemnant stump;
    stump.kind = 1;  // felled
    stump.position = {bare[0].pos_yaw[0], 0.0f, bare[0].pos_yaw[2]};
    stump.created_time = flora_time_from_tick(60 * 500, 0);
    LivingFloraSim flora;
    flora.remnants.push_back(stump);
    constexpr float kReach_m = 3.0f;
    const auto near_stump = [&](const std::vector<GpuGrassInstance>& blades) {
        int n = 0;
        for (const GpuGrassInstance& b : blades)
            n += std::hypot(b.pos_yaw[0] - stump.position.x, b.pos_yaw[2] - stump.position.z) <= kReach_m ? 1 : 0;
        return n;
    };
    ASSERT_GT(near_stump(bare), 0);
    EXPECT_EQ(near_stump(blades_with(&flora, stump.created_time + 10)), 0) << "a fresh stump clears its grass";
    // With fast growth a felled stump keeps the grass off for 1350 flora seconds.
    const std::vector<GpuGrassInstance> later = blades_with(&flora, stump.created_time + 2000);
    ASSERT_EQ(later.size(), bare.size());
    EXPECT_EQ(std::memcmp(later.data(), bare.data(), bare.size() * sizeof(GpuGrassInstance)), 0);
}

TEST(InstanceStreaming, TheConeWidensWithTheViewAndStopsShortOfBehind) {
    const float narrow = streaming_cone_cos(std::tan(0.5f), 1.0f, kGrassConeMargin_rad, false);
    const float wide = streaming_cone_cos(std::tan(1.0f), 16.0f / 9.0f, kGrassConeMargin_rad, false);
    EXPECT_GT(narrow, wide);
    EXPECT_FLOAT_EQ(streaming_cone_cos(NAN, 1.0f, 0.22f, false), std::cos(2.8902655f));
    EXPECT_FLOAT_EQ(streaming_cone_cos(0.1f, 1.0f, 0.25f, true),
                    std::cos(std::atan(1.28f * std::sqrt(1.0f + 1.15f * 1.15f)) + 0.25f));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(WeaponTrail, KeepsNineSamplesAndFadesWithinItsLife) {
    ArticulatedPoseCache c;
    CombatantState s;
    s.phase = CombatPhase::Release;
    SkeletonPose pose;
    pose.weapon_attached = true;
    for (int i = 0; i < 10; ++i) {
        pose.blade_points[kTrailTipPoint] = {static_cast<float>(i), 1.0f, 0.0f};
        step_weapon_trail(c, s, pose, 0.01f);
    }
    EXPECT_EQ(c.trail_count, 9);
    EXPECT_FLOAT_EQ(c.trail[0].tip.x, 9.0f);  // newest first
    MeshBatch batch;
    draw_weapon_trail(c, true, batch);
    EXPECT_EQ(batch.vertices.size(), 8u * 2u * 3u);
    s.phase = CombatPhase::Ready;
    step_weapon_trail(c, s, pose, 0.07f);
    EXPECT_GT(c.trail_count, 0);
    step_weapon_trail(c, s, pose, 0.09f);
    EXPECT_EQ(c.trail_count, 0);  // gone 0.16 s after the last sample
    s.phase = CombatPhase::Release;
    pose.weapon_attached = false;  // no blade, no sample
    step_weapon_trail(c, s, pose, 0.01f);
    EXPECT_EQ(c.trail_count, 0);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(Exploration, ChambersByFloorAndExtentPassagesByTheirMiddle) {
    ProcgenLayout layout;
    ChamberNode a;
    a.id = 0;
    a.center = {0, 0, 0};
    a.half_extents = {5, 1.5f, 5};
    a.floor_y = 0.0f;
    ChamberNode b = a;
    b.id = 1;
    b.center = {40, 0, 0};
    layout.chambers = {a, b};
    GraphEdge e;
    e.from = 0;
    e.to = 1;
    e.port_a = {5, 0, 0};
    e.port_b = {35, 0, 0};
    layout.edges = {e};
    ExploredMarks m;
    mark_explored(m, layout, {0, 3.0f, 0});  // flying 3 m above the floor
    EXPECT_EQ(m.chambers[0], 0);
    mark_explored(m, layout, {-6.5f, 0.5f, 0});  // on the floor, within the 1.8 m margin
    EXPECT_EQ(m.chambers[0], 1);
    EXPECT_EQ(m.passages[0], 1);  // a passage of an explored chamber
    EXPECT_EQ(m.chambers[1], 0);
    ExploredMarks mid;
    mark_explored(mid, layout, {25.0f, 0, 0});  // in the passage, far from both chambers
    EXPECT_EQ(mid.passages[0], 1);
    EXPECT_EQ(mid.chambers[0], 1);
    EXPECT_EQ(mid.chambers[1], 1);
    mark_explored(mid, layout, {NAN, 0, 0});
    EXPECT_EQ(mid.chambers.size(), 2u);
}

TEST(SparkFloorTest, TheLevelsFloorWhenInOne) {
    ProcgenLayout layout;
    SparkFloor f{ArenaId::EmptyCryptCell, IslandBiome::HomeFjord, 0, nullptr, nullptr};
    EXPECT_NEAR(spark_floor_y({0, 1, 0}, &f), 0.0f, 1e-3f);
    ParticlePools pools;
    pools.spawn_sparks({0, 0.3f, 0}, {1, 1, 1}, 4, 0.0f, 0.02f);
    for (int i = 0; i < 30; ++i) pools.step(0.016f, spark_floor_y, &f);
    for (const SparkParticle& s : pools.sparks) EXPECT_GT(s.position.y, -0.05f);  // they land, not fall through
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(DoorNudge, TheShieldArmRisesBesideAnOpenDoorOnly) {
    HingedDoorDef d;
    d.id = 0;
    d.hinge = {0, 0, 0};
    d.width = 2.0f;
    const std::vector<HingedDoorDef> doors{d};
    float angles[4] = {0.5f, 0, 0, 0};
    CombatantState s;
    s.vel = {1.0f, 0, 0};
    // The open leaf's centre: the leaf turns from its closed yaw (0) by minus the swing.
    const Vec3 leaf{std::cos(-0.5f), 0.0f, -std::sin(-0.5f)};
    s.pos = leaf + Vec3{0.5f, 0, 0};
    SkeletonPose pose;
    pose.bone_visible[static_cast<int>(BoneId::UpperArmL)] = 1;
    pose.bone_visible[static_cast<int>(BoneId::LowerArmL)] = 1;
    SkeletonPose moved = pose;
    ASSERT_TRUE(apply_door_nudge(moved, s, 0.0f, doors, angles, 4));
    const float k = (1.35f - 0.5f) / 0.85f;
    EXPECT_NEAR(moved.bones[static_cast<int>(BoneId::LowerArmL)].pos.y, 0.13f * k, 1e-4f);
    EXPECT_NEAR(moved.bones[static_cast<int>(BoneId::LowerArmL)].pos.z, -0.2f * k, 1e-4f);
    SkeletonPose other = pose;
    angles[0] = 0.02f;  // a closed door is ignored
    EXPECT_FALSE(apply_door_nudge(other, s, 0.0f, doors, angles, 4));
    angles[0] = 0.5f;
    s.vel = {0.2f, 0, 0};  // standing still
    EXPECT_FALSE(apply_door_nudge(other, s, 0.0f, doors, angles, 4));
    s.vel = {1.0f, 0, 0};
    s.pos = leaf + Vec3{1.5f, 0, 0};  // too far
    EXPECT_FALSE(apply_door_nudge(other, s, 0.0f, doors, angles, 4));
}

// The arm rises beside the leaf where the door is drawn: the leaf turns
// about its hinge by the closed yaw less the swing, so a warrior at the drawn
// leaf's centre is nudged fully and one where the leaf would stand had it
// swung the other way is out of reach.
TEST(DoorNudge, TheArmRisesBesideTheLeafWhereTheDoorIsDrawn) {
    HingedDoorDef d;
    d.id = 2;
    d.hinge = {4.0f, 0.0f, -3.0f};
    d.yaw = 0.4f;
    d.width = 2.0f;
    const std::vector<HingedDoorDef> doors{d};
    const float angles[4] = {0.0f, 0.0f, 1.1f, 0.0f};
    // The leaf's centre as the door's mesh places it.
    const Vec3 drawn = d.hinge + Quat::from_axis_angle({0, 1, 0}, d.yaw - angles[2]).rotate({0.5f * d.width, 0, 0});
    const Vec3 mirrored = d.hinge + Quat::from_axis_angle({0, 1, 0}, d.yaw + angles[2]).rotate({0.5f * d.width, 0, 0});
    ASSERT_GT(std::hypot(drawn.x - mirrored.x, drawn.z - mirrored.z), 1.35f);
    SkeletonPose pose;
    pose.bone_visible[static_cast<int>(BoneId::UpperArmL)] = 1;
    pose.bone_visible[static_cast<int>(BoneId::LowerArmL)] = 1;
    CombatantState s;
    s.vel = {1.0f, 0, 0};
    s.pos = drawn;
    SkeletonPose beside = pose;
    ASSERT_TRUE(apply_door_nudge(beside, s, 0.0f, doors, angles, 4));
    EXPECT_NEAR(beside.bones[static_cast<int>(BoneId::UpperArmL)].pos.y, 0.06f, 1e-5f) << "full strength at the leaf";
    s.pos = mirrored;
    SkeletonPose away = pose;
    EXPECT_FALSE(apply_door_nudge(away, s, 0.0f, doors, angles, 4)) << "no leaf stands there";
}

// The hub's mausoleum lift stands at its top stop as far as sparks know: one
// falling on the lift's platform rests on its top, 34 m up.
TEST(SparkFloorTest, SparksOnTheHubLiftRestOnItsTopStop) {
    SparkFloor f{ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, nullptr, nullptr};
    EXPECT_FLOAT_EQ(spark_floor_y({-72.0f, 35.0f, -9.5f}, &f), 34.0f);
}

}  // namespace
}  // namespace tw
