// The quest marks floating over the snapshot's combatants (see
// quest_marker_mesh.h): every client draws the same marks from the same
// snapshot, time and ids.
#include "client/mesh/props/quest_marker_mesh.h"

#include "shared/base/float_math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace quest_marks_detail {

constexpr uint8_t kMarkShift = 2, kMarkMask = 0x07;
constexpr float kMinReadScale = 0.1f, kSmallBody = 0.65f, kMaxScale = 2.5f;
constexpr float kSmallBodyHeight_m = 1.547f, kHeightPerScale_m = 2.38f;
constexpr float kBob_m = 0.065f, kBobRate = 2.5f, kBobPerId = 0.7f;
constexpr float kSpinRate = 1.15f, kSpinPerId = 0.4f;
constexpr float kMarkScale = 0.85f, kTalkMarkScale = 0.78f, kMarkMaterial = 2.98f;

struct MarkStyle {
    bool question;
    float scale;
    Vec3 colour;
};
// Indexed by the code 1-4.
constexpr MarkStyle kMarkStyles[5] = {
    {false, 0.0f, {}},
    {false, kMarkScale, {1.0f, 0.82f, 0.16f}},
    {true, kTalkMarkScale, {0.76f, 0.80f, 0.86f}},
    {true, kMarkScale, {1.0f, 0.84f, 0.18f}},
    {false, kMarkScale, {0.35f, 0.78f, 1.0f}},
};

}  // namespace quest_marks_detail

// Shifting first and masking after leaves a value from 0 to 7: a HUD byte of 0x0C gives 3, a quest
// to hand in. Since 5 to 7 can come out too, check the range before using it as an index.
uint8_t combatant_quest_mark(const CombatantState& c) {
    using namespace quest_marks_detail;
    return static_cast<uint8_t>((cf::hud_bits(c) >> kMarkShift) & kMarkMask);
}

float quest_mark_height(float body_scale, uint64_t id, float time) {
    using namespace quest_marks_detail;
    // The comparison also sends a NaN scale to 1.
    const float s = body_scale > kMinReadScale ? body_scale : 1.0f;
    // The two branches meet without a step, as 2.38 * 0.65 = 1.547. A scale of 1 rests at 2.38 m,
    // and a scale of 3 is held to 2.5 and rests at 5.95 m.
    const float rest = s < kSmallBody ? kSmallBodyHeight_m : kHeightPerScale_m * std::min(s, kMaxScale);
    return kBob_m * sin_f(kBobRate * time + kBobPerId * static_cast<float>(id)) + rest;
}

void emit_quest_markers_3d(MeshBatch& batch, const WorldSnapshotMsg& snap, uint64_t local_player_id, float time) {
    using namespace quest_marks_detail;
    for (const CombatantState& c : snap.combatants) {
        if (c.entity_id == local_player_id || c.phase == CombatPhase::Shattered) continue;
        const uint8_t k = combatant_quest_mark(c);
        // Keeps the lookup in kMarkStyles within its five entries; entry 0 is a filler that is not
        // reached.
        if (k < kMarkCodeOffer || k > kMarkCodeRepeat) continue;
        const float h = quest_mark_height(pose_fields::body_scale(c), c.entity_id, time);
        const float id = static_cast<float>(c.entity_id);
        // The lift is along world y and the turn about the same axis, so the mark stays upright.
        // The id shifts the angle by 0.4 rad, so neighbouring ids face different ways.
        const Transform frame{c.pos + Vec3{0.0f, h, 0.0f},
                              Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, kSpinRate * time + kSpinPerId * id)};
        const MarkStyle& m = kMarkStyles[k];
        if (m.question) build_quest_question_mesh(batch, frame, m.colour, m.scale, kMarkMaterial);
        else build_quest_exclamation_mesh(batch, frame, m.colour, m.scale, kMarkMaterial);
    }
}

}  // namespace tw
