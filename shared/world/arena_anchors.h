#pragma once
// The world layout's constant anchors of the fixed arenas that the box lists,
// the support floor and the region's buildings place geometry at.
#include <array>

#include "shared/base/math.h"
#include "shared/world/graveyard_cavern.h"  // kPiratesCoveCaveMouthPos

namespace tw {

// The crypt's five loadout racks, in rack order; they are its armour stands too.
inline constexpr std::array<Vec3, 5> kPersonalCryptRackPos{{
    {-3.8f, 0.0f, -4.8f}, {-2.0f, 0.0f, -4.8f}, {3.6f, 0.0f, -4.8f}, {-4.5f, 0.0f, 0.1f}, {-4.5f, 0.0f, 4.2f},
}};
inline constexpr Vec3 kPersonalCryptChestPos{3.9f, 0.0f, 4.2f};

// The empty crypt cell's sarcophagus: centre and half extents.
inline constexpr Vec3 kEmptyCryptSarcophagusPos{1.25f, 0.42f, -1.1f};
inline constexpr Vec3 kEmptyCryptSarcophagusHalf{0.62f, 0.42f, 1.15f};

// Hub anchors.
inline constexpr Vec3 kStarterTavernPos{-10.0f, 0.8f, 58.0f};
inline constexpr Vec3 kStarterSmithyPos{-19.5f, 0.8f, 58.0f};
inline constexpr Vec3 kStarterTownhousePos{14.5f, 0.8f, 58.0f};
inline constexpr Vec3 kPirateRefugeInnPos{-54.0f, 0.8f, 49.5f};
inline constexpr Vec3 kPirateRefugeShantyPos{-44.6f, 0.8f, 45.4f};
// The pirates' cove: the spring pool's centre and the duel ring's summon plate.
inline constexpr Vec3 kPiratesCoveSpringGrottoPos{-76.5f, 0.95f, 13.5f};
inline constexpr Vec3 kPiratesCoveSummonPlatePos{-65.4f, 0.8f, 31.5f};
inline constexpr Vec3 kGraveyardLighthousePos{21.5f, 0.8f, 62.5f};

}  // namespace tw
