#pragma once
// A region's quest set pieces as the quest island and quest instance set-up
// leave them: the expedition basecamp, the barrow portcullis contraption
// (ropes, tar slick, boulder trap, ground mark) and the hub's quest NPC talk
// spots; the kinds and ids of the quest interaction records.
#include <cstdint>
#include <string>

#include "server/physics/physics.h"
#include "shared/base/math.h"

namespace tw {

// The region's quest cocoon (at most one).
struct QuestCocoonState {
    uint8_t present = 0;
    uint8_t cut = 0;
    Vec3 position{};
    std::string captive_name;       // may be empty
    std::string freeing_message;
};

struct QuestSiteState {
    uint8_t basecamp = 0;            // 1: the region has an expedition basecamp
    uint8_t basecamp_lit = 0;        // once lit it stays lit
    Vec3 basecamp_point{};
    uint8_t contraption = 0;         // 1: the portcullis contraption runs
    uint8_t unsealed = 0;            // 1 once the portcullis is open (set-up: !contraption)
    Vec3 ground_mark{};
    Vec3 slick_point{};
    Vec3 trap_point{};
    Vec3 portcullis_point{};
    uint16_t slick_rope_id = 0;
    uint16_t trap_rope_id = 0;
    uint16_t trap_id = 0;
    uint16_t slick_id = 0;
    phys::BodyId portcullis_body{};
};

// Quest interaction record kinds and the ids they carry.
inline constexpr uint8_t kQuestTalk = 1;
inline constexpr uint8_t kQuestBasecamp = 3;
inline constexpr uint8_t kQuestUnsealed = 4;
inline constexpr uint8_t kQuestCocoonCut = 5;
inline constexpr uint8_t kQuestSkeletonShattered = 6;
inline constexpr uint32_t kQuestBasecampId = 1004;
inline constexpr uint32_t kQuestUnsealedId = 1005;
inline constexpr uint32_t kQuestCocoonCutId = 1006;
inline constexpr uint32_t kQuestSkeletonShatteredId = 1012;

// The graveyard hub's quest NPC talk spots, tested in this order.
struct QuestTalkSpot {
    const char* npc_name;
    Vec3 pos;
    uint32_t event_id;
};
inline constexpr Vec3 kQuestNpcMorrowPos{-56.2f, 34.0f, -23.2f};
inline constexpr Vec3 kQuestNpcBriggsPos{2.8f, 0.8f, 66.5f};
inline constexpr Vec3 kQuestNpcVancePos{0.4f, 0.8f, 58.8f};
inline constexpr Vec3 kPirateRefugeBarkeepPos{-54.0f, 0.85f, 52.4f};
inline constexpr Vec3 kQuestNpcFerrymanPos{-63.5f, 34.0f, -24.5f};
inline constexpr QuestTalkSpot kQuestTalkSpots[5] = {
    {"Cartographer Morrow", kQuestNpcMorrowPos, 1001},
    {"Dockmaster Briggs", kQuestNpcBriggsPos, 1002},
    {"Harbor Master Vance", kQuestNpcVancePos, 1009},
    {"Rizezir Bones", kPirateRefugeBarkeepPos, 1010},
    {"Risen Ferryman", kQuestNpcFerrymanPos, 1011},
};

// ---- reaches (metres) ----
inline constexpr float kTalkSpotReach_m = 3.6f;
inline constexpr float kTalkNpcReach_m = 5.1f;
inline constexpr float kBasecampReach_m = 3.4f;
inline constexpr float kCocoonReach_m = 3.0f;
inline constexpr float kWebBurnReach_m = 2.4f;
inline constexpr float kSlickFireReach_m = 3.2f;
inline constexpr float kTrapFireReach_m = 3.0f;
inline constexpr float kSlickSkullReach_m = 2.8f;
inline constexpr float kBoulderMarkReach_m = 2.25f;
inline constexpr float kBoulderRideHeight_m = 0.92f;
inline constexpr float kNodeFourThresholdMax = 450.0f;

// ---- the first-rise onboarding ----
inline constexpr uint8_t kRiseNone = 0;
inline constexpr uint8_t kRiseGuided = 1;
inline constexpr uint8_t kRiseStruck = 2;
inline constexpr uint8_t kRiseSecondLesson = 3;
inline constexpr uint8_t kRiseKicked = 4;
inline constexpr uint8_t kRiseFinished = 5;
inline constexpr const char* kFerrymanName = "Risen Ferryman";
inline constexpr float kGuideLeash_m = 9.5f;
inline constexpr float kFerrymanAttend_m = 16.0f;
inline constexpr float kFerrymanMaxAge_s = 65.0f;
inline constexpr float kFerrymanCrumble_s = 0.65f;
inline constexpr float kFerrymanShatterForce = 2.8f;
inline constexpr const char* kFerrymanFarewell = "Fair wind, warrior - the Ring awaits!";

}  // namespace tw
