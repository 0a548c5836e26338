#include "client/mesh/characters/held_weapons.h"

#include "client/mesh/characters/martial_weapon_mesh.h"
#include "client/mesh/characters/bone_armor.h"
#include "client/mesh/batch/mesh_pieces.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tw {

// The recipes, named apart from the other builders' in the unity build.
namespace weapon_mesh {

// Colour slots of the weapon recipes; the first two follow the sheen.
enum WeaponColour : uint8_t { kSteel, kIron, kGrip, kHaft, kBrass, kCenserGlow, kOrbGlow, kWeaponColourCount };
constexpr Vec3 kGripLeather{0.28f, 0.18f, 0.11f};
constexpr Vec3 kHaftWood{0.34f, 0.22f, 0.13f};
constexpr Vec3 kFittingsBrass{0.66f, 0.50f, 0.22f};
constexpr Vec3 kCenserGlowColour{0.32f, 0.96f, 0.84f};

constexpr float kMetal = kWeaponMetalMaterial;
constexpr float kLeather = kWeaponLeatherMaterial;
constexpr float kWood = kWeaponHaftMaterial;

// The flanges turn 0.78 rad about y; the staff orb is tipped off its axis.
constexpr Quat kFlangeTurn{0.0f, 0.38018842f, 0.0f, 0.92490906f};
constexpr Quat kOrbTurn{0.273329f, 0.363208f, -0.112353f, 0.883599f};

constexpr MeshPiece kArmingSword[] = {
    tube({0, -0.18f, 0}, {0, 0, 0}, 0.020f, 0.022f, 6, kGrip, 1, kLeather),               // grip
    ell({0, -0.20f, 0}, {0.034f, 0.030f, 0.034f}, 4, 6, kBrass, 1, kMetal),               // pommel
    tube({-0.135f, 0.01f, 0}, {0.135f, 0.01f, 0}, 0.018f, 0.018f, 5, kBrass, 1, kMetal),  // guard
    tube({0, 0.02f, 0}, {0, 0.76f, 0}, 0.036f, 0.026f, 4, kSteel, 1, kMetal),             // blade
    tube({0, 0.76f, 0}, {0, 0.92f, 0}, 0.026f, 0.003f, 4, kSteel, 1, kMetal),             // tip
};
constexpr MeshPiece kZweihander[] = {
    tube({0, -0.30f, 0}, {0, 0, 0}, 0.022f, 0.024f, 6, kGrip, 1, kLeather),                // grip
    ell({0, -0.33f, 0}, {0.042f, 0.038f, 0.042f}, 4, 6, kBrass, 1, kMetal),                // pommel
    tube({-0.23f, 0.02f, 0}, {0.23f, 0.02f, 0}, 0.020f, 0.016f, 5, kBrass, 1, kMetal),     // guard
    tube({-0.095f, 0.28f, 0}, {0.095f, 0.30f, 0}, 0.012f, 0.012f, 4, kBrass, 1, kMetal),   // parrying lugs
    tube({0, 0.03f, 0}, {0, 1.32f, 0}, 0.042f, 0.030f, 4, kSteel, 1, kMetal),              // blade
    tube({0, 1.32f, 0}, {0, 1.52f, 0}, 0.030f, 0.003f, 4, kSteel, 1, kMetal),              // tip
};
constexpr MeshPiece kCryptMaul[] = {
    tube({0, -0.24f, 0}, {0, 1.06f, 0}, 0.026f, 0.028f, 6, kHaft, 1, kWood),   // haft
    box({0, 0.95f, 0}, {0.095f, 0.110f, 0.195f}, kIron, 1, kMetal),            // head
    tube({0, 1.06f, 0}, {0, 1.20f, 0}, 0.026f, 0.004f, 5, kSteel, 1, kMetal),  // top spike
};
constexpr MeshPiece kOssuaryDagger[] = {
    tube({0, -0.14f, 0}, {0, 0, 0}, 0.016f, 0.018f, 5, kGrip, 1, kLeather),               // grip
    tube({-0.085f, 0.01f, 0}, {0.085f, 0.01f, 0}, 0.014f, 0.014f, 4, kBrass, 1, kMetal),  // guard
    tube({0, 0.02f, 0}, {0, 0.44f, 0}, 0.024f, 0.004f, 4, kSteel, 1, kMetal),             // blade
};
constexpr MeshPiece kFlangedMace[] = {
    tube({0, -0.18f, 0}, {0, 0.66f, 0}, 0.020f, 0.022f, 5, kHaft, 1, kWood),                            // haft
    box({0, 0.68f, 0}, {0.075f, 0.095f, 0.075f}, kIron, 1, kMetal),                                     // head
    box({0, 0.68f, 0}, {0.105f, 0.032f, 0.105f}, kBrass, 1, kMetal, PieceForm::Both, kFlangeTurn),      // flanges
};
constexpr MeshPiece kSoulCenser[] = {
    tube({0, -0.18f, 0}, {0, 0.72f, 0}, 0.020f, 0.018f, 5, kHaft, 1, kWood),          // haft
    tube({0, 0.72f, 0}, {0, 0.88f, -0.05f}, 0.012f, 0.010f, 4, kBrass, 1, kMetal),    // chain
    ell({0, 0.86f, -0.08f}, {0.075f, 0.095f, 0.075f}, 4, 6, kBrass, 1, kMetal),       // censer
    glow_box({0, 0.86f, -0.08f}, {0.045f, 0.045f, 0.045f}, kCenserGlow),              // glow
};
constexpr MeshPiece kSoulCenserKitGlow[] = {
    glow_box({0, 0.76f, -0.14f}, {0.042f, 0.050f, 0.042f}, kCenserGlow),
};
constexpr MeshPiece kElementalStaff[] = {
    ell({0, -0.30f, 0}, {0.032f, 0.038f, 0.032f}, 4, 6, kBrass, 1, kMetal),                  // butt
    tube({0, -0.28f, 0}, {0, 1.24f, 0}, 0.023f, 0.025f, 7, kHaft, 1, kWood),                 // shaft
    tube({0, -0.05f, 0}, {0, 0.18f, 0}, 0.026f, 0.026f, 6, kGrip, 1, kLeather),              // grip
    tube({0, 1.12f, 0}, {0, 1.22f, 0}, 0.028f, 0.034f, 6, kBrass, 1, kMetal),                // collar
    tube({0, 1.20f, 0}, {-0.105f, 1.31f, 0}, 0.018f, 0.012f, 5, kBrass, 1, kMetal),          // left prong
    tube({-0.105f, 1.31f, 0}, {-0.055f, 1.44f, 0}, 0.012f, 0.005f, 5, kBrass, 1, kMetal),    // its tip
    tube({0, 1.20f, 0}, {0.105f, 1.31f, 0}, 0.018f, 0.012f, 5, kBrass, 1, kMetal),           // right prong
    tube({0.105f, 1.31f, 0}, {0.055f, 1.44f, 0}, 0.012f, 0.005f, 5, kBrass, 1, kMetal),      // its tip
    glow_box({0, 1.34f, 0}, {0.058f, 0.088f, 0.058f}, kOrbGlow, kOrbTurn),                   // orb
};
constexpr MeshPiece kElementalStaffKitOrb[] = {
    glow_box({0, 1.36f, 0}, {0.056f, 0.082f, 0.056f}, kOrbGlow, kOrbTurn),
};

constexpr Vec3 kUnitScale{1.0f, 1.0f, 1.0f};

}  // namespace weapon_mesh
namespace wm = weapon_mesh;

bool held_item_kits_allowed(const MeshBatch& batch) { return batch.kits().loaded && armor_meshes_allowed(batch); }

Vec3 staff_orb_glow(ElementKind element) {
    switch (element) {
    case 0: return {0.92f, 0.66f, 0.22f};  // Earth
    case 1: return {0.32f, 0.96f, 0.92f};  // Wind
    case 3: return {0.78f, 0.36f, 1.00f};  // Aether
    default: return {1.00f, 0.44f, 0.12f};  // Fire
    }
}

namespace {

// A bow at rest, by what its mesh shows: the nocked arrow (bit 0) and its
// head (bits 1-2), the shortbow's spare arrows (bit 3). A drawn bow bends
// with the draw, and a burning pitch head flickers: neither is still.
constexpr uint32_t kBowArrowNocked = 1u, kBowHeadShift = 1, kBowSpares = 1u << 3;
constexpr uint8_t kBowArrowKinds = 3, kBowPitchHead = 2, kBowSparesFrom = 2;

bool bow_at_rest_state(bool warbow, uint8_t style, uint8_t variant, uint8_t ammo, uint32_t& state) {
    if ((style & vfx::kBowDrawing) != 0) return false;
    const uint8_t head = variant % kBowArrowKinds;
    const bool nocked = ammo != 0;
    if (nocked && head == kBowPitchHead && (style & vfx::kBowArrowBurning) != 0) return false;
    state = (nocked ? kBowArrowNocked | (static_cast<uint32_t>(head) << kBowHeadShift) : 0u) |
            (!warbow && ammo >= kBowSparesFrom ? kBowSpares : 0u);
    return true;
}

// The moving weapons' still states: the flail's chain and ball hang or
// stream out as a whole; the sling's cords, pouch, shot and whirl ribbon
// are set by the style's whirl bits, the shot and its skull spin; the
// conduit rod is still while no charge builds (its lit rings count the
// stored charges, three at most).
constexpr uint8_t kSlingShotBits = 0x03;
constexpr uint8_t kRodRings = 3;

// Whether a kind's mesh is rigid in the hand and set by its kind, its sheen
// and `state` alone, so that it can be built once and placed. A drawn bow
// bends with the draw, a charging rod glows up with its charge; with kits
// allowed the censer and the great staff are kits placed apart.
bool rigid_weapon_state(WeaponKind kind, ElementKind element, uint8_t charge_count, uint8_t charge_phase,
                        uint8_t style, uint8_t variant, uint8_t ammo, uint8_t spin, uint16_t style_word,
                        uint8_t club_bone, AttackKind attack, bool kits, uint32_t& state) {
    switch (kind) {
    case kWeaponSkirmishShortbow: return bow_at_rest_state(false, style, variant, ammo, state);
    case kWeaponHeavyYewWarbow: return bow_at_rest_state(true, style, variant, ammo, state);
    case kWeaponArmingSword:
    case kWeaponCryptMaul:
    case kWeaponOssuaryDagger:
    case kWeaponFlangedMace:
    case kWeaponNecromancerStaff:
    case kWeaponTourneyLongsword:
    case kWeaponTourneyZweihander:
    case kWeaponTourneyMaul:
    case kWeaponWarSpear:
    case kWeaponHalberd:
    case kWeaponBoardingAxe:
    case kWeaponDaneAxe:
    case kWeaponGrapplingHook:
    case kWeaponJoustingLance: state = 0; return true;
    case kWeaponZweihander:
        // The classic blade, or the half-sword grip held or reversed.
        state = (style_word & vfx::kStyleHalfSword) == 0 ? 0u : (vfx::is_zweihander_reversing(attack) ? 2u : 1u);
        return true;
    case kWeaponDuelistWand: state = element; return true;
    case kWeaponLooseBoneClub: state = club_bone; return true;
    case kWeaponMorningStarFlail: state = (style_word & vfx::kStyleFlailSwung) != 0 ? 1u : 0u; return true;
    case kWeaponBalearicBoneSling:
        state = static_cast<uint32_t>(style & vfx::kSlingWhirlBits) | (variant & kSlingShotBits) |
                (spin & vfx::kSlingSkullSpin);
        return true;
    case kWeaponConduitRod:
        if (charge_phase != 0) return false;
        state = static_cast<uint32_t>(element) * (kRodRings + 1) + std::min(charge_count, kRodRings);
        return true;
    case kWeaponSoulCenser: state = 0; return !kits;
    case kWeaponElementalGreatStaff: state = element; return !kits;
    default: return false;
    }
}

}  // namespace

void MeshBatch::add_weapon(const Transform& frame, WeaponKind kind, float sheen, ElementKind element, uint8_t a,
                           uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint16_t g, uint8_t h,
                           AttackKind attack) {
    // A rigid weapon at unit scale is one still piece.
    uint32_t state = 0;
    if (piece_instance_batch != nullptr && std::fabs(instance_scale - 1.0f) <= kInstanceScaleTolerance &&
        rigid_weapon_state(kind, element, a, b, c, d, e, f, g, h, attack, held_item_kits_allowed(*this), state)) {
        add_still_piece(still_piece_key(StillPieceFamily::HeldWeapon, {kind, float_key_bits(sheen), state}), frame,
                        kUntintedGlowGain, [&](const Transform& at, float) {
                            emit_weapon(at, kind, sheen, element, a, b, c, d, e, f, g, h, attack);
                        });
        return;
    }
    emit_weapon(frame, kind, sheen, element, a, b, c, d, e, f, g, h, attack);
}

void MeshBatch::emit_weapon(const Transform& frame, WeaponKind kind, float sheen, ElementKind element, uint8_t a,
                            uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint16_t g, uint8_t h,
                            AttackKind attack) {
    // 1. Local positions in the weapon's own frame.
    const ScopedObjectFrame object(*this, frame);
    // 2. The martial builder takes the weapons with a style of their own.
    if (vfx::add_martial_weapon_mesh(*this, frame, kind, sheen, element, a, b, kWeaponMetalMaterial,
                                             kWeaponGlowMaterial, kWeaponBoneMaterial, c, d, e, f, g, h, attack,
                                             kWeaponRopeMaterial, kWeaponHaftMaterial, kWeaponLeatherMaterial))
        return;
    // 3. The classic weapons; any other kind is the elemental staff.
    const Vec3 palette[wm::kWeaponColourCount] = {
        {0.62f + 0.30f * sheen, 0.65f + 0.23f * sheen, 0.70f + 0.04f * sheen},  // blade steel
        {0.30f + 0.58f * sheen, 0.31f + 0.45f * sheen, 0.35f + 0.21f * sheen},  // head iron
        wm::kGripLeather,
        wm::kHaftWood,
        wm::kFittingsBrass,
        wm::kCenserGlowColour,
        staff_orb_glow(element),
    };
    // The censer and the staff: a kit with its glow placed apart, or primitives.
    const auto kit_or_primitives = [&](WorldKitId kit, std::span<const MeshPiece> kit_glow,
                                       std::span<const MeshPiece> primitives) {
        if (!held_item_kits_allowed(*this)) {
            emit_pieces(*this, frame, primitives, palette, false);
            return;
        }
        add_sculpted_kit_mesh(kit, frame, wm::kUnitScale, wm::kUnitScale, false);
        emit_pieces(*this, frame, kit_glow, palette, false);
    };
    switch (kind) {
    case kWeaponArmingSword: emit_pieces(*this, frame, wm::kArmingSword, palette, false); return;
    case kWeaponZweihander: emit_pieces(*this, frame, wm::kZweihander, palette, false); return;
    case kWeaponCryptMaul: emit_pieces(*this, frame, wm::kCryptMaul, palette, false); return;
    case kWeaponOssuaryDagger: emit_pieces(*this, frame, wm::kOssuaryDagger, palette, false); return;
    case kWeaponFlangedMace: emit_pieces(*this, frame, wm::kFlangedMace, palette, false); return;
    case kWeaponSoulCenser: kit_or_primitives(kKitRelicSoulCenser, wm::kSoulCenserKitGlow, wm::kSoulCenser); return;
    default: kit_or_primitives(kKitRelicElementalStaff, wm::kElementalStaffKitOrb, wm::kElementalStaff); return;
    }
}

}  // namespace tw
