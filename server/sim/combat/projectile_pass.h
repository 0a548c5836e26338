#pragma once
// What the projectile pass shares between its flight rules and its hit
// rules; internal to the pass.
#include <cstdint>

#include "server/sim/combat/blade_ray.h"
#include "server/sim/combat/projectiles.h"

namespace tw::projectile_pass {

inline constexpr float kTick_s = 1.0f / 60.0f;

// One record's tick: where it started and where it is now.
struct Step {
    Vec3 start{};
    Vec3 end{};
};

struct WorldRay {
    bool hit = false;
    Vec3 point{};
    Vec3 normal{0.0f, 1.0f, 0.0f};
};

IslandBiome ray_biome(const ArenaSim& sim);
// The pass's cast of a blade-ray context (region_blade_ray_ctx) through the physics world.
void cast_world(ArenaSim& sim, const Vec3& start, const Vec3& step, BladeRayCtx& ctx);
// Solid world geometry from start along step (floors and gentle slopes ignored).
WorldRay world_ray(ArenaSim& sim, const Vec3& start, const Vec3& step, bool with_buildings);
float floor_height(const ArenaSim& sim, float x, float y, float z);
bool is_sea_ship_arena_for_shot(ArenaId arena);

enum class HitOutcome : uint8_t { None, Ended, Deflected, CarriesLimb };

// Combatant tests of each family.
bool cannon_hits_combatants(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s);
HitOutcome general_hits_combatants(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s);
HitOutcome martial_hits_combatants(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s);
void martial_whistle(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s);
// A tier-2 wandering monster near the path takes a slot at once, so the
// combatant test that follows may strike it.
void wake_tier2_monster(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s);
// Mending bolt: true when it healed anyone.
bool mend_allies(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s);
void reattach_returning_limb(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, int target_slot, const Vec3& aim);

// The kraken's arms, then its maw, on the segment from -> to; true ends it.
bool hits_kraken(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& from, const Vec3& to);
// The whale belly's uvula and tonsils on the segment from -> to; true ends it.
bool hits_whale_throat(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& from, const Vec3& to);

// Ropes and grapple lines. The three families reach and spare ropes
// differently; true when the first rope met was cut.
enum class RopeCutter : uint8_t { Cannon, General, Martial };
bool cuts_action_rope(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s, RopeCutter who);
// Cannon shot cuts every line on its step, a martial shot the first line of
// someone else's; the number cut.
int cuts_grapple_lines(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s, bool cannon);

// Targets, ships, buildings and the ground.
bool hits_training_target(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s);
void general_world_hit(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& point);
void cannon_world_hit(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& point);
// A carried limb nailed to a hinged door it passes; true ends the projectile.
bool pins_limb_to_door(ArenaSim& sim, ArenaSim::ProjectileSlot& p);
// The guild fortress gate; true when it took the damage.
bool hits_fortress_gate(ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
bool cannon_hits_ships(ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
// Elements 1 and 2: true when the bolt set a ship alight (it ends).
bool element_hits_ships(ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
// A burning arrow lights a loaded cannon's touch-hole or the deck it meets; true ends it.
bool burning_arrow_hits_ships(ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
void elemental_landing(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, float floor_y);
// What an arrow or sling stone leaves where it strikes a wall (normal n) or
// comes down on the ground.
void martial_impact_effects(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& q, const Vec3& n);
void martial_ground_impact_effects(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& q);
// Ship frame test: the projectile's position in the ship's frame.
Vec3 ship_local(const ArenaSim::ShipSlot& ship, const Vec3& world);
// World height of the ship's deck under a point (every ship samples the
// cutter's deck colliders), or -20 where the deck is not under it or not
// within 0.65 m of the point's height in the ship's frame.
float ship_deck_under(const ArenaSim::ShipSlot& ship, const Vec3& world);

}  // namespace tw::projectile_pass
