// The building emitter's frame: the palette with charring, the derived
// measures, the construction stage, the dispatch by style kind and the
// hanging signboard.
#include "client/mesh/buildings/building_mesh.h"

#include "client/mesh/buildings/building_mesh_parts.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw::procgen {

namespace building_detail {

namespace {

// Turns one building spec into mesh pieces in the batch. emit_building derives a context of frame,
// palette, measures, material codes, stage and wall style, then takes one route: the swinging sign
// alone, a bell frame, a stall, a bare frame, standing wings or construction sites. The context's
// wings start empty and are resolved before the routes that read them, so a new step needing them
// belongs after that call. The full and dynamic-only routes share one sign test, which keeps the
// moving board and its fixed bracket in agreement.
struct StylePalette {
    Vec3 stone, wall, roof, beam;
};
constexpr Vec3 kDarkBeam{0.23f, 0.15f, 0.09f};
constexpr StylePalette kInnPalette{{0.42f, 0.40f, 0.37f}, {0.78f, 0.72f, 0.60f}, {0.25f, 0.27f, 0.31f}, kDarkBeam};
constexpr StylePalette kRefugePalette{
    {0.36f, 0.35f, 0.32f}, {0.62f, 0.56f, 0.46f}, {0.27f, 0.19f, 0.13f}, {0.25f, 0.18f, 0.12f}};
constexpr StylePalette kForgePalette{{0.37f, 0.35f, 0.33f}, {0.65f, 0.59f, 0.51f}, {0.21f, 0.22f, 0.25f}, kDarkBeam};
constexpr StylePalette kPalePalette{{0.45f, 0.44f, 0.41f}, {0.79f, 0.75f, 0.66f}, {0.23f, 0.26f, 0.31f}, kDarkBeam};
constexpr StylePalette kLoomPalette{{0.42f, 0.40f, 0.37f}, {0.76f, 0.71f, 0.64f}, {0.28f, 0.24f, 0.34f}, kDarkBeam};
constexpr StylePalette kRuinPalette{{0.35f, 0.37f, 0.33f}, {0.58f, 0.55f, 0.47f}, {0.24f, 0.18f, 0.13f}, kDarkBeam};
constexpr StylePalette kPlainPalette{{0.42f, 0.40f, 0.37f}, {0.74f, 0.69f, 0.59f}, {0.30f, 0.21f, 0.14f}, kDarkBeam};
constexpr Vec3 kTimberColour{0.31f, 0.21f, 0.13f};
constexpr Vec3 kIronColour{0.22f, 0.24f, 0.27f};
constexpr Vec3 kCharColour{0.08f, 0.06f, 0.05f};
constexpr float kCharStrength = 0.82f;
constexpr Vec3 kDarkWindow{0.10f, 0.12f, 0.14f};
constexpr Vec3 kLitWindow{0.96f, 0.64f, 0.24f};
constexpr Vec3 kCharredWindow{0.12f, 0.09f, 0.08f};
constexpr float kCharredWindowStrength = 0.85f;
constexpr float kCharThreshold = 0.001f;
constexpr float kLeastFoundation_m = 0.48f;

// Default wall style of style kinds 1-14.
constexpr uint8_t kDefaultWallStyle[15] = {1, 3, 1, 1, 1, 1, 1, 1, 2, 2, 3, 1, 2, 2, 2};

constexpr Vec3 kSteelEmblem{0.62f, 0.66f, 0.72f};
constexpr Vec3 kGoldEmblem{0.86f, 0.66f, 0.22f};

// The returned reference points at a namespace constant, so it stays valid. Kinds without a case,
// such as 3, 10 or a value past 14, get the plain palette.
const StylePalette& style_palette(uint8_t kind) {
    switch (kind) {
        case 0: return kInnPalette;
        case 1: return kRefugePalette;
        case 2:
        case 6: return kForgePalette;
        case 4:
        case 8:
        case 9:
        case 13: return kPalePalette;
        case 7: return kLoomPalette;
        case 12:
        case 14: return kRuinPalette;
        default: return kPlainPalette;
    }
}

// The stronger of the two burn sources wins; they are not added. A weathering of 0.2 with a byte
// of 102 gives max(0.2, 0.4) = 0.4.
float char_amount(const BuildingSpec& s) {
    return std::clamp(std::max(s.weathering, static_cast<float>(s.damage.weathering_byte) / 255.0f), 0.0f, 1.0f);
}

// The two ruin styles count as derelict whatever their condition says.
bool is_derelict(const BuildingSpec& s) {
    return s.style == kStyleRuin || s.style == kStyleRuinAlt || s.condition == kShellDerelict;
}

bool is_forge(uint8_t kind) { return kind == kStyleForge || kind == kStyleMasterForge; }

// Where the sign hangs on the last wing.
struct SignPlace {
    float x, z0, h;
};
// Needs at least one wing, since it indexes count - 1; callers run should_emit_signboard_resolved
// first, which rejects zero. An open front puts the sign 0.35 in from the -x end, otherwise it
// hangs 0.52 past the door's +x edge. A 3.15 m storey gives a height of 2.77, and taller ones stop
// at 2.78.
SignPlace sign_place(const BuildingSpec& spec, const ResolvedBuildingWings& wings, const BuildingMeasures& m) {
    const ResolvedBuildingWing& w = wings.wings[wings.count - 1];
    const float x = w.open_front != 0 ? w.center_x + (0.35f - w.half_x) : w.center_x + m.door_half_width + 0.52f;
    (void)spec;
    return {x, w.center_z - w.half_z - 0.5f * m.wall_thickness, std::min(m.storey_height - 0.38f, 2.78f)};
}

// Steps 3-5: the chains, board and emblem swinging about the arm.
void emit_sign_swing(const BuildingContext& ctx, const SignPlace& p) {
    const BuildingSpec& s = ctx.spec;
    // Pieces added while this object lives count as dynamic, so a dynamic-only batch keeps them.
    // Its destructor closes the scope on each way out.
    const ScopedDynamicScope scope(ctx.batch);
    // The swing peaks at 0.09 radians, about 5 degrees. The seed shifts the phase so that
    // neighbouring signs need not move in step.
    const float swing = 0.09f * sin_f(1.85f * s.anim_time + 0.4f * static_cast<float>(s.variant_seed));
    // The pivot sits 0.01 below the arm's axis and turns about z, the direction in which the arm
    // runs, so the board rocks sideways beneath it.
    const Transform pivot = ctx.frame * Transform{{p.x, p.h + 0.13f, p.z0 - 0.48f},
                                                  Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, swing)};
    for (const float z : {-0.18f, 0.18f})
        ctx.batch.add_local_tube(pivot, {0, 0, z}, {0, -0.14f, z}, 0.01f, 0.01f, ctx.pal.iron, 4, ctx.metal() + 0.94f,
                                 0.0f, false);
    // The board's top, at -0.34 + 0.20 = -0.14, meets the lower ends of the chains.
    emit_bevel_block(ctx.batch, pivot, {0, -0.34f, 0}, {0.024f, 0.20f, 0.28f}, 0.008f, ctx.pal.timber * 1.1f,
                     ctx.timber(), 0.96f, 0.92f, Quat{}, true);
    const bool steel = is_forge(s.style);
    // The emblem is 0.008 thicker than the board on each side, so it shows on both faces.
    ctx.batch.add_child_box(pivot, {0, -0.35f, 0}, {0.032f, 0.095f, 0.085f}, steel ? kSteelEmblem : kGoldEmblem,
                            Quat{}, steel ? ctx.metal() + 0.96f : ctx.timber() + 0.96f);
}

// The plate, arm and brace are added outside the dynamic scope, because they do not swing. The
// plate spans p.h - 0.26 to p.h + 0.26 and so backs both the arm at +0.14 and the foot of the
// brace at -0.18.
void emit_signboard(const BuildingContext& ctx) {
    const SignPlace p = sign_place(ctx.spec, ctx.wings, ctx.m);
    ctx.box({p.x, p.h, p.z0 - 0.015f}, {0.045f, 0.26f, 0.018f}, ctx.pal.iron, ctx.metal() + 0.95f);
    ctx.tube({p.x, p.h + 0.14f, p.z0}, {p.x, p.h + 0.14f, p.z0 - 0.82f}, 0.018f, 0.015f, ctx.pal.iron, 5,
             ctx.metal() + 0.96f, false);
    ctx.tube({p.x, p.h - 0.18f, p.z0}, {p.x, p.h + 0.14f, p.z0 - 0.56f}, 0.014f, 0.012f, ctx.pal.iron, 4,
             ctx.metal() + 0.95f, false);
    emit_sign_swing(ctx, p);
}

}  // namespace

bool should_emit_signboard_resolved(const BuildingSpec& spec, const ResolvedBuildingWings& wings) {
    if (spec.condition == kShellDerelict || spec.signboard != 1) return false;
    if (spec.style == kStyleRuin || spec.style == kStyleRuinAlt) return false;
    if (wings.count == 0 || spec.style == kStyleMarketStall || spec.style == kStyleBellFrame) return false;
    const uint8_t c = spec.damage.build_progress;
    // 203 is the last Walls value in building_stage, so the two limits must change together. A
    // fully built bare frame is refused because emit_building draws it by a separate route.
    if (c <= 203 || (c == kFullyBuilt && spec.condition == kShellBareFrame)) return false;
    // The sign hangs on the last wing, so the wall slot to test depends on whether that is also
    // the first.
    const unsigned slot = wings.count == 1 ? kPartGroundWall0 : kPartOtherWalls02;
    return building_part_level(spec.damage.part_levels, slot) != kPartDestroyed;
}

BuildingPalette building_palette(const BuildingSpec& s) {
    const StylePalette& p = style_palette(s.style);
    // The initialiser is positional and BuildingPalette puts beam and timber before roof, whereas
    // StylePalette puts roof before beam.
    BuildingPalette out{p.stone, p.wall, p.beam, kTimberColour, p.roof, kIronColour, kDarkWindow};
    const float c = char_amount(s);
    if (c > kCharThreshold) {
        // Even a full burn leaves 18 percent of the original colour. At c = 0.5, t is 0.41 and a
        // red of 0.42 drops to about 0.28. Iron is left out of the list and keeps its colour.
        const float t = kCharStrength * c;
        for (Vec3* v : {&out.stone, &out.wall, &out.roof, &out.beam, &out.timber}) *v = *v + (kCharColour - *v) * t;
    }
    if (!is_derelict(s)) {
        // The flicker factor moves between 0.76 and 1.00, with a phase taken from the seed.
        // Derelict buildings skip it and keep the dark window colour.
        const float k = 0.88f + 0.12f * sin_f(5.2f * s.anim_time + 0.7f * static_cast<float>(s.variant_seed));
        out.glow = kLitWindow * k;
    }
    // The burn dims the windows whether they are lit or dark.
    if (c > kCharThreshold) out.glow = out.glow + (kCharredWindow - out.glow) * (kCharredWindowStrength * c);
    return out;
}

BuildingMeasures building_measures(const BuildingSpec& s) {
    BuildingMeasures m{};
    m.wall_thickness = std::clamp(s.wall_half_thickness, 0.18f, 0.45f);
    m.storey_height = std::max(s.storey_height, 3.15f);
    m.foundation_height = s.foundation_height < kLeastFoundation_m ? kLeastFoundation_m
                                                                    : std::min(0.34f * m.storey_height, s.foundation_height);
    m.door_half_width = std::max(s.door_half_width, 0.72f);
    m.door_height = s.door_height < 2.18f ? 2.18f : std::min(m.storey_height - 0.42f, s.door_height);
    return m;
}

BuildingMatCodes building_mat_codes(const BuildingSpec& s) {
    BuildingMatCodes c;
    // std::copy does not check the destination, so code must hold at least as many entries as the
    // spec's array.
    std::copy(std::begin(s.material_codes), std::end(s.material_codes), c.code.begin());
    return c;
}

}  // namespace building_detail

BuildingStage building_stage(uint8_t c) {
    if (c <= 51) return BuildingStage::Foundations;
    if (c <= 140) return BuildingStage::Frame;
    if (c <= 203) return BuildingStage::Walls;
    return BuildingStage::Finished;
}

void emit_building(MeshBatch& batch, const BuildingSpec& spec) {
    using namespace building_detail;
    // 1. Transform, palette and glow.
    const float half_yaw = 0.5f * spec.yaw;
    // Members are filled in declaration order. A wall_style of 0 means the style's default: kind
    // 10 gets 3, logs, and kinds past the table get the timber frame.
    BuildingContext ctx{spec,
                        batch,
                        Transform{spec.origin, Quat{0.0f, sin_f(half_yaw), 0.0f, cos_f(half_yaw)}},
                        building_palette(spec),
                        building_measures(spec),
                        building_mat_codes(spec),
                        ResolvedBuildingWings{},
                        building_stage(spec.damage.build_progress),
                        spec.wall_style != 0 ? spec.wall_style
                                             : (spec.style < 15 ? kDefaultWallStyle[spec.style] : kWallTimberFrame),
                        is_derelict(spec)};
    // 2. Only the swinging sign when the batch keeps dynamic pieces only.
    if (batch.filter_mode == static_cast<uint8_t>(MeshFilterMode::DynamicOnly) && batch.dynamic_scope_depth < 1) {
        // This route returns before the later resolve call, so it resolves the wings itself to
        // find the one carrying the sign.
        ctx.wings = resolve_building_wings_fixed(spec);
        if (should_emit_signboard_resolved(spec, ctx.wings)) emit_sign_swing(ctx, sign_place(spec, ctx.wings, ctx.m));
        return;
    }
    // 3-4. The bell frame and the market stall have no wings.
    if (spec.style == kStyleBellFrame) return emit_bell_frame(ctx);
    if (spec.style == kStyleMarketStall) return emit_market_stall(ctx);
    // 5. The wings; a finished bare frame.
    ctx.wings = resolve_building_wings_fixed(spec);
    // A bare frame with a lower construction byte falls through and is drawn by its stage.
    if (spec.condition == kShellBareFrame && spec.damage.build_progress == kFullyBuilt) return emit_bare_frame(ctx);
    // 7-8. Standing walls, or the construction sites.
    if (ctx.stage == BuildingStage::Walls || ctx.stage == BuildingStage::Finished) {
        // The door is chosen once across all wings and handed to each body, so they work from the
        // same choice.
        const MainDoorChoice main_door = choose_main_door(ctx.wings);
        for (int i = 0; i < ctx.wings.count; ++i) {
            emit_wing_body(ctx, i, main_door);
            if (spec.ruin_state == kRuinRoofed) emit_wing_roof(ctx, i);
        }
        emit_interior(ctx);
        // At the Walls stage the test itself refuses the sign, so no stage check is needed here.
        if (should_emit_signboard_resolved(spec, ctx.wings)) emit_signboard(ctx);
        return;
    }
    // Reached at the Foundations and Frame stages, which get no interior, roof call or sign.
    for (int j = 0; j < ctx.wings.count; ++j) emit_construction_site(ctx, j);
}

}  // namespace tw::procgen
