// The pocket crypt scene (see pocket_scene.h).
#include "client/world/pocket_scene.h"

#include <cmath>

namespace tw {
namespace {

constexpr float kLightLow = -100000.0f, kLightHigh = 100000.0f;
constexpr float kEyeSwayRate = 0.28f;
constexpr float kEyeSway_m = 0.16f;
constexpr float kEyeYawReach_m = 0.85f;
constexpr Vec3 kEyeRest{0.0f, 2.38f, 4.82f};
constexpr Vec3 kTarget{0.0f, 1.02f, -0.82f};
constexpr Vec3 kStage{0.0f, 0.25f, 0.35f};

}  // namespace

const DynamicLight kPocketCryptLights[2] = {
    point_light({-1.56f, 0.55f, 1.36f}, 8.5f, {1.0f, 0.58f, 0.22f}, 2.8f, 0.35f, 1.47f, 0.08f, 1.2f, kLightLow,
                kLightHigh),
    point_light({1.0f, 1.85f, -0.3f}, 9.5f, {0.42f, 0.96f, 0.72f}, 2.1f, 0.3f, 2.94f, 0.04f, 1.1f, kLightLow,
                kLightHigh),
};

int64_t pocket_schedule_unix_ms(double clock_s) {
    // A non-finite clock counts as 0, which gives the epoch itself. The cast below drops
    // fractions: 1.2345 s adds 1234 ms.
    const double ms = std::isfinite(clock_s) ? clock_s * 1000.0 : 0.0;
    return static_cast<int64_t>(ms) + kPocketScheduleEpoch_ms;
}

void add_pocket_crypt_scene(PocketSceneState& st, const PocketSceneInputs& in, double clock_s, MeshBatch& batch,
                            LightManager& lights) {
    // Empty lists that take the place of null inputs, so the code below needs no further null
    // checks for toys and swings.
    static const std::vector<PlacedPocketToy> kNoToys;
    static const std::vector<PocketToyJiggleState> kNoJiggles;
    const std::vector<PlacedPocketToy>& toys = in.toys != nullptr ? *in.toys : kNoToys;
    const std::vector<PocketToyJiggleState>& jiggles = in.jiggles != nullptr ? *in.jiggles : kNoJiggles;
    // Hashed before the companions, because the hash enters each one's seed: moving a toy by a
    // hundredth reshuffles their choices.
    st.layout_hash = compute_pocket_layout_hash(toys);
    st.pets.clear();
    st.grate_open = false;
    const int64_t unix_ms = pocket_schedule_unix_ms(clock_s);
    const float time_s = static_cast<float>(clock_s);
    if (in.pets != nullptr) {
        for (const PocketPetRef& p : *in.pets) {
            // Only the species that leave for the cellar walk back in.
            const float walk = p.species >= 3 && p.species <= 5 ? in.grate_reunion_progress : -1.0f;
            const PocketPetScheduleSample planned =
                evaluate_pocket_pet_schedule(p.id, p.species, p.fed, st.layout_hash, unix_ms, toys, walk);
            // The pounce is laid over the finished plan. Companions that are away or walking in
            // come back unchanged, so their grate flag survives.
            const PocketPetScheduleSample s = apply_pocket_jiggle_pounce_override(planned, p.id, toys, jiggles, time_s);
            st.grate_open = st.grate_open || s.opens_grate;
            st.pets.push_back({p.id, p.species, p.cosmetic, s});
        }
    }
    // Drawn after the loop, since one companion is enough to open the grate and the list must be
    // complete.
    add_pocket_crypt_scrying_scene(batch, toys, jiggles, st.pets, st.grate_open, time_s);
    st.lights_added = 0;
    // Only lights the manager accepts are counted; a negative result means it took none.
    for (const DynamicLight& l : kPocketCryptLights)
        if (lights.add_light(l) >= 0) ++st.lights_added;
}

CameraPose pocket_camera_pose(double clock_s, float view_yaw) {
    const float c = static_cast<float>(clock_s);
    const float yaw = std::isfinite(view_yaw) ? view_yaw : 0.0f;
    CameraPose p;
    // The yaw shifts the eye sideways while the target stays fixed. At a yaw of 0.65 the shift is
    // about 0.51 m, plus up to 0.16 m of sway with a period of some 22 s.
    p.eye = {kEyeSway_m * std::sin(kEyeSwayRate * c) + kEyeYawReach_m * std::sin(yaw), kEyeRest.y, kEyeRest.z};
    p.target = kTarget;
    p.focus = kStage;
    p.focus_valid = true;
    return p;
}

}  // namespace tw
