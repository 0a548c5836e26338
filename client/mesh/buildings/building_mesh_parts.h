// What the pieces of one building share while it is emitted: the spec, its
// transform, palette, measures, material codes, wings and stage. Internal
// to the building mesh's source files.
#pragma once

#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/buildings/building_mesh.h"

namespace tw::procgen::building_detail {

// The salt step between the pieces of one run.
constexpr uint32_t kUnitHashSaltStep = 0x9E3779B9u;

// Wall styles: stone courses, log courses; anything else is timber frame
// with plaster.
constexpr uint8_t kWallTimberFrame = 1;
constexpr uint8_t kWallStone = 2;
constexpr uint8_t kWallLogs = 3;

// Part levels and the construction byte of a finished building.
constexpr uint8_t kPartDestroyed = 0;
constexpr uint8_t kPartRuined = 1;
constexpr uint8_t kPartDamaged = 2;
constexpr uint8_t kPartIntact = 3;
constexpr uint8_t kFullyBuilt = 255;

// Roof kinds of the wing solver.
constexpr uint8_t kRoofPlainGable = 1;
constexpr uint8_t kRoofHipped = 2;
constexpr uint8_t kRoofBellCast = 3;
constexpr uint8_t kRoofLeanTo = 4;
constexpr uint8_t kRoofFlatParapets = 5;
constexpr uint8_t kRoofCone = 6;
constexpr uint8_t kRoofBrokenGable = 7;

constexpr Vec3 kRopeColour{0.66f, 0.53f, 0.33f};
constexpr float kGlowMaterial = 1.0f;

struct BuildingContext {
    const BuildingSpec& spec;
    MeshBatch& batch;
    Transform frame;  // building-local to world
    BuildingPalette pal;
    BuildingMeasures m;
    BuildingMatCodes codes;
    ResolvedBuildingWings wings;
    BuildingStage stage;
    uint8_t wall_style;
    bool derelict;

    float metal() const { return codes.code[kMatCodeMetal]; }
    float timber() const { return codes.code[kMatCodeTimber]; }
    float accent() const { return codes.code[kMatCodeAccent]; }
    float rope() const { return codes.code[kMatCodeRope]; }
    float leather() const { return codes.code[kMatCodeLeather]; }
    float masonry() const { return codes.code[kMatCodeMasonry]; }
    float cloth_wind() const { return codes.code[kMatCodeClothWind]; }
    uint8_t level(unsigned slot) const { return building_part_level(spec.damage.part_levels, slot); }
    bool destroyed(unsigned slot) const { return level(slot) == kPartDestroyed; }
    uint32_t seed(uint32_t offset) const { return spec.variant_seed + offset; }
    // The roofing slot for the styles with a roof covering, else timber.
    float roof_material() const {
        switch (spec.style) {
            case 0: case 2: case 4: case 6: case 7: case 8: case 9: case 13: return codes.code[kMatCodeRoofing];
            default: return timber();
        }
    }

    // Pieces in the building frame.
    void tube(const Vec3& a, const Vec3& b, float r0, float r1, const Vec3& c, int segs, float mat, bool caps) const {
        batch.add_local_tube(frame, a, b, r0, r1, c, segs, mat, 0.0f, caps);
    }
    void box(const Vec3& centre, const Vec3& half, const Vec3& c, float mat) const {
        batch.add_child_box(frame, centre, half, c, Quat{}, mat);
    }
    void glow_box(const Vec3& centre, const Vec3& half, const Vec3& c) const {
        batch.add_box(frame * Transform{centre, Quat{}}, half, c, true, kGlowMaterial);
    }
    void block(const Vec3& centre, const Vec3& half, float bevel, const Vec3& c, float base, float top, float side,
               bool bottom, const Quat& rot = Quat{}) const {
        emit_bevel_block(batch, frame, centre, half, bevel, c, base, top, side, rot, bottom);
    }
    void stones(const Vec3& a, const Vec3& b, float base_y, float height, float depth, int courses, const Vec3& c,
                uint32_t seed_value, float stone_length) const {
        emit_coursed_stone_run(batch, frame, a, b, base_y, height, depth, courses, c, masonry(), seed_value,
                               stone_length);
    }
};

// A quad with its normal turned to face up (or, for the underside, the
// same quad wound the other way facing down), in the building frame.
void sloped_quad_up(const BuildingContext& ctx, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                    const Vec3& colour, float material);
void sloped_quad_down(const BuildingContext& ctx, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                      const Vec3& colour, float material);

// The pieces of a building (one source file each).
void emit_bell_frame(const BuildingContext& ctx);
void emit_market_stall(const BuildingContext& ctx);
void emit_bare_frame(const BuildingContext& ctx);
void emit_construction_site(const BuildingContext& ctx, int wing_index);
// Everything of wing i below its roof (stages 2 and 3).
void emit_wing_body(const BuildingContext& ctx, int wing_index, const MainDoorChoice& main_door);
// The roof of wing i, with the first wing's dormers and chimneys.
void emit_wing_roof(const BuildingContext& ctx, int wing_index);
// The first wing's furnishing.
void emit_interior(const BuildingContext& ctx);

}  // namespace tw::procgen::building_detail
