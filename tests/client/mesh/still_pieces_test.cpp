// Still pieces: the instanced route draws the triangles the direct route
// draws, falls back to triangles when it cannot instance, rolls back with
// the batch and, once warm, touches no heap.
#include "client/mesh/characters/bone_armor.h"
#include "client/mesh/characters/martial_overlays.h"
#include "client/mesh/characters/martial_weapon_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/offhand_items.h"
#include "client/mesh/land/open_ocean.h"
#include "client/mesh/sea/reef_fish_mesh.h"
#include "client/mesh/characters/skeleton_attachments.h"
#include "client/mesh/sea/sunken_wreck_mesh.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "shared/character/skeleton_pose.h"
#include "shared/character/weapons.h"
#include "shared/items/armor_slots.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/pet_perch_slot.h"
#include "tests/client/mesh/mesh_test_support.h"
#include "tests/support/counting_new.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tw {
namespace {

// A dressed_warrior in armour on every bone with pets on both shoulders, turned and
// away from the origin; dressed, also a hat and jewellery.
CombatantState dressed_warrior(uint8_t k, bool dressed) {
    CombatantState s;
    s.entity_id = 500 + k;
    s.custom_class = 1;
    s.main_weapon = static_cast<uint8_t>(k % 24);
    s.offhand = static_cast<uint8_t>(k % 5);
    s.pos = {3.0f + 1.7f * k, 0.4f, -6.0f - 0.9f * k};
    s.yaw = 0.9f + 1.3f * k;
    s.vel = {0.0f, 0.0f, -0.8f};
    cf::gait_phase(s) = 0.37f * static_cast<float>(k + 1);
    s.worn_armor = 0xFFF;
    cf::crown_wire_id(s) = dressed ? static_cast<uint8_t>(1 + k % 4) : 0;
    if (dressed) cf::bling_mask(s) = k % 2 == 0 ? 0x7FFFu : (1u << (k % 15)) | (1u << ((k + 7) % 15));
    s.companion_bytes[2] = static_cast<uint8_t>(kPerchPresent | (k % 6));
    s.companion_bytes[4] = static_cast<uint8_t>(kPerchPresent | ((k + 3) % 6));
    return s;
}

struct Frame {
    MeshBatch batch;
    InstanceBatch kits;
    BoneInstanceBatch bones;
    PieceInstanceBatch pieces;
    explicit Frame(bool still_pieces) {
        batch.own_skeleton_library.load();
        batch.own_kit_library.load();
        batch.instance_batch = &kits;
        batch.bone_instance_batch = &bones;
        if (still_pieces) batch.piece_instance_batch = &pieces;
    }
    void draw(const std::vector<CombatantState>& crowd, float clock) {
        kits.clear();
        bones.seed_from_static({});
        pieces.clear();
        batch.reset();
        batch.record_shadow_ranges = 1;
        batch.detail_tier = tier;
        batch.vertex_budget = 2'000'000;
        batch.clock = clock;
        batch.reset_combatant_pass();
        near.clear();
        for (const CombatantState& s : crowd) near.emplace_back(length_sq(s.pos), s.entity_id);
        batch.begin_combatant_pass(static_cast<int>(crowd.size()), false, near, kHeroRadius_m);
        const ReraTuning tuning;
        for (const CombatantState& s : crowd) batch.add_skeleton(evaluate_skeleton_pose(s, tuning), s, false, 0.0f, false);
        pieces.finalize();
    }
    // The batch's triangles, then every packed instance's piece expanded.
    std::vector<GpuVertex> drawn() const {
        std::vector<GpuVertex> out = batch.vertices;
        for (const PieceDrawRange& r : pieces.ranges) {
            const PieceMesh& m = pieces.pieces[r.piece];
            for (uint32_t i = r.first; i < r.first + r.count; ++i)
                for (uint32_t v = m.first; v < m.first + m.count; ++v)
                    out.push_back(expand_piece_vertex(pieces.library_vertices[v], pieces.packed[i]));
        }
        return out;
    }
    std::vector<std::pair<float, uint64_t>> near;
    int tier = kGfxTierLow;
};

bool near_vec(const float* a, const float* b, int n, float tol) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
    return true;
}

bool same_vertex(const GpuVertex& a, const GpuVertex& b) {
    const Vec3 na = normalize_or_zero(mesh_test::normal_of(a)), nb = normalize_or_zero(mesh_test::normal_of(b));
    return near_vec(a.pos, b.pos, 3, 2e-5f) && near_vec(&na.x, &nb.x, 3, 2e-4f) && near_vec(a.col, b.col, 3, 1e-6f) &&
           a.col[3] == b.col[3] && near_vec(a.local_pos, b.local_pos, 3, 2e-5f);
}

// Whether both lists hold the same triangles, in any order, within the
// tolerances of same_vertex; the first unmatched triangle's index when not.
long unmatched_triangle(const std::vector<GpuVertex>& want, const std::vector<GpuVertex>& got) {
    if (want.size() != got.size() || want.size() % 3 != 0) return -2;
    std::vector<char> used(want.size() / 3, 0);
    size_t hint = 0;
    for (size_t t = 0; t < got.size() / 3; ++t) {
        bool found = false;
        for (size_t k = 0; k < used.size() && !found; ++k) {
            const size_t w = (hint + k) % used.size();
            if (used[w] || !same_vertex(want[3 * w], got[3 * t]) || !same_vertex(want[3 * w + 1], got[3 * t + 1]) ||
                !same_vertex(want[3 * w + 2], got[3 * t + 2]))
                continue;
            used[w] = 1;
            hint = w + 1;
            found = true;
        }
        if (!found) return static_cast<long>(t);
    }
    return -1;
}

std::vector<CombatantState> crowd(int n, bool dressed) {
    std::vector<CombatantState> out;
    for (int i = 0; i < n; ++i) out.push_back(dressed_warrior(static_cast<uint8_t>(i), dressed));
    return out;
}

// The same crowd with bows being drawn, which bend with the draw and stay
// triangles: every other piece then expands to the direct triangles exactly
// (a rigid weapon's tubes are rolled, see Group below).
std::vector<CombatantState> bow_crowd(int n) {
    std::vector<CombatantState> out = crowd(n, false);
    for (CombatantState& s : out) {
        s.main_weapon = kWeaponSkirmishShortbow;
        cf::driver_flags(s) = vfx::kBowDrawing;
        cf::driver_charge(s) = 90;
    }
    return out;
}

// Per colour and material: the vertex count, the centroid of the positions
// and their spread about it (the second moments). Tubes set their ring
// basis in world space, so an instanced tube is the direct one rolled about
// its axis: the same rings in other facets, whose centroid and moments
// (each ring's vertices evenly spaced round it) stay put. A piece placed at
// the wrong scale or turn moves its moments even where its centroid stays.
struct Group {
    float key[4];
    size_t count = 0;
    double sum[3] = {0, 0, 0};
    double moment[6] = {0, 0, 0, 0, 0, 0};  // about the centroid: xx yy zz xy xz yz
};
constexpr int kMomentAxes[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
// Moments agree within a share of the group's whole spread (its trace):
// float positions some metres out blur a centimetre-wide part's by about a
// thousandth, where a scale a tenth off moves the largest by a fifth.
constexpr double kMomentShare = 0.02;
constexpr double kMomentFloor_m2 = 1e-9;

std::vector<Group> groups(const std::vector<GpuVertex>& v) {
    std::vector<Group> out;
    std::vector<size_t> of(v.size());
    for (size_t k = 0; k < v.size(); ++k) {
        const GpuVertex& g = v[k];
        size_t at = out.size();
        for (size_t o = 0; o < out.size() && at == out.size(); ++o)
            if (near_vec(out[o].key, g.col, 4, 1e-6f)) at = o;
        if (at == out.size()) out.push_back(Group{{g.col[0], g.col[1], g.col[2], g.col[3]}});
        of[k] = at;
        ++out[at].count;
        for (int i = 0; i < 3; ++i) out[at].sum[i] += g.pos[i];
    }
    for (size_t k = 0; k < v.size(); ++k) {
        Group& g = out[of[k]];
        const double n = static_cast<double>(g.count);
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = static_cast<double>(v[k].pos[i]) - g.sum[i] / n;
        for (int m = 0; m < 6; ++m) g.moment[m] += d[kMomentAxes[m][0]] * d[kMomentAxes[m][1]] / n;
    }
    return out;
}

void expect_same_groups(const std::vector<GpuVertex>& want, const std::vector<GpuVertex>& got, const char* what) {
    const std::vector<Group> a = groups(want), b = groups(got);
    ASSERT_EQ(a.size(), b.size()) << what;
    for (const Group& g : a) {
        const Group* m = nullptr;
        for (const Group& o : b)
            if (near_vec(o.key, g.key, 4, 1e-6f)) m = &o;
        ASSERT_NE(m, nullptr) << what << " colour " << g.key[0] << " material " << g.key[3];
        ASSERT_EQ(m->count, g.count) << what << " material " << g.key[3];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m->sum[i] / static_cast<double>(m->count), g.sum[i] / static_cast<double>(g.count), 1e-4)
                << what << " material " << g.key[3];
        const double tolerance = kMomentFloor_m2 + kMomentShare * (g.moment[0] + g.moment[1] + g.moment[2]);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(m->moment[i], g.moment[i], tolerance) << what << " material " << g.key[3] << " moment " << i;
    }
}

TEST(StillPieces, SculptInstancesExpandToTheDirectTriangles) {
    const std::vector<CombatantState> c = bow_crowd(4);
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    // Two clocks: the second frame places the pieces the first one built.
    for (float clock : {0.4f, 2.9f}) {
        direct->draw(c, clock);
        instanced->draw(c, clock);
        // The two pets of each; the armour is primitives at the lowest tier.
        ASSERT_EQ(instanced->pieces.instances.size(), c.size() * 2) << clock;
        EXPECT_LT(instanced->batch.vertices.size(), direct->batch.vertices.size()) << clock;
        EXPECT_EQ(unmatched_triangle(direct->batch.vertices, instanced->drawn()), -1) << clock;
    }
}

TEST(StillPieces, JewelleryAndHatPiecesKeepTheirSurfacesAndGlow) {
    const std::vector<CombatantState> c = crowd(4, true);
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    for (float clock : {0.4f, 2.9f}) {
        direct->draw(c, clock);
        instanced->draw(c, clock);
        expect_same_groups(direct->batch.vertices, instanced->drawn(), "dressed");
    }
}

// Draws `s` both ways at `clock`, checks that both draw the same surfaces,
// and returns the instances the instanced route placed past `others`.
size_t draw_both(Frame& direct, Frame& instanced, const CombatantState& s, float clock, size_t others,
                 const char* what) {
    direct.draw({s}, clock);
    instanced.draw({s}, clock);
    expect_same_groups(direct.batch.vertices, instanced.drawn(), what);
    return instanced.pieces.instances.size() - others;
}

// A hat over a helmet is larger than on the bare skull: the two are pieces
// of their own, so the bare warrior drawn after the helmeted one (the
// library keeping the first's pieces) wears its own size.
TEST(StillPieces, HatsOverAHelmetAndOnTheBareSkullAreDifferentPieces) {
    std::vector<CombatantState> c = crowd(2, true);
    cf::crown_wire_id(c[1]) = cf::crown_wire_id(c[0]);
    c[0].bone_armor[static_cast<size_t>(BoneId::Skull)] = kArmorIronPlate;
    c[1].bone_armor[static_cast<size_t>(BoneId::Skull)] = kArmorBareBone;
    c[1].worn_armor = 0;
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    draw_both(*direct, *instanced, c[0], 0.4f, 0, "helmeted");
    draw_both(*direct, *instanced, c[1], 0.4f, 0, "bare");
}

// A weapon at rest in the hand is one piece (two with a glow) placed at its
// grip; a scaled warrior's stays triangles.
TEST(StillPieces, RigidWeaponsArePlacedAsPieces) {
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState s = dressed_warrior(0, false);
    s.offhand = 0;
    s.companion_bytes[2] = s.companion_bytes[4] = 0;
    for (float scale : {1.0f, 1.3f}) {
        s.pose_rate = scale;  // the body scale
        // The instances of everything but the weapon: the same warrior
        // drawing a bow.
        s.main_weapon = kWeaponSkirmishShortbow;
        cf::driver_flags(s) = vfx::kBowDrawing;
        instanced->draw({s}, 0.4f);
        cf::driver_flags(s) = 0;
        const size_t others = instanced->pieces.instances.size();
        for (WeaponKind kind = 0; kind < 24; ++kind) {
            s.main_weapon = kind;
            const bool placed = scale == 1.0f;
            for (float clock : {0.4f, 2.9f}) {
                direct->draw({s}, clock);
                instanced->draw({s}, clock);
                const size_t weapon = instanced->pieces.instances.size() - others;
                if (placed) {
                    EXPECT_TRUE(weapon == 1 || weapon == 2) << int(kind) << ": " << weapon;
                    EXPECT_LT(instanced->batch.vertices.size(), direct->batch.vertices.size()) << int(kind);
                } else {
                    EXPECT_EQ(weapon, 0u) << int(kind) << " scale " << scale;
                }
                expect_same_groups(direct->batch.vertices, instanced->drawn(), "weapon");
            }
        }
    }
}

// One armour piece on its own: the direct triangles at `frame`, and the
// piece the same call places there expanded.
struct ArmourBoth {
    std::vector<GpuVertex> direct, expanded;
    size_t placed = 0;
};
ArmourBoth armour_both(const Transform& frame, BoneId bone, BoneArmorKind kind, LoadoutId loadout, uint8_t condition) {
    ArmourBoth out;
    auto direct = std::make_unique<MeshBatch>();
    direct->add_bone_armor(frame, bone, kind, loadout, condition);
    out.direct = direct->vertices;
    auto instanced = std::make_unique<MeshBatch>();
    PieceInstanceBatch pieces;
    instanced->piece_instance_batch = &pieces;
    instanced->add_bone_armor(frame, bone, kind, loadout, condition);
    pieces.finalize();
    out.placed = pieces.instances.size();
    out.expanded = instanced->vertices;
    for (const PieceDrawRange& r : pieces.ranges) {
        const PieceMesh& m = pieces.pieces[r.piece];
        for (uint32_t i = r.first; i < r.first + r.count; ++i)
            for (uint32_t v = m.first; v < m.first + m.count; ++v)
                out.expanded.push_back(expand_piece_vertex(pieces.library_vertices[v], pieces.packed[i]));
    }
    return out;
}

// Primitive armour on a turned bone frame is one piece that expands to the
// direct triangles: vertex for vertex where the piece has no tubes (tubes
// set their ring basis in world space, so a placed tube is the direct one
// rolled about its axis: the same surfaces, checked by their moments).
TEST(StillPieces, PrimitiveArmourPiecesExpandToTheDirectTriangles) {
    struct Case {
        const char* name;
        BoneId bone;
        BoneArmorKind kind;
        LoadoutId loadout;
        uint8_t condition;
        bool tubes;
    };
    constexpr uint8_t kIntact = kArmorIntactCondition, kDamaged = kArmorIntactCondition - 1;
    const Case cases[] = {
        {"iron breastplate", BoneId::Spine, kArmorIronPlate, 1, kIntact, false},
        {"gothic helm, damaged", BoneId::Skull, kArmorGothicKnightPlate, 1, kDamaged, false},
        {"gothic helm", BoneId::Skull, kArmorGothicKnightPlate, 1, kIntact, false},
        {"bronze belt", BoneId::Pelvis, kArmorBronze, 1, kIntact, false},
        {"crested helm", BoneId::Skull, kArmorIronPlate, 0, kIntact, false},
        {"pot helm", BoneId::Skull, kArmorIronPlate, 1, kIntact, true},
        {"gothic shield arm", BoneId::UpperArmL, kArmorGothicKnightPlate, 1, kIntact, true},
        {"linen shin, damaged", BoneId::LowerLegR, kArmorLinenVestment, 1, kDamaged, true},
    };
    const Transform frame = mesh_test::test_frame();
    for (const Case& c : cases) {
        const ArmourBoth both = armour_both(frame, c.bone, c.kind, c.loadout, c.condition);
        ASSERT_FALSE(both.direct.empty()) << c.name;
        EXPECT_EQ(both.placed, 1u) << c.name;
        if (c.tubes) {
            expect_same_groups(both.direct, both.expanded, c.name);
        } else {
            EXPECT_EQ(unmatched_triangle(both.direct, both.expanded), -1) << c.name;
        }
    }
}

// A crowd below the sculpt detail, in armour of every kind on every bone,
// in both conditions and both helmets: each armoured bone is placed as the
// piece its bone, kind, form and helmet build alone, none falls back to
// triangles, and the drawn surfaces are the direct route's. A scaled
// warrior's armour stays triangles.
TEST(StillPieces, PrimitiveArmourIsAPiecePerBoneKindAndForm) {
    // Sixteen warriors: each bone wears each kind in both conditions, and
    // the iron skull both helmets.
    std::vector<CombatantState> c = crowd(16, false);
    for (size_t k = 0; k < c.size(); ++k) {
        CombatantState& s = c[k];
        s.main_weapon = kWeaponSkirmishShortbow;
        cf::driver_flags(s) = vfx::kBowDrawing;  // the bow bends: triangles
        s.offhand = 0;
        s.companion_bytes[2] = s.companion_bytes[4] = 0;
        s.loadout = static_cast<uint8_t>(k / 8 % 2);
        for (int b = 0; b < kBoneCount; ++b) {
            s.bone_armor[b] = static_cast<uint8_t>(kArmorLinenVestment + (k + static_cast<size_t>(b)) % 4);
            s.armor_condition[b] = (k / 4 + static_cast<size_t>(b)) % 2 == 0 ? kArmorIntactCondition : 10;
        }
    }
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    for (float scale : {1.0f, 1.3f}) {
        for (CombatantState& s : c) s.pose_rate = scale;  // the body scale
        // The armour each warrior's bones wear, as pieces built alone.
        std::map<uint64_t, size_t> worn;
        for (const CombatantState& s : c)
            for (int b = 0; b < kBoneCount; ++b) {
                auto probe = std::make_unique<MeshBatch>();
                PieceInstanceBatch alone;
                probe->piece_instance_batch = &alone;
                probe->add_bone_armor(Transform{}, static_cast<BoneId>(b), s.bone_armor[b], s.loadout,
                                      s.armor_condition[b]);
                ASSERT_LE(alone.instances.size(), 1u) << "bone " << b;
                EXPECT_TRUE(probe->vertices.empty()) << "bone " << b;  // placed, not triangles
                if (alone.instances.empty()) continue;  // a form with no piece on this bone
                ++worn[alone.pieces[alone.instances.front().piece].key];
            }
        for (float clock : {0.4f, 2.9f}) {
            direct->draw(c, clock);
            instanced->draw(c, clock);
            const PieceInstanceBatch& placed = instanced->pieces;
            ASSERT_FALSE(worn.empty());
            for (const auto& [key, n] : worn) {
                const uint32_t piece = placed.find(key);
                const auto got = piece < placed.pieces.size()
                                     ? std::count_if(placed.instances.begin(), placed.instances.end(),
                                                     [piece](const PieceInstance& p) { return p.piece == piece; })
                                     : 0;
                EXPECT_EQ(static_cast<size_t>(got), scale == 1.0f ? n : 0u) << "scale " << scale << " clock " << clock;
            }
            expect_same_groups(direct->batch.vertices, instanced->drawn(), "armour");
        }
    }
}

// The weapons that change with their use are a piece per state they show:
// the flail hanging or swung, the sling by its whirl, shot and skull spin,
// the conduit rod by its stored charges while no charge builds. A charging
// rod stays triangles, and so do the censer and the great staff where their
// kits are drawn.
TEST(StillPieces, MovingWeaponsArePiecesPerState) {
    struct Case {
        const char* name;
        WeaponKind kind;
        uint8_t driver_flags, ammo_kind, reserve, charge, draw;
        uint16_t stance;
        int tier;
        bool placed;
    };
    constexpr uint8_t kSkullShot = 3, kWhirling = 0x10;
    const Case cases[] = {
        {"flail hanging", kWeaponMorningStarFlail, 0, 0, 0, 0, 0, 0, kGfxTierLow, true},
        {"flail swung", kWeaponMorningStarFlail, 0, 0, 0, 0, 0, vfx::kStyleFlailSwung, kGfxTierLow, true},
        {"sling at rest", kWeaponBalearicBoneSling, 0, 0, 0, 0, 0, 0, kGfxTierLow, true},
        {"sling whirling", kWeaponBalearicBoneSling, kWhirling, 0, 0, 0, 0, 0, kGfxTierLow, true},
        {"sling, whirling bright", kWeaponBalearicBoneSling, kWhirling | vfx::kSlingWhirlBright, 0, 0, 0, 0, 0,
         kGfxTierLow, true},
        {"sling, skull shot", kWeaponBalearicBoneSling, 0, kSkullShot, vfx::kSlingSkullSpin, 0, 0, 0, kGfxTierLow, true},
        {"rod, no charge", kWeaponConduitRod, 0, 0, 0, 0, 0, 0, kGfxTierLow, true},
        {"rod, two charges", kWeaponConduitRod, 0, 0, 0, 2, 0, 0, kGfxTierLow, true},
        {"rod, charging", kWeaponConduitRod, 0, 0, 0, 2, 90, 0, kGfxTierLow, false},
        {"censer, primitives", kWeaponSoulCenser, 0, 0, 0, 0, 0, 0, kGfxTierLow, true},
        {"great staff, primitives", kWeaponElementalGreatStaff, 0, 0, 0, 0, 0, 0, kGfxTierLow, true},
        {"censer, kit", kWeaponSoulCenser, 0, 0, 0, 0, 0, 0, kGfxTierUltra, false},
        {"great staff, kit", kWeaponElementalGreatStaff, 0, 0, 0, 0, 0, 0, kGfxTierUltra, false},
    };
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState bare = dressed_warrior(0, false);
    bare.offhand = 0;
    bare.companion_bytes[2] = bare.companion_bytes[4] = 0;
    std::set<uint32_t> pieces;
    size_t placed_cases = 0;
    for (const Case& c : cases) {
        direct->tier = instanced->tier = c.tier;
        // The instances of everything but the weapon: the same warrior
        // drawing a bow.
        CombatantState s = bare;
        s.main_weapon = kWeaponSkirmishShortbow;
        cf::driver_flags(s) = vfx::kBowDrawing;
        instanced->draw({s}, 0.4f);
        const size_t others = instanced->pieces.instances.size();
        s.main_weapon = c.kind;
        cf::driver_flags(s) = c.driver_flags;
        s.ranged_ammo_kind = c.ammo_kind;
        cf::ranged_reserve(s) = c.reserve;
        s.conduit_charge = c.charge;
        cf::driver_charge(s) = c.draw;
        cf::stance_flags(s) = c.stance;
        for (float clock : {0.4f, 2.9f}) {
            const size_t placed = draw_both(*direct, *instanced, s, clock, others, c.name);
            EXPECT_EQ(placed > 0, c.placed) << c.name << ": " << placed;
            if (placed > 0) pieces.insert(instanced->pieces.instances.back().piece);
        }
        placed_cases += c.placed ? 1 : 0;
    }
    // Each state shows a piece of its own.
    EXPECT_EQ(pieces.size(), placed_cases);
}

// A bow at rest is a piece per arrow it shows (none, nocked with each head,
// the shortbow's spares); a drawn bow bends and a burning pitch head
// flickers, so both stay triangles.
TEST(StillPieces, BowsAtRestArePiecesByWhatTheyShow) {
    struct Case {
        const char* name;
        WeaponKind kind;
        uint8_t flags, variant, ammo;
        bool placed;
    };
    constexpr uint8_t kPitch = 2, kBodkin = 1;
    const Case cases[] = {
        {"shortbow, no arrow", kWeaponSkirmishShortbow, 0, 0, 0, true},
        {"shortbow, nocked bodkin", kWeaponSkirmishShortbow, 0, kBodkin, 1, true},
        {"shortbow, nocked with spares", kWeaponSkirmishShortbow, 0, 0, 5, true},
        {"warbow, nocked pitch head", kWeaponHeavyYewWarbow, 0, kPitch, 3, true},
        {"warbow, burning pitch head", kWeaponHeavyYewWarbow, vfx::kBowArrowBurning, kPitch, 3, false},
        {"shortbow, drawn", kWeaponSkirmishShortbow, vfx::kBowDrawing, 0, 3, false},
    };
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState s = dressed_warrior(0, false);
    s.companion_bytes[2] = s.companion_bytes[4] = 0;
    s.main_weapon = kWeaponSkirmishShortbow;
    cf::driver_flags(s) = vfx::kBowDrawing;
    instanced->draw({s}, 0.4f);
    const size_t others = instanced->pieces.instances.size();
    std::set<uint32_t> pieces;
    for (const Case& c : cases) {
        s.main_weapon = c.kind;
        cf::driver_flags(s) = c.flags;
        cf::driver_charge(s) = 120;
        s.ranged_ammo_kind = c.variant;
        s.ranged_quiver_count = c.ammo;
        const size_t placed = draw_both(*direct, *instanced, s, 0.4f, others, c.name);
        EXPECT_EQ(placed > 0, c.placed) << c.name << ": " << placed;
        if (placed > 0) pieces.insert(instanced->pieces.instances.back().piece);
    }
    // Each bow at rest is a piece of its own.
    EXPECT_EQ(pieces.size(), 4u);
}

// What a warrior carries on its ribcage, and the grapple's coil rings and
// hook head, are pieces placed in their frames; the rope and the
// xylophone's mallets move on their own and stay triangles. Warm frames of
// them allocate nothing.
TEST(StillPieces, CarriedGoodsArePlacedAsPieces) {
    struct Case {
        const char* name;
        uint8_t crate, shot, instrument, grapple;
        size_t pieces;  // instances the item adds
    };
    const Case cases[] = {
        {"crate", 1, 0, 0, 0, 1},
        {"cannonball", 0, kShotIronCannonball, 0, 0, 1},
        {"chain shot", 0, kShotChainShot, 0, 0, 1},
        {"fire pot", 0, kShotPitchFirePot, 0, 0, 1},
        {"xylophone", 0, 0, kInstrumentRibcageXylophone, 0, 1},
        {"war drum", 0, 0, kInstrumentSkullWarDrum, 0, 1},
        {"hurdy-gurdy", 0, 0, kInstrumentHurdyGurdy, 0, 1},
        {"bone flute", 0, 0, kInstrumentBoneFlute, 0, 1},
        {"grapple hanging", 0, 0, 0, kGrappleHanging, 4},  // three coil rings and the hook
        {"grapple whirling", 0, 0, 0, 200, 4},
    };
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState bare = dressed_warrior(1, false);
    bare.main_weapon = kWeaponSkirmishShortbow;  // stays triangles, drawn or slung
    bare.offhand = 0;
    bare.companion_bytes[2] = bare.companion_bytes[4] = 0;
    for (const Case& c : cases) {
        CombatantState s = bare;
        cf::carried_cargo(s) = c.crate;
        cf::carried_ordnance(s) = c.shot;
        cf::shanty_instrument(s) = c.instrument;
        cf::grapple_whirl(s) = c.grapple;
        instanced->draw({bare}, 0.4f);
        const size_t others = instanced->pieces.instances.size();
        const size_t others_vertices = instanced->batch.vertices.size();
        for (float clock : {0.4f, 2.9f}) {
            EXPECT_EQ(draw_both(*direct, *instanced, s, clock, others, c.name), c.pieces) << c.name << " " << clock;
            EXPECT_LT(instanced->batch.vertices.size(), direct->batch.vertices.size()) << c.name;
        }
        // Only the moving parts stay triangles: nothing for a rigid item.
        const bool moving = c.instrument == kInstrumentRibcageXylophone || c.grapple != 0;
        if (!moving) EXPECT_EQ(instanced->batch.vertices.size(), others_vertices) << c.name;
        const std::vector<CombatantState> one{s};
        instanced->draw(one, 3.3f);
        const uint64_t news = testing::heap_news();
        instanced->draw(one, 3.7f);
        EXPECT_EQ(testing::heap_news(), news) << c.name;
    }
}

// A hat's ornaments that bob, swing or spin as a whole are pieces placed on
// the clock: the library does not grow between clocks while the drawn
// triangles follow the direct route's; the bending plume stays triangles.
TEST(StillPieces, HatOrnamentsMoveAsPieces) {
    struct Case { uint8_t crown; size_t moving_pieces; };
    const Case cases[] = {{kCrownPaperCone, 1}, {kCrownBellCone, 1}, {kCrownPlumedSpire, 0}, {kCrownCovenCrown, 4}};
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState bare = dressed_warrior(2, false);
    bare.main_weapon = kWeaponSkirmishShortbow;
    bare.offhand = 0;
    bare.companion_bytes[2] = bare.companion_bytes[4] = 0;
    for (const Case& c : cases) {
        CombatantState s = bare;
        cf::crown_wire_id(s) = c.crown;
        instanced->draw({bare}, 0.4f);
        const size_t others = instanced->pieces.instances.size();
        instanced->draw({s}, 0.4f);
        const uint64_t version = instanced->pieces.library_version;
        std::vector<float> placed;
        for (float clock : {0.4f, 1.3f}) {
            // The hat's still part and its moving ornaments.
            EXPECT_EQ(draw_both(*direct, *instanced, s, clock, others, "hat"), 1 + c.moving_pieces) << int(c.crown);
            for (const PieceInstance& p : instanced->pieces.instances)
                for (const float* row : {p.data.m0, p.data.m1, p.data.m2}) placed.insert(placed.end(), row, row + 4);
        }
        EXPECT_EQ(instanced->pieces.library_version, version) << int(c.crown);
        // The ornaments moved between the clocks; the still part did not.
        constexpr size_t kFloats = 12;  // an instance's three matrix rows
        const size_t n = placed.size() / 2;
        size_t moved = 0;
        for (size_t i = 0; i < n; i += kFloats)
            moved += std::equal(placed.begin() + i, placed.begin() + i + kFloats, placed.begin() + n + i) ? 0 : 1;
        EXPECT_EQ(moved, c.moving_pieces) << int(c.crown);
    }
}

// The mantle's still panels are a piece on the skull (the hood, wider over
// a helmet) and one on the ribcage (the cape's shoulders, wider over
// armour); its fluttering panels stay triangles.
TEST(StillPieces, MantleStillPanelsArePieces) {
    struct Case { const char* name; uint8_t armour; };
    constexpr uint8_t kIron = 2;
    const Case cases[] = {{"over bare bones", 0}, {"over helmet and cuirass", kIron}};
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState bare = dressed_warrior(3, false);
    bare.main_weapon = kWeaponSkirmishShortbow;
    cf::driver_flags(bare) = vfx::kBowDrawing;  // stays triangles
    bare.offhand = 0;
    bare.companion_bytes[2] = bare.companion_bytes[4] = 0;
    std::set<uint32_t> pieces;
    for (const Case& c : cases) {
        for (auto& bone : bare.bone_armor) bone = c.armour;  // the warrior's own loadout
        CombatantState s = bare;
        cf::mantle_wire_id(s) = kMantleShroud;
        instanced->draw({bare}, 0.4f);
        const size_t others = instanced->pieces.instances.size();
        const size_t others_vertices = instanced->batch.vertices.size();
        std::set<uint32_t> bare_pieces;
        for (const PieceInstance& p : instanced->pieces.instances) bare_pieces.insert(p.piece);
        for (float clock : {0.4f, 2.9f}) {
            EXPECT_EQ(draw_both(*direct, *instanced, s, clock, others, c.name), 2u) << c.name;
            EXPECT_GT(instanced->batch.vertices.size(), others_vertices) << c.name;
            EXPECT_LT(instanced->batch.vertices.size(), direct->batch.vertices.size()) << c.name;
            for (const PieceInstance& p : instanced->pieces.instances)
                if (bare_pieces.count(p.piece) == 0) pieces.insert(p.piece);
        }
    }
    EXPECT_EQ(pieces.size(), 4u);
}

// An off-hand item of primitives is one piece (two with its glow) at unit
// scale; a scaled warrior's stays triangles. The overlay's glowing glyphs
// (rune strokes, their links, the head bar) are a piece each.
TEST(StillPieces, OffhandItemsAndOverlayGlyphsArePlacedAsPieces) {
    struct Case {
        const char* name;
        OffhandKind offhand;
        uint8_t element, runes;
        bool head_bar;
        float scale;
        size_t pieces;  // instances the case adds
    };
    const Case cases[] = {
        {"round shield", kOffhandRoundShield, 0, 0, false, 1.0f, 1},
        {"kite shield", kOffhandKiteShield, 0, 0, false, 1.0f, 1},
        {"grimoire, earth", kOffhandElementalGrimoire, 0, 0, false, 1.0f, 2},
        {"grimoire, aether", kOffhandElementalGrimoire, 3, 0, false, 1.0f, 2},
        {"soul lantern", kOffhandSoulLantern, 0, 0, false, 1.0f, 2},
        {"soul lantern, scaled", kOffhandSoulLantern, 0, 0, false, 1.3f, 0},
        {"one rune", kNoOffhand, 0, 1, false, 1.0f, 4},
        {"four runes and the head bar", kNoOffhand, 0, 4, true, 1.0f, 4 * 4 + 3 + 1},
    };
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    CombatantState bare = dressed_warrior(0, false);  // an arming sword, no off-hand item
    bare.companion_bytes[2] = bare.companion_bytes[4] = 0;
    for (const Case& c : cases) {
        bare.pose_rate = c.scale;  // the body scale
        CombatantState s = bare;
        s.offhand = c.offhand;
        cf::element(s) = c.element;
        s.rune_stroke_count = c.runes;
        s.rune_strokes = 0x1B;
        s.martial_flags = c.head_bar ? vfx::kStyleHeadBar : 0;
        instanced->draw({bare}, 0.4f);
        const size_t others = instanced->pieces.instances.size();
        const size_t others_vertices = instanced->batch.vertices.size();
        for (float clock : {0.4f, 2.9f}) {
            EXPECT_EQ(draw_both(*direct, *instanced, s, clock, others, c.name), c.pieces) << c.name;
            if (c.pieces > 0) EXPECT_EQ(instanced->batch.vertices.size(), others_vertices) << c.name;
        }
    }
}

TEST(StillPieces, FullInstanceBufferFallsBackToTriangles) {
    const std::vector<CombatantState> c = bow_crowd(2);
    auto direct = std::make_unique<Frame>(false);
    auto instanced = std::make_unique<Frame>(true);
    direct->draw(c, 1.0f);
    instanced->draw(c, 1.0f);  // builds the library
    const size_t all = instanced->pieces.instances.size();
    for (size_t cap : {size_t{0}, size_t{1}, all / 2}) {
        instanced->pieces.instance_capacity = cap;
        instanced->draw(c, 1.0f);
        EXPECT_LE(instanced->pieces.instances.size(), cap);
        EXPECT_EQ(unmatched_triangle(direct->batch.vertices, instanced->drawn()), -1) << cap;
    }
}

TEST(StillPieces, LibraryCapsEmptyAndRefusedPieces) {
    PieceInstanceBatch lib;
    std::vector<GpuVertex> tri(3);
    tri[1].pos[0] = 1.0f;
    tri[2].pos[1] = 2.0f;
    // A trailing partial triangle is dropped; the radius reaches the farthest vertex.
    std::vector<GpuVertex> four = tri;
    four.push_back(GpuVertex{});
    const uint32_t a = lib.add_piece(1, four.data(), four.size());
    ASSERT_EQ(a, 0u);
    EXPECT_EQ(lib.pieces[a].count, 3u);
    EXPECT_FLOAT_EQ(lib.pieces[a].radius, 2.0f);
    EXPECT_EQ(lib.add_piece(1, tri.data(), tri.size()), kNoPiece);  // a known key is not rebuilt
    EXPECT_EQ(lib.add_piece(2, tri.data(), 2), kEmptyPiece);
    EXPECT_EQ(lib.find(2), kEmptyPiece);
    lib.refuse(3);
    EXPECT_EQ(lib.find(3), kRefusedPiece);
    EXPECT_EQ(lib.find(4), kNoPiece);
    // Past the vertex cap nothing is kept.
    std::vector<GpuVertex> big(kPieceLibraryVertexCap);
    EXPECT_EQ(lib.add_piece(5, big.data(), big.size()), kNoPiece);
    EXPECT_EQ(lib.find(5), kNoPiece);
    EXPECT_EQ(lib.library_vertices.size(), 3u);
    // Instances: an unknown piece or a full buffer adds nothing.
    lib.instance_capacity = 1;
    EXPECT_FALSE(lib.add_instance(7, {}, Quat{}, 1.0f, {1, 1, 1}));
    EXPECT_TRUE(lib.add_instance(a, {1, 2, 3}, Quat{}, 2.0f, {1, 1, 1}));
    EXPECT_FALSE(lib.add_instance(a, {}, Quat{}, 1.0f, {1, 1, 1}));
    lib.finalize();
    ASSERT_EQ(lib.ranges.size(), 1u);
    EXPECT_FLOAT_EQ(lib.ranges[0].radius, 4.0f);  // the piece's 2 m at scale 2
}

TEST(StillPieces, PiecesTheInstancedProgramsCannotDrawStayTriangles) {
    // A wing-flapping vertex, and a tinted-band vertex: both refused; a rigid
    // piece and a glowing one are instanced, the glow tinted by the gain.
    struct Case { const char* name; float material; bool instanced; };
    for (const Case& c : std::initializer_list<Case>{{"wing flex", 412.0f, false},
                                                     {"band 36", 36.0f, false},
                                                     {"metal", 3.0f, true},
                                                     {"glow", kGlowMaterial, true}}) {
        MeshBatch b;
        PieceInstanceBatch lib;
        b.piece_instance_batch = &lib;
        const auto build = [&](const Transform& at, float gain) {
            b.push_tri(at.transform_point({0, 0, 0}), at.transform_point({1, 0, 0}), at.transform_point({0, 1, 0}),
                       at.transform_vector({0, 0, 1}), Vec3{0.5f, 0.5f, 0.5f} * gain, c.material);
        };
        const Transform at = mesh_test::test_frame();
        b.add_still_piece(99, at, 0.5f, build);
        EXPECT_EQ(b.vertices.size(), c.instanced ? 0u : 3u) << c.name;
        ASSERT_EQ(lib.instances.size(), c.instanced ? 1u : 0u) << c.name;
        if (!c.instanced) continue;
        const bool glow = c.material == kGlowMaterial;
        EXPECT_EQ(lib.find(glow ? 99 | kGlowPieceKeyBit : 99), 0u) << c.name;
        EXPECT_FLOAT_EQ(lib.instances[0].data.tint[0], glow ? 0.5f : 1.0f) << c.name;
        const GpuVertex v = expand_piece_vertex(lib.library_vertices[1], lib.instances[0].data);
        const Vec3 want = at.transform_point({1, 0, 0});
        EXPECT_NEAR(v.pos[0], want.x, 1e-6f);
        EXPECT_NEAR(v.pos[2], want.z, 1e-6f);
    }
}

TEST(StillPieces, RollbackDropsTheInstancesAndWarmFramesAllocateNothing) {
    const std::vector<CombatantState> c = crowd(3, true);
    auto f = std::make_unique<Frame>(true);
    f->draw(c, 0.5f);
    const MeshBatch::BatchCheckpoint cp = f->batch.capture_checkpoint();
    const size_t before = f->pieces.instances.size();
    f->batch.add_vanity_crown_hat(mesh_test::test_frame(), kCrownCovenCrown, false, 0.0f);
    EXPECT_EQ(f->pieces.instances.size(), before + 5);  // the crown, its gem and three motes
    f->batch.restore_checkpoint(cp);
    EXPECT_EQ(f->pieces.instances.size(), before);
    f->draw(c, 0.5f);
    const uint64_t version = f->pieces.library_version;
    const uint64_t news = testing::heap_news();
    f->draw(c, 0.75f);
    EXPECT_EQ(f->pieces.library_version, version);
    // The poses are evaluated in the loop (not this path's): count only the pass.
    EXPECT_EQ(testing::heap_news(), news);
}

// The sea's per-frame pieces once warm: the wave grid, the wreck list and
// a lofted fish body reuse their buffers (the batch and the scratch list
// keep their capacity).
TEST(StillPieces, WarmWaveGridAndWrecksAllocateNothing) {
    MeshBatch b;
    std::vector<GpuVertex> fish;
    procgen::ReefFishInstance predator;
    predator.species = procgen::kReefFishPredator;
    predator.size = 1.75f;
    const Vec3 wind{0.6f, 0.0f, -0.8f};
    const Vec3 wreck_view{14.5f, -8.0f, 134.0f};
    const auto frame = [&](float t) {
        b.reset();
        add_ocean_wave_surface(b, {3.0f, 2.0f, 5.0f}, t, wind, 0.7f);
        fish.clear();
        build_distinct_reef_fish_mesh(predator, fish);
        return append_sunken_wrecks_to_mesh(b, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, wreck_view);
    };
    ASSERT_GT(frame(1.0f), 0);
    frame(1.5f);
    const uint64_t news = testing::heap_news();
    frame(2.0f);
    EXPECT_EQ(testing::heap_news(), news);
}

// So is a still view's sea floor through a keep that skips it (its caller
// holds the last one): nothing appended, nothing allocated.
TEST(StillPieces, WarmSkippedSeaFloorAllocatesNothing) {
    MeshBatch b;
    SeaFloorKeep keep;
    const Vec3 view{14.5f, -8.0f, 134.0f};
    ASSERT_GT(append_sunken_wrecks_to_mesh(b, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, view, &keep), 0);
    keep.skip_same = true;
    b.reset();
    append_sunken_wrecks_to_mesh(b, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, view, &keep);
    ASSERT_TRUE(keep.same);
    const uint64_t news = testing::heap_news();
    append_sunken_wrecks_to_mesh(b, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, view, &keep);
    EXPECT_EQ(testing::heap_news(), news);
    EXPECT_TRUE(keep.same);
    EXPECT_TRUE(b.vertices.empty());
}

// The fires' solid tongues once warm: each cluster goes straight into the
// batch's kept capacity, with ranges recorded, whatever the clock.
TEST(StillPieces, WarmFlameClustersAllocateNothing) {
    MeshBatch b;
    const auto frame = [&](float t) {
        b.reset();
        b.record_shadow_ranges = 1;
        for (int i = 0; i < 8; ++i) b.add_flame_cluster({static_cast<float>(i), 1.0f, 0.0f}, 0.4f, t, i);
        b.flush_shadow_range(false, false);
    };
    frame(1.0f);
    ASSERT_FALSE(b.vertices.empty());
    const uint64_t news = testing::heap_news();
    frame(2.5f);
    EXPECT_EQ(testing::heap_news(), news);
}

}  // namespace
}  // namespace tw
