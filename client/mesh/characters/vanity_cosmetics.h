// The vanity cosmetics a warrior wears over its bones: the mantle shroud,
// one crown or hat on the skull and any mix of fifteen bling pieces. The
// builders are MeshBatch methods (add_vanity_mantle_shroud,
// add_vanity_crown_hat, add_vanity_bling); this header holds their ids and
// the values callers and tests share.
#pragma once

#include "shared/base/math.h"

#include <cstdint>

namespace tw {

// The wardrobe's crown or topper choice: 0 bare, 1-3 the hats, 4 and above
// the coven crown.
using CrownCosmeticId = uint8_t;
constexpr CrownCosmeticId kCrownNone = 0;
constexpr CrownCosmeticId kCrownPaperCone = 1;
constexpr CrownCosmeticId kCrownBellCone = 2;
constexpr CrownCosmeticId kCrownPlumedSpire = 3;
constexpr CrownCosmeticId kCrownCovenCrown = 4;

// The mantle choice; only the shroud draws anything.
using MantleCosmeticId = uint8_t;
constexpr MantleCosmeticId kMantleNone = 0;
constexpr MantleCosmeticId kMantleShroud = 1;

// Where the hat sits on the skull, and how much an underlying helmet lifts
// and widens it.
constexpr Vec3 kHatOffset_m{0.012f, 0.094f, 0.004f};
constexpr Vec3 kHatOverHelmetOffset_m{0.012f, 0.122f, 0.004f};
constexpr Quat kHatTilt{-0.043436f, 0.003991f, 0.091415f, 0.994857f};
constexpr float kHatOverHelmetScale = 1.12f;

// Shroud cloth: fluttering and still panel materials, the back face's shade,
// and the hood's growth over a helmet.
constexpr float kShroudFlutterMaterial = 308.8f;
constexpr float kShroudStillMaterial = 8.84f;
constexpr float kShroudBackShade = 0.55f;
constexpr float kShroudHoodOverHelmet = 1.18f;

// Bling: one bit per piece of the catalogue.
enum class BlingBit : uint8_t {
    GoldChain = 0,
    RubyMedallion = 1,
    SerpentTorc = 2,
    DoubloonStrand = 3,
    SapphirePendant = 4,
    WristBangles = 5,
    RunedCuffs = 6,
    JadeArmlets = 7,
    RubyBands = 8,
    Grillz = 9,
    EyeRubies = 10,
    EyeSapphires = 11,
    BrowThirdEye = 12,
    KnuckleRings = 13,
    Heartstone = 14,
};
constexpr uint32_t bling_bit(BlingBit b) { return 1u << static_cast<uint8_t>(b); }
constexpr uint32_t kBlingAllBits = 0x7FFFu;
constexpr uint32_t kBlingForearmBits = bling_bit(BlingBit::WristBangles) | bling_bit(BlingBit::RunedCuffs) |
                                       bling_bit(BlingBit::RubyBands) | bling_bit(BlingBit::KnuckleRings);

// The gems' glow: base colour x (0.88 + 0.12 sin(5.2 time)).
float bling_gem_pulse(float time);

}  // namespace tw
