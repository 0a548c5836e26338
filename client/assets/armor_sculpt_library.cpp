/*
 * Builds the armour meshes for every kind, bone piece and condition in one constructor and then
 * serves them by reference through a single shared instance. Limb pieces are built for the right
 * side and mirrored for the left. The slot meshes are assembled on request, by placing copies of
 * the stored intact pieces into one mesh. The sack and the tower shield are sculpted here too and
 * stored once, with no kind or battered variant.
 */
#include "client/assets/armor_sculpt_library.h"

#include "client/assets/armor_head_torso_sculpts.h"
#include "client/assets/armor_limb_sculpts.h"
#include "client/assets/armor_sculpt_kit.h"
#include "shared/items/armor_slots.h"

#include <atomic>

namespace tw::procgen {
namespace armor_sculpt_detail {
// Counts how many times the library has been constructed. It has external linkage, unlike the
// helpers below, so code elsewhere can declare and read it.
std::atomic<int> g_library_constructions{0};
}  // namespace armor_sculpt_detail

namespace {

using namespace detail_armor;

// A right-hand limb piece, the bone it fills and the left bone its mirror fills.
struct LimbPiece {
    // Every builder listed must share this signature, so that the constructor can run one loop
    // over the table.
    ArmorSculptMesh (*build)(BoneArmorKind, bool);
    BoneId right;
    BoneId left;
};
constexpr LimbPiece kLimbPieces[] = {
    {build_shoulder_right_sculpt, BoneId::UpperArmR, BoneId::UpperArmL},
    {build_gauntlet_right_sculpt, BoneId::LowerArmR, BoneId::LowerArmL},
    {build_cuisse_right_sculpt, BoneId::UpperLegR, BoneId::UpperLegL},
    {build_sabaton_right_sculpt, BoneId::LowerLegR, BoneId::LowerLegL},
};

// A piece of an armour slot's icon mesh: the bone whose intact piece it is,
// where it sits, whether it is turned a half turn about x (limb pieces hang
// down), and whether only kinds that dress the jaw add it.
struct SlotPiece {
    BoneId bone;
    Vec3 at;
    bool flipped;
    bool jaw_kinds_only;
};
// Set by the hips, the slot with the most pieces. Shorter rows leave zeroed entries behind, so
// loops must stop at count, and count has to be kept equal to the entries written.
constexpr int kMaxSlotPieces = 3;
struct SlotPieces {
    int count;
    SlotPiece pieces[kMaxSlotPieces];
};
// Rows are looked up by slot id, so their order must match the ArmorSlotId values; the labels are
// not checked by the compiler.
constexpr SlotPieces kSlotPieces[kArmorSlotCount] = {
    /* head */ {2, {{BoneId::Skull, {0.0f, 0.02f, 0.0f}, false, false},
                    {BoneId::Jaw, {0.0f, -0.055f, -0.015f}, false, true}}},
    /* chest */ {1, {{BoneId::Spine, {0.0f, 0.0f, 0.0f}, false, false}}},
    /* shoulders */ {2, {{BoneId::UpperArmL, {-0.125f, 0.0f, 0.0f}, true, false},
                         {BoneId::UpperArmR, {0.125f, 0.0f, 0.0f}, true, false}}},
    /* arms */ {2, {{BoneId::LowerArmL, {-0.095f, 0.0f, 0.0f}, true, false},
                    {BoneId::LowerArmR, {0.095f, 0.0f, 0.0f}, true, false}}},
    /* hips */ {3, {{BoneId::Pelvis, {0.0f, 0.16f, 0.0f}, false, false},
                    {BoneId::UpperLegL, {-0.105f, -0.08f, 0.0f}, true, false},
                    {BoneId::UpperLegR, {0.105f, -0.08f, 0.0f}, true, false}}},
    /* legs */ {2, {{BoneId::LowerLegL, {-0.095f, 0.0f, 0.0f}, true, false},
                    {BoneId::LowerLegR, {0.095f, 0.0f, 0.0f}, true, false}}},
};
// A half turn about x.
constexpr Quat kFlipX{1.0f, 0.0f, 0.0f, 0.0f};

// Bronze is left out, so its head icon is the skull piece alone.
bool dresses_jaw(BoneArmorKind kind) {
    return kind == kArmorLinenVestment || kind == kArmorIronPlate || kind == kArmorGothicKnightPlate;
}

// Adds a rotated and shifted copy of piece to out. The two must be different meshes: growing
// out.verts while walking the same vector would invalidate the loop.
void append_placed(ArmorSculptMesh& out, const ArmorSculptMesh& piece, const Vec3& at, const Quat& q) {
    out.verts.reserve(out.verts.size() + piece.verts.size());
    for (const ArmorSculptVert& v : piece.verts) {
        ArmorSculptVert p = v;
        p.pos = at + q.rotate(v.pos);
        // Normals are directions, so they take the rotation but not the offset.
        p.normal = normalize_or_zero(q.rotate(v.normal));
        // Bounds grow from the placed position, so they enclose the assembled mesh and not the
        // pieces in their own frames.
        grow_bounds(out, p.pos);
        out.verts.push_back(p);
    }
    out.crease_pairs += piece.crease_pairs;
}

}  // namespace

const ArmorSculptMesh ArmorSculptLibrary::kEmpty{};

ArmorSculptLibrary::ArmorSculptLibrary() {
    // Relaxed order is enough, because the counter publishes no other data.
    armor_sculpt_detail::g_library_constructions.fetch_add(1, std::memory_order_relaxed);
    for (int k = 0; k < kKinds; ++k) {
        // Index 0 holds kind 1; bone_armor undoes the shift with kind - 1.
        const auto kind = static_cast<BoneArmorKind>(k + 1);
        for (int variant = 0; variant < kVariants; ++variant) {
            const bool battered = variant == 1;
            // Returns a reference, so the assignments below write straight into the table. Bones
            // that get no assignment keep their default mesh.
            const auto slot = [&](BoneId bone) -> ArmorSculptMesh& {
                return meshes[k][static_cast<int>(bone)][variant];
            };
            slot(BoneId::Skull) = build_skull_sculpt(kind, battered);
            slot(BoneId::Jaw) = build_jaw_sculpt(kind, battered);
            slot(BoneId::Spine) = build_chest_sculpt(kind, battered);
            slot(BoneId::Pelvis) = build_pelvis_sculpt(kind, battered);
            for (const LimbPiece& limb : kLimbPieces) {
                slot(limb.right) = limb.build(kind, battered);
                // Reads the mesh stored on the line before, so the right side must be built first.
                slot(limb.left) = mirror_armor_mesh_x(slot(limb.right));
            }
        }
    }
    cinched_burlap_sack = build_cinched_burlap_sack_sculpt();
    tower_pavise = build_tower_pavise_sculpt();
}

const ArmorSculptLibrary& ArmorSculptLibrary::instance() {
    // Built on the first call, which bears the whole sculpting cost. The language makes this
    // initialisation thread-safe, and the reference stays valid until static objects are destroyed
    // at exit.
    static const ArmorSculptLibrary library;
    return library;
}

const ArmorSculptMesh& ArmorSculptLibrary::bone_armor(BoneId bone, BoneArmorKind kind, bool battered) const {
    const int b = static_cast<int>(bone);
    // Kinds start at 1, so 0 is rejected here before kind - 1 could index below the table. The
    // shared empty mesh lets the function return a reference in this case too.
    if (kind < 1 || kind > kKinds || b >= kBoneCount) return kEmpty;
    return meshes[kind - 1][b][battered ? 1 : 0];
}

ArmorSculptMesh ArmorSculptLibrary::build_standalone_slot_mesh(ArmorSlotId slot, BoneArmorKind kind) const {
    ArmorSculptMesh out;
    // A kind above the table passes this test, but bone_armor then gives the empty mesh for each
    // piece, so the result is still empty.
    if (kind == kArmorBareBone || slot >= kArmorSlotCount) return out;
    const SlotPieces& pieces = kSlotPieces[slot];
    for (int i = 0; i < pieces.count; ++i) {
        const SlotPiece& piece = pieces.pieces[i];
        if (piece.jaw_kinds_only && !dresses_jaw(kind)) continue;
        // Only intact pieces are used. A flip negates y and z before the offset is added: the iron
        // knee disc at (0, 0.164, 0.044) on the right upper leg lands at (0.105, -0.244, -0.044),
        // below the hip and toward the front.
        append_placed(out, bone_armor(piece.bone, kind, false), piece.at, piece.flipped ? kFlipX : Quat{});
    }
    return out;
}

ArmorSculptMesh mirror_armor_mesh_x(const ArmorSculptMesh& mesh) {
    ArmorSculptMesh out;
    out.crease_pairs = mesh.crease_pairs;
    // Drops a trailing partial triangle, so that corner i + 2 always exists: 8 vertices give 8 / 3
    // * 3 = 6.
    const size_t whole = mesh.verts.size() / 3 * 3;
    out.verts.reserve(whole);
    const auto mirrored = [](ArmorSculptVert v) {
        v.pos.x = -v.pos.x;
        v.normal.x = -v.normal.x;
        return v;
    };
    for (size_t i = 0; i < whole; i += 3) {
        // Negating x reverses a triangle's winding. Swapping the last two corners turns it back,
        // so the mirrored faces still point outward.
        for (const size_t corner : {i, i + 2, i + 1}) {
            out.verts.push_back(mirrored(mesh.verts[corner]));
            grow_bounds(out, out.verts.back().pos);
        }
    }
    return out;
}

ArmorSculptMesh build_cinched_burlap_sack_sculpt() {
    const Vec3 light{0.56f, 0.44f, 0.27f};
    const Vec3 dark{0.34f, 0.25f, 0.15f};
    const RingShape shape = full_ring(16);
    SculptBuilder b;
    // Seven rings bottom to top: belly, the cinched neck (ring 5) and the
    // flared mouth.
    std::vector<Ring> rings;
    // The list type is spelled out because a bare braced list of designated rows gives the loop no
    // type to deduce.
    for (const RingRow& row : std::initializer_list<RingRow>{
             {.y = -0.22f, .rx = 0.19f, .rz_neg = 0.18f, .rz_pos = 0.19f, .lobes = 7, .ripple = 0.008f, .ao = 0.58f, .hi = light, .lo = dark, .mat = kSoft},
             {.y = -0.13f, .rx = 0.28f, .rz_neg = 0.26f, .rz_pos = 0.27f, .lobes = 7, .ripple = 0.014f, .ao = 0.82f, .hi = light, .lo = dark, .mat = kSoft},
             {.y = -0.01f, .rx = 0.29f, .rz_neg = 0.27f, .rz_pos = 0.28f, .cx = 0.01f, .lobes = 7, .ripple = 0.016f, .ao = 0.94f, .hi = light, .lo = dark, .mat = kSoft},
             {.y = 0.10f, .rx = 0.21f, .rz_neg = 0.20f, .rz_pos = 0.20f, .cx = 0.01f, .lobes = 9, .ripple = 0.015f, .ao = 0.90f, .hi = light, .lo = dark, .mat = kSoft},
             {.y = 0.175f, .rx = 0.078f, .rz_neg = 0.076f, .rz_pos = 0.078f, .lobes = 9, .ripple = 0.010f, .ao = 0.44f, .hi = dark, .lo = dark * 0.7f, .mat = kSoft},
             {.y = 0.235f, .rx = 0.118f, .rz_neg = 0.106f, .rz_pos = 0.112f, .cx = 0.01f, .cz = -0.01f, .lobes = 7, .ripple = 0.018f, .ao = 0.88f, .hi = light, .lo = dark, .mat = kSoft},
             {.y = 0.275f, .rx = 0.088f, .rz_neg = 0.078f, .rz_pos = 0.082f, .cx = 0.01f, .cz = -0.01f, .lobes = 7, .ripple = 0.020f, .ao = 0.72f, .hi = light, .lo = dark, .mat = kSoft},
         }) {
        rings.push_back(make_ring(row, shape));
    }
    cap(b, rings.front(), {0.0f, -0.238f, 0.0f}, dark, 0.45f, {0.0f, -1.0f, 0.0f}, kSoft);
    // Seven rings give six lofts, all in one group with both caps.
    for (size_t i = 0; i + 1 < rings.size(); ++i) loft(b, rings[i], rings[i + 1]);
    // The mouth's cap sits 6 cm below its rim: the dark opening.
    cap(b, rings.back(), {0.01f, 0.215f, -0.01f}, dark * 0.55f, 0.25f, {0.0f, 1.0f, 0.0f}, kSoft);

    // The tie: two rope bands round the neck, each its own group, then the
    // knot and its two hanging ends.
    const Vec3 rope_light{0.72f, 0.58f, 0.34f};
    const Vec3 rope_dark{0.46f, 0.35f, 0.19f};
    const RingShape rope = full_ring(12);
    // Each band is 0.02 high, so the second starts exactly where the first ends, at y = 0.178.
    for (const float y : {0.158f, 0.178f}) {
        b.group = static_cast<uint8_t>(b.group + 1);
        // Holds what both edges of a band share; y and ao are filled in per edge on the copies.
        const RingRow band{.rx = 0.098f, .rz_neg = 0.096f, .rz_pos = 0.098f, .lobes = 6, .ripple = 0.004f,
                           .hi = rope_light, .lo = rope_dark, .mat = kSoft};
        RingRow lower = band;
        lower.y = y;
        lower.ao = 0.80f;
        RingRow upper = band;
        upper.y = y + 0.02f;
        upper.ao = 0.96f;
        loft(b, make_ring(lower, rope), make_ring(upper, rope));
    }
    add_slab(b, {.pos = {0.0f, 0.178f, -0.106f}, .lower = {0.026f, 0.022f, 0.022f}, .upper = {0.020f, 0.018f, 0.018f},
                 .face = rope_light, .edge = rope_dark, .ao = 0.94f, .mat = kSoft});
    for (const float side : {-1.0f, 1.0f}) {  // left end first
        // side flips both the x offset and the roll, which makes the two ends mirror images.
        add_slab(b, {.pos = {side * 0.026f, 0.118f, -0.128f}, .rot = rot_x(-0.25f) * rot_z(-side * 0.28f),
                     .lower = {0.010f, 0.058f, 0.010f}, .upper = {0.008f, 0.052f, 0.008f}, .face = rope_light,
                     .edge = rope_dark, .ao = 0.90f, .mat = kSoft});
    }
    return finish(b);
}

ArmorSculptMesh build_tower_pavise_sculpt() {
    const Vec3 steel_rim{0.54f, 0.57f, 0.63f};
    const Vec3 red{0.62f, 0.16f, 0.15f};
    const Vec3 gold{0.78f, 0.62f, 0.27f};
    const Vec3 hide{0.34f, 0.22f, 0.13f};
    // The cross-section: rim, painted face, front ridge, painted face, rim,
    // then the hide back; x as a fraction of the half width.
    struct SectionPoint { float x_of_w; float z; Vec3 color; float ao; ArmorSculptMat mat; };
    // The points go once round the outline, and the closed ring joins the last back to the first,
    // so their order matters. At half width 0.27 the rim lies at x = 0.27, the painted points at
    // 0.0945 and the hide at 0.2295, on either side.
    const SectionPoint section[7] = {
        {-1.0f, 0.025f, steel_rim, 0.92f, ArmorSculptMat::Hard},
        {-0.35f, -0.025f, red, 0.94f, ArmorSculptMat::Wood},
        {0.0f, -0.068f, gold, 0.98f, ArmorSculptMat::Hard},
        {0.35f, -0.025f, red, 0.94f, ArmorSculptMat::Wood},
        {1.0f, 0.025f, steel_rim, 0.92f, ArmorSculptMat::Hard},
        {0.85f, 0.042f, hide, 0.72f, ArmorSculptMat::Wood},
        {-0.85f, 0.042f, hide, 0.72f, ArmorSculptMat::Wood},
    };
    struct Level { float y; float w; };
    constexpr Level kLevels[4] = {{-0.48f, 0.23f}, {-0.16f, 0.27f}, {0.18f, 0.28f}, {0.46f, 0.24f}};
    // Reference centres behind the face, on the shield's axis.
    constexpr float kAxisZ = 0.08f;
    std::vector<Ring> rings;
    for (const Level& level : kLevels) {
        // Filled by hand because the outline is no ellipse; closed keeps its default of true.
        Ring r;
        r.centre = {0.0f, level.y, kAxisZ};
        for (const SectionPoint& s : section) {
            r.points.push_back(make_ring_point({s.x_of_w * level.w, level.y, s.z}, s.color, s.ao, s.mat));
        }
        rings.push_back(std::move(r));
    }
    SculptBuilder b;
    for (size_t i = 0; i + 1 < rings.size(); ++i) loft(b, rings[i], rings[i + 1]);
    // The cap centres lie 0.02 below the bottom ring and 0.03 above the top one, so both ends come
    // to a shallow peak.
    cap(b, rings.front(), {0.0f, -0.5f, 0.01f}, steel_rim, 0.80f, {0.0f, -1.0f, 0.0f});
    cap(b, rings.back(), {0.0f, 0.49f, -0.01f}, gold, 0.96f, {0.0f, 1.0f, 0.0f});
    add_slab(b, {.pos = {0.0f, 0.05f, -0.072f}, .lower = {0.058f, 0.068f, 0.016f}, .upper = {0.024f, 0.032f, 0.028f},
                 .face = gold, .edge = steel_rim, .ao = 0.98f});  // boss
    return finish(b);
}

}  // namespace tw::procgen
