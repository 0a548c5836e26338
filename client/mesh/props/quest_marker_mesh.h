// The marks floating over quest NPCs: an exclamation mark (a quest to take)
// and a question mark (a quest to hand in). Both are solid, lit triangles in
// the mark's frame, local y up, the mark in the local x-y plane facing +z.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

// Every length is multiplied by scale; the material value is the fourth
// colour component of every vertex. Nothing is appended for a scale of
// 0.0001 or less, or when the batch's filter rejects the current pass.
void build_quest_exclamation_mesh(MeshBatch& batch, const Transform& frame, const Vec3& colour, float scale,
                                  float material);
void build_quest_question_mesh(MeshBatch& batch, const Transform& frame, const Vec3& colour, float scale,
                               float material);

// The quest-giver codes of a combatant's mark (bits 2-4 of its HUD byte):
// 1 a quest on offer, 2 someone to talk to, 3 a quest to hand in, 4 a
// repeatable offer; anything else draws no mark.
constexpr uint8_t kMarkCodeOffer = 1, kMarkCodeTalk = 2, kMarkCodeTurnIn = 3, kMarkCodeRepeat = 4;
uint8_t combatant_quest_mark(const CombatantState& c);

// The spinning mark's height above a combatant of this body scale (read as
// 1 at 0.1 or less) at `time`: a bob of 6.5 cm over 1.547 m for a small
// body, else 2.38 m times the scale (at most 2.5).
float quest_mark_height(float body_scale, uint64_t id, float time);

// A spinning "!" or "?" over every combatant of the snapshot that offers,
// tracks or completes a quest, in snapshot order; never over the local
// player or a shattered combatant.
void emit_quest_markers_3d(MeshBatch& batch, const WorldSnapshotMsg& snap, uint64_t local_player_id, float time);

}  // namespace tw
