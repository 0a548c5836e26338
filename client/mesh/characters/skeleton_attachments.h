// What a warrior carries or shows besides its bones, armour and held items,
// appended by the body routine in two groups: the first after the vanity
// cosmetics (the burning skull, the hip lantern, the pets perched on its
// bones or circling its fallen body, the wormhole sack), the second after the
// off-hand item (the boss marks, the plunder crate, the war standard, the
// cannon shot, the boss core, the shanty instrument and the grapple with its
// coil). Everything lands before the body's budget check, so a warrior that
// does not fit is rolled back with its attachments.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/skeleton_body.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/pet_perch_slot.h"

namespace tw {

// Combat phase in which the warrior climbs into the wormhole sack.
constexpr CombatPhase kSackPhase = static_cast<CombatPhase>(17);
// The sack grows over this many seconds of the phase.
constexpr float kSackHearthChannelS = 4.5f;
// Carried cannon shot kinds.
constexpr uint8_t kShotNone = 0, kShotIronCannonball = 1, kShotChainShot = 2, kShotPitchFirePot = 3;
// Grapple-whirl byte: 0 stowed, 1 out and hanging, 2-255 whirling.
constexpr uint8_t kGrappleStowed = 0, kGrappleHanging = 1;

// Shanty instruments.
constexpr uint8_t kInstrumentNone = 0, kInstrumentRibcageXylophone = 1, kInstrumentSkullWarDrum = 2,
                  kInstrumentHurdyGurdy = 3, kInstrumentBoneFlute = 4;
// Companion revive state: a companion gathers the downed warrior's bones.
constexpr uint8_t kReviveByCompanionGathering = cf::kReviveCompanion;
// Creature kinds with boss marks.
constexpr uint8_t kTalosKind = 5, kBoneHydraKind = 6, kLichEmperorKind = 7;
constexpr int kHydraNeckCount = 7;

// The facts the attachments read that are not plain members of the record
// under one name: gathered by carried_attachment_view from the record.
struct CarriedAttachmentView {
    float second_angle = 0.0f;         // radians, the stride phase; shifts the perched pets' clock
    uint8_t revive_progress = 0;       // 0-255 of the reassembly
    uint8_t companion_revive = 0;      // kReviveByCompanionGathering brings the circling pet
    Vec3 downed_anchor{};              // the circling pet's centre, world metres
    uint8_t hydra_heads = kHydraNeckCount;  // living heads 0-7
    uint8_t hydra_burned_mask = 0;     // bit per neck burned shut
    bool carried_crate = false;
    bool war_standard = false;
    uint8_t instrument = kInstrumentNone;
    PackedPerchSlot perches[kPetPerchSocketCount]{};
};

// The view as the record carries it: the perches, the hydra's heads and
// burned necks, the crates, the instrument, the war standard, and the running
// revive's kind and share, and the stride phase as the perch clock's second
// angle. The downed anchor is derived (downed_anchor_of).
CarriedAttachmentView carried_attachment_view(const CombatantState& state);

// Heights over a downed body's floor at which its bones gather: a whole body
// (a Human) always, a scattered skeleton when its pile is out of reach.
constexpr float kDownedWholeBodyAnchor_m = 0.55f;
constexpr float kDownedFallbackAnchor_m = 0.35f;
// Where a downed warrior's bones gather, in the frame of its position. The
// body lies on its floor, so the anchor stands the lineage's height over it.
Vec3 downed_anchor_of(const CombatantState& state);

// The body routine's decisions group A reads.
struct AttachmentCall {
    bool blazing_skull = false;  // the skull burns (not the fire-carrying lineage)
    bool hip_lantern = false;    // the fire-carrying lineage's lantern
    bool reduced = false;        // the body is drawn at the coarser detail
};

template <class Batch>
void emit_attachments_before_weapon(Batch& batch, const SkeletonBodyInputs& in, const AttachmentCall& call,
                                    const CarriedAttachmentView& view);
template <class Batch>
void emit_attachments_after_offhand(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view);

// The pets of group A: perched on the sockets' bones, or one circling the
// downed warrior while it gathers the bones (skeleton_companions.cpp).
template <class Batch>
void emit_circling_pet(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view);
template <class Batch>
void emit_perched_pets(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view, bool reduced);

}  // namespace tw
