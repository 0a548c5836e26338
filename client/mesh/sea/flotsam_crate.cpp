// Flotsam (see flotsam_crate.h).
#include "client/mesh/sea/flotsam_crate.h"

#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "shared/world/ocean_waves.h"

namespace tw {

namespace {

// Draws floating pieces from snapshot records: a piece is set on the sampled wave surface, turned
// and leaned there, and built from a body chosen by its kind plus a small glowing box.
// add_snapshot_flotsam walks the list, and add_flotsam_crate samples the wave, builds one
// transform from it and hangs both body and lamp on that transform, so they move as one. No state
// is kept between calls; the motion follows from time, wind and the record.
constexpr float kFlotsamSpin_radps = 0.2f;
constexpr float kFlotsamIdTurn_rad = 1.1f;
constexpr float kFlotsamLean = 0.12f;

struct FlotsamLamp {
    Vec3 at, half, colour;
};

FlotsamLamp flotsam_lamp(uint8_t kind) {
    switch (kind) {
        case kFlotsamKindWaxLump: return {{0.0f, 0.48f, 0.0f}, {0.11f, 0.11f, 0.11f}, {1.0f, 0.88f, 0.42f}};
        case kFlotsamKindCask: return {{0.0f, 0.46f, 0.0f}, {0.1f, 0.09f, 0.1f}, {0.42f, 0.92f, 0.88f}};
        case kFlotsamKindKrakenCrate:
        case kFlotsamKindKrakenHoard: return {{0.0f, 0.48f, 0.0f}, {0.12f, 0.12f, 0.12f}, {0.96f, 0.56f, 0.2f}};
        default: return {{0.0f, 0.44f, 0.0f}, {0.1f, 0.1f, 0.1f}, {0.95f, 0.78f, 0.26f}};
    }
}

}  // namespace

void add_flotsam_crate(MeshBatch& b, const FlotsamCrateNet& crate, float time, const Vec3& wind, float wind_strength) {
    const OceanWaveSample w = sample_ocean_wave(crate.pos.x, crate.pos.z, time, wind, wind_strength);
    // The turn depends on time and id alone: a full turn takes 2 pi / 0.2, about 31 seconds, and
    // pieces with neighbouring ids stand 1.1 rad apart, so a cluster does not face one way.
    const float turn = kFlotsamSpin_radps * time + kFlotsamIdTurn_rad * static_cast<float>(crate.id);
    // The record's y is not read; the height comes from the wave.
    const Transform C{{crate.pos.x, w.height, crate.pos.z},
                      yaw_turn(turn) * pitch_turn(kFlotsamLean * w.normal.z) * roll_turn(-kFlotsamLean * w.normal.x)};
    const ScopedObjectFrame frame(b, C);
    const uint8_t kind = flotsam_kind(crate);
    const auto at = [&](const Vec3& p) { return C * Transform{p, Quat{}}; };
    switch (kind) {
        case kFlotsamKindWaxLump:
            b.add_local_ellipsoid(C, {0.0f, 0.16f, 0.0f}, {0.42f, 0.28f, 0.36f}, {0.88f, 0.82f, 0.64f}, 5, 8, 30.96f);
            break;
        case kFlotsamKindCask:
            b.add_local_tube(at({0.0f, 0.14f, 0.0f}), {0.0f, -0.28f, 0.0f}, {0.0f, 0.28f, 0.0f}, 0.34f, 0.34f,
                             {0.06f, 0.06f, 0.09f}, 10, 10.95f, 0.0f, true);
            // The radius is 0.02 larger than the cask's, so the band shows outside the wall.
            b.add_local_tube(at({0.0f, 0.26f, 0.0f}), {0.0f, -0.03f, 0.0f}, {0.0f, 0.03f, 0.0f}, 0.36f, 0.36f,
                             {0.26f, 0.28f, 0.32f}, 10, 2.95f, 0.0f, true);
            break;
        case kFlotsamKindKrakenCrate:
        case kFlotsamKindKrakenHoard:
            procgen::emit_harbor_crate(b, at({0.0f, 0.08f, 0.0f}), {0.44f, 0.32f, 0.44f}, {0.28f, 0.16f, 0.3f},
                                       procgen::BuildingMatCodes{}, true);
            break;
        default:
            procgen::emit_harbor_crate(b, at({0.0f, 0.06f, 0.0f}), {0.38f, 0.3f, 0.38f}, {0.5f, 0.35f, 0.19f},
                                       procgen::BuildingMatCodes{}, true);
            break;
    }
    const FlotsamLamp lamp = flotsam_lamp(kind);
    // The box overlaps the body: on the cask it spans 0.37 to 0.55 while the tube ends at 0.42.
    b.add_box(at(lamp.at), lamp.half, lamp.colour, true, kGlowMaterial);
}

void add_snapshot_flotsam(MeshBatch& b, const std::vector<FlotsamCrateNet>& crates, float time, const Vec3& wind,
                          float wind_strength) {
    for (const FlotsamCrateNet& c : crates) {
        MeshBatch::ScopedShadowRange range(b, false, false);
        add_flotsam_crate(b, c, time, wind, wind_strength);
    }
}

}  // namespace tw
