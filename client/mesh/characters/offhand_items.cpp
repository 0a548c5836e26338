#include "client/mesh/characters/offhand_items.h"

#include "client/mesh/characters/held_weapons.h"
#include "client/mesh/batch/mesh_pieces.h"

#include <cmath>

namespace tw {

// The recipes, named apart from the other builders' in the unity build.
namespace offhand_mesh {

enum OffhandColour : uint8_t { kBronze, kWood, kGilt, kPage, kCover, kSoulFlame, kSigil, kOffhandColourCount };
constexpr Vec3 kBronzeColour{0.68f, 0.49f, 0.22f};
constexpr Vec3 kShieldWood{0.44f, 0.32f, 0.15f};
constexpr Vec3 kGiltColour{0.84f, 0.70f, 0.36f};
constexpr Vec3 kPageColour{0.82f, 0.76f, 0.60f};
constexpr Vec3 kCoverColour{0.22f, 0.13f, 0.25f};
constexpr Vec3 kSoulFlameColour{0.24f, 0.88f, 0.72f};

constexpr float kMetal = 3.0f;  // bronze, gilt and wood alike
constexpr float kPages = 8.92f;
constexpr float kCoverFront = 42.95f, kCoverBack = 42.92f, kSpine = 42.9f;

// The round shield's discs face along z: its tubes run in the item frame
// turned -90 degrees about x. The grimoire's kit lies tipped back.
constexpr Quat kDiscTurn{-0.707107f, 0.0f, 0.0f, 0.707107f};
constexpr Quat kGrimoireKitTurn{-0.559193f, 0.0f, 0.0f, 0.829038f};
constexpr float kGrimoireKitScale = 0.38f;
constexpr Quat kSigilTurn{0.0f, 0.0f, 0.3825f, 0.923956f};       // 45 degrees about z
constexpr Quat kSoulFlameTurn{0.0f, 0.38018842f, 0.0f, 0.92490906f};  // 0.78 rad about y

constexpr MeshPiece kRoundShieldDiscs[] = {
    tube({0, -0.024f, 0}, {0, 0.024f, 0}, 0.39f, 0.39f, 12, kWood, 1, kMetal),    // wooden board
    tube({0, -0.032f, 0}, {0, 0.032f, 0}, 0.34f, 0.34f, 12, kBronze, 1, kMetal),  // bronze face
};
constexpr MeshPiece kRoundShieldBoss[] = {
    ell({0, 0, -0.045f}, {0.095f, 0.095f, 0.045f}, 4, 8, kGilt, 1, kMetal),
};
constexpr MeshPiece kKiteShield[] = {
    box({0, 0.06f, 0}, {0.26f, 0.32f, 0.025f}, kWood, 1, kMetal),          // board
    box({0, -0.24f, 0}, {0.16f, 0.14f, 0.025f}, kBronze, 1, kMetal),       // lower plate
    box({0, 0.02f, -0.03f}, {0.065f, 0.24f, 0.012f}, kGilt, 1, kMetal),    // pale
};
constexpr MeshPiece kGrimoire[] = {
    box({0.008f, 0, 0}, {0.132f, 0.18f, 0.03f}, kPage, 1, kPages),                              // pages
    box({0, 0, -0.033f}, {0.142f, 0.192f, 0.008f}, kCover, 1, kCoverFront),                     // front cover
    box({0, 0, 0.033f}, {0.142f, 0.192f, 0.008f}, kCover, 0.92f, kCoverBack),                   // back cover
    tube({-0.14f, -0.19f, 0}, {-0.14f, 0.19f, 0}, 0.04f, 0.04f, 6, kCover, 0.88f, kSpine),      // spine
    box({-0.126f, -0.174f, -0.036f}, {0.02f, 0.02f, 0.009f}, kGilt, 1, kMetal),                 // corner studs
    box({0.126f, -0.174f, -0.036f}, {0.02f, 0.02f, 0.009f}, kGilt, 1, kMetal),
    box({-0.126f, 0.174f, -0.036f}, {0.02f, 0.02f, 0.009f}, kGilt, 1, kMetal),
    box({0.126f, 0.174f, -0.036f}, {0.02f, 0.02f, 0.009f}, kGilt, 1, kMetal),
    glow_box({0, 0, -0.044f}, {0.048f, 0.048f, 0.008f}, kSigil, kSigilTurn),                    // sigil
};
constexpr MeshPiece kGrimoireKitSigil[] = {
    glow_box({0, 0.03f, 0}, {0.013f, 0.008f, 0.02f}, kSigil),
};
// The cage bars at k x 60 degrees about y: (cos, sin) of each.
constexpr float kCageDirs[6][2] = {{1.0f, 0.0f},   {0.5f, 0.866025f},   {-0.5f, 0.866025f},
                                   {-1.0f, 0.0f},  {-0.5f, -0.866025f}, {0.5f, -0.866025f}};
constexpr MeshPiece cage_bar(int k) {
    const float c = kCageDirs[k][0], s = kCageDirs[k][1];
    return tube({0.066f * c, -0.068f, 0.066f * s}, {0.058f * c, -0.224f, 0.058f * s}, 0.007f, 0.007f, 5, kBronze, 1,
                kMetal);
}
constexpr MeshPiece kSoulLantern[] = {
    tube({-0.028f, -0.036f, 0}, {0, 0.006f, 0}, 0.006f, 0.006f, 5, kBronze, 1, kMetal),    // hanger
    tube({0.028f, -0.036f, 0}, {0, 0.006f, 0}, 0.006f, 0.006f, 5, kBronze, 1, kMetal),
    tube({0, -0.032f, 0}, {0, -0.068f, 0}, 0.022f, 0.078f, 8, kWood, 1, kMetal),           // cap
    tube({0, -0.244f, 0}, {0, -0.212f, 0}, 0.068f, 0.068f, 8, kWood, 1, kMetal),           // base
    cage_bar(0), cage_bar(1), cage_bar(2), cage_bar(3), cage_bar(4), cage_bar(5),          // cage
    glow_box({0, -0.145f, 0}, {0.036f, 0.066f, 0.036f}, kSoulFlame, kSoulFlameTurn),       // soul flame
};

constexpr Vec3 kUnitScale{1.0f, 1.0f, 1.0f};

}  // namespace offhand_mesh
namespace om = offhand_mesh;

Vec3 grimoire_glow(ElementKind element) {
    switch (element) {
    case 0: return {0.92f, 0.68f, 0.22f};  // Earth
    case 1: return {0.32f, 0.96f, 0.92f};  // Wind
    case 3: return {0.80f, 0.36f, 1.00f};  // Aether
    default: return {1.00f, 0.45f, 0.15f};  // Fire
    }
}

namespace {

// The item's triangles, or its kit, at `frame`.
void emit_offhand_item(MeshBatch& b, const Transform& frame, OffhandKind kind, ElementKind element) {
    // 2. Local positions in the item's own frame.
    const ScopedObjectFrame object(b, frame);
    const Vec3 palette[om::kOffhandColourCount] = {om::kBronzeColour, om::kShieldWood,      om::kGiltColour,
                                                   om::kPageColour,   om::kCoverColour,     om::kSoulFlameColour,
                                                   grimoire_glow(element)};
    const bool kits_ok = held_item_kits_allowed(b);
    // 3. By kind; kinds past the lantern draw nothing.
    switch (kind) {
    case kOffhandRoundShield:
        if (kits_ok) {
            b.add_sculpted_kit_mesh(kKitShieldRound, frame, om::kUnitScale, om::kUnitScale, false);
        } else {
            emit_pieces(b, frame * Transform{Vec3{}, om::kDiscTurn}, om::kRoundShieldDiscs, palette, false);
            emit_pieces(b, frame, om::kRoundShieldBoss, palette, false);
        }
        return;
    case kOffhandKiteShield:
        if (kits_ok) b.add_sculpted_kit_mesh(kKitShieldHeater, frame, om::kUnitScale, om::kUnitScale, false);
        else emit_pieces(b, frame, om::kKiteShield, palette, false);
        return;
    case kOffhandElementalGrimoire:
        if (kits_ok) {
            const Transform book = frame * Transform{Vec3{}, om::kGrimoireKitTurn};
            const float k = om::kGrimoireKitScale;
            b.add_sculpted_kit_mesh(kKitGrimoire, book, {k, k, k}, om::kUnitScale, false);
            emit_pieces(b, book, om::kGrimoireKitSigil, palette, false);
        } else {
            emit_pieces(b, frame, om::kGrimoire, palette, false);
        }
        return;
    case kOffhandSoulLantern: emit_pieces(b, frame, om::kSoulLantern, palette, false); return;
    default: return;
    }
}

}  // namespace

void MeshBatch::add_offhand(const Transform& frame, OffhandKind kind, ElementKind element) {
    // 1. An empty off hand leaves the batch untouched.
    if (kind == kNoOffhand) return;
    // An item of primitives at unit scale is rigid in the hand: one still
    // piece (the lantern is primitives at every detail; the others are kits
    // where the detail allows, placed apart).
    const bool primitives = kind == kOffhandSoulLantern || !held_item_kits_allowed(*this);
    if (piece_instance_batch != nullptr && primitives && kind <= kOffhandSoulLantern &&
        std::fabs(instance_scale - 1.0f) <= kInstanceScaleTolerance) {
        const uint32_t glow = kind == kOffhandElementalGrimoire ? static_cast<uint32_t>(element) : 0u;
        add_still_piece(still_piece_key(StillPieceFamily::Offhand, {kind, glow}), frame, kUntintedGlowGain,
                        [&](const Transform& at, float) { emit_offhand_item(*this, at, kind, element); });
        return;
    }
    emit_offhand_item(*this, frame, kind, element);
}

}  // namespace tw
