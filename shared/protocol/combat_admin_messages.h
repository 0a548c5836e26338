#pragma once
// Region broadcasts of what happened (CombatEvent, kind 4) and developer
// tuning commands with the region's tuning echoed back (AdminTuning, kind 5).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/records.h"
#include "shared/base/math.h"

namespace tw {

// What a combat event reports. The codec carries any byte; the meaning of each
// kind and of its detail, value and text belongs to the emitting simulation
// and to the client's event handler. 28 names nothing.
enum class CombatEventKind : uint8_t {
    MeleeSwing = 1,
    Hit = 2,                 // value: damage
    Parried = 3,
    ShieldBlocked = 4,
    WorldImpact = 5,
    GuardBroken = 6,
    Disarmed = 7,
    Severed = 8,
    Shattered = 9,
    SpokenLine = 10,
    VoidFall = 11,
    ArmorKnockedOff = 12,
    HardLanding = 13,        // value: fall height in metres
    RamImpact = 14,
    ShipSunk = 15,
    FlotsamWinched = 16,
    WaterSplash = 17,
    Harvest = 18,
    SpellDischarge = 19,
    SpellRedirected = 20,
    BoneWardRaised = 21,
    RibsMended = 22,
    LimbGrafted = 23,
    ChannelInterrupted = 24,
    EquipDone = 25,
    BladeClash = 26,
    ProjectileStrike = 27,
    SquadCallout = 29,
    TalosPlugRuptured = 30,
    HydraHeadSevered = 31,
    HydraStumpCauterized = 32,
    GateBreached = 33,
    WarStandardCaptured = 34,
    PlunderCrateLooted = 35,
    SkyBeaconRaised = 36,
    FireIgnited = 37,
    FireDoused = 38,
    ArsonReported = 39,
    TimberRepaired = 40,
    CrowsStartled = 41,
    WildlifeDisturbed = 42,
    WarningBell = 43,
    BunkerSealed = 44,
    OutlawBranded = 45,
    BountyClaimed = 46,
    LighthouseArtillery = 47,
    TrapSprung = 48,
    TrapRearmed = 49,
    RopeCut = 50,
    BrazierCrushed = 51,
    SlickSpawned = 52,
    Slipping = 53,
    StrutShattered = 54,
    BossClimbGrab = 55,
    BossClimbFlung = 56,
    RopeSwingGrab = 57,
    RopeSwingRelease = 58,
    RattleEmote = 59,
    CrewUpdate = 60,
    Knockback = 61,
    ShantyPlayed = 62,
    MoverCueA = 63,
    NecroMiracle = 64,
    ThrallRaised = 65,
    ConduitBackfire = 66,
    RingLawToggled = 67,
    HearthInterrupted = 68,
    ExitChestPopped = 69,
    SpoilsAutoBanked = 70,
    WeaponCue = 71,
    ArrowLoosed = 72,
    RibGraze = 73,
    LimbPinned = 74,
    ArrowYanked = 75,
    FireArrowLit = 76,
    SonicCrack = 77,
    BoneDust = 78,
    Sparks = 79,
    ProjectileImpact = 80,
    SpearImpale = 81,        // value: pierce damage
    SourSpotShove = 82,
    BeardHookYank = 83,
    GripToggled = 84,
    MordhauCrush = 85,
    FlailWrap = 86,
    JointGapBypass = 87,
    BoneClubSnatched = 88,
    BoneClubShattered = 89,
    GrappleCueA = 90,
    GrappleCueB = 91,
    GrappleCueC = 92,
    BlazingSkullIgnited = 93,
    BlazingSkullQuenched = 94,
    KrakenSevered = 95,
    SeaMonsterCue = 96,
    KrakenRescue = 97,
    KrakenRetreats = 98,
    LeviathanSwallow = 99,
    WhaleBellyHazard = 100,
    FireBurst = 101,
    MoverCueB = 102,
    MoverCueC = 103,
    MoverCueD = 104,
    MountWhistle = 105,
    MountToggle = 106,
    Downed = 107,
    Reassembled = 108,
    FamiliarGreeted = 109,
    LanceImpact = 110,
    ClassShiftStarted = 111,
    ClassShiftDone = 112,
    GongRung = 113,
    BasecampLit = 114,
    TextNotice = 115,
    WebSnare = 116,
    SluiceWinch = 117,
    ShipCannon = 118,
    ShipNotice = 119,
    ColosseumStandard = 120,
};

constexpr size_t kCombatEventTextMax = 48;
constexpr size_t kCombatEventBodyBytes = 38;  // without the text and its length byte

// One thing that happened in a region, as its players are told.
struct CombatEventMsg {
    uint32_t tick = 0;          // region tick of the event
    CombatEventKind kind{};     // any byte travels; 0 names no kind
    uint64_t actor_id = 0;      // entity that caused it, 0 when none
    uint64_t target_id = 0;     // entity it happened to, 0 when none
    Vec3 pos{};                 // world metres
    uint8_t detail = 0;         // kind-specific: attack kind, resource kind, bone, variant
    float value = 0.0f;         // kind-specific amount: damage, fall height, amount, strength
    std::string text;           // kind-specific text, at most 48 bytes on the wire
};

// Developer and QA commands. The decoder reduces the byte modulo the count.
enum class AdminCommand : uint8_t {
    ApplyTuning = 0,           // tuning, body profile and bots flag to the region
    SpawnBot = 1,
    ClearBots = 2,
    ToggleBotsAggressive = 3,
    ResetArena = 4,            // respawn everyone
    Teleport = 5,              // carries teleport_pos and teleport_yaw
    SelectStratum = 6,         // param: stratum (the hub takes 3, 6, 9, else 1)
    ToggleBloodSeal = 7,
    ToggleRingLaw = 8,
    QaMartialScene = 9,        // param: scene variant
    QaWave3Scene = 10,         // param: scene variant
    QaWave6Scene = 11,         // param: scene variant (sandbox: 1 open ocean, 2 whale belly)
    QaMenagerieScene = 12,     // param: 1 or 2
    QaM126Scene = 13,          // param: scene variant
    GrantStarterPet = 14,      // param: 1 selects the second species; taken as sent
};

constexpr uint8_t kAdminCommandCount = 15;

// A developer command with the sender's full tuning; from the server, the
// region's resulting tuning with command 0.
struct AdminTuningMsg {
    uint8_t command = 0;          // AdminCommand; read modulo 15
    ReraTuning tuning{};
    AnatomyProfile anatomy{};
    bool bots_aggressive = true;  // sandbox bots attack
    Vec3 teleport_pos{};          // command 5 only, world metres
    float teleport_yaw = 0.0f;    // command 5 only, radians
    uint8_t param = 1;            // commands 6 and 9 to 14 only
};

constexpr size_t kAdminBaseBytes = kMsgHeaderSize + 1 + kTuningWireBytes + kAnatomyWireBytes + 1;  // 76
constexpr size_t kAdminTeleportBytes = kAdminBaseBytes + 16;                                     // 92
constexpr size_t kAdminParamBytes = kAdminBaseBytes + 1;                                         // 77

std::vector<uint8_t> serialize_event(const CombatEventMsg& m);
bool deserialize_event(const uint8_t* data, size_t len, CombatEventMsg& out);

// The tail follows the command as the receiver will read it (the stored byte
// modulo 15), so every encoded message decodes; the byte itself goes as stored.
std::vector<uint8_t> serialize_admin(const AdminTuningMsg& m);
bool deserialize_admin(const uint8_t* data, size_t len, AdminTuningMsg& out);

}  // namespace tw
