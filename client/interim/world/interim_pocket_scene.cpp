// The interim pocket crypt scene (see interim_pocket_scene.h).
#include "client/interim/world/interim_pocket_scene.h"

#include "client/interim/world/interim_world_builders.h"
#include "shared/base/hashing.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Places a crypt's companions and draws its room as boxes. A companion's sample comes from a hash
// of its id, its species, the toy layout and the current time slot; the override may then move
// that sample onto a swinging toy, and the scene draws the samples it is handed. The functions
// keep no state between calls, so equal inputs give equal results. Toys and wobbles are matched by
// index, so both lists must keep the same order. This table is indexed by toy kind, in metres.
constexpr float kWobbleLengths_m[kPocketToyKinds] = {0.65f, 0.9f, 1.72f, 0.45f, 0.4f, 0.75f, 1.15f, 1.3f};
constexpr float kNoToyLength_m = 1.45f;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
constexpr float kHundredths = 100.0f;

// The companions' resting ring and how close they sit to a toy they attend.
constexpr float kRestRing_m = 2.9f;
constexpr float kAttendOffset_m = 0.55f;
constexpr float kSwayRate = 1.7f;
constexpr float kPocketSway_m = 0.05f;
constexpr uint64_t kRestEveryNth = 3;  // one slot in three a fed companion rests

// One xor and one multiply for a whole 32-bit word, not for each byte, so two hashes agree only if
// both feed the same words in the same order.
void fnv_word(uint64_t& h, uint32_t w) {
    h ^= w;
    h *= kFnvPrime;
}

// Rounding hides differences below a hundredth: 1.234 gives 123. A non-finite value counts as 0,
// and the clamp keeps the signed cast within its range. Negative values wrap, so -0.5 gives -50,
// stored as 4294967246.
uint32_t hundredths(float v) {
    const float r = std::isfinite(v) ? std::round(v * kHundredths) : 0.0f;
    return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(r, -2.0e9f, 2.0e9f)));
}

uint64_t mix64(uint64_t x) { return detail::splitmix64_mix(x); }

// Sizes of the toy kinds' stand-in boxes (half extents) and their colours.
constexpr Vec3 kToyHalf[kPocketToyKinds] = {
    {0.35f, 0.12f, 0.18f}, {0.22f, 0.08f, 0.22f}, {0.16f, 0.16f, 0.16f}, {0.2f, 0.2f, 0.2f},
    {0.18f, 0.14f, 0.18f}, {0.25f, 0.1f, 0.12f},  {0.3f, 0.25f, 0.3f},   {0.55f, 0.08f, 0.3f}};
constexpr Vec3 kToyColour[kPocketToyKinds] = {
    {0.45f, 0.36f, 0.26f}, {0.52f, 0.5f, 0.46f}, {0.86f, 0.82f, 0.7f}, {0.55f, 0.22f, 0.18f},
    {0.3f, 0.42f, 0.28f},  {0.6f, 0.52f, 0.2f},  {0.36f, 0.3f, 0.42f}, {0.62f, 0.5f, 0.32f}};
// The scene picks from these by species modulo 6, so the array size and that modulus must change
// together.
constexpr Vec3 kPetColour[6] = {{0.12f, 0.11f, 0.12f}, {0.55f, 0.5f, 0.46f}, {0.4f, 0.33f, 0.26f},
                                {0.82f, 0.78f, 0.66f}, {0.7f, 0.2f, 0.16f},  {0.08f, 0.08f, 0.1f}};
constexpr Vec3 kPetHalf{0.16f, 0.1f, 0.24f};
constexpr Vec3 kCord{0.2f, 0.18f, 0.16f};
constexpr float kPounceLift_m = 0.25f;
constexpr Vec3 kBasin{0.28f, 0.3f, 0.36f};
constexpr Vec3 kBasinWater{0.18f, 0.62f, 0.52f};

}  // namespace

float pocket_toy_wobble_length(int kind) {
    return kind >= 0 && kind < kPocketToyKinds ? kWobbleLengths_m[kind] : kNoToyLength_m;
}

uint64_t compute_pocket_layout_hash(std::span<const PlacedPocketToy> toys) {
    uint64_t h = kFnvOffset;
    // Hashing the count first gives an empty layout a hash of its own. The toys follow in list
    // order, so reordering them changes the result.
    fnv_word(h, static_cast<uint32_t>(toys.size()));
    for (const PlacedPocketToy& t : toys) {
        fnv_word(h, static_cast<uint32_t>(t.id));
        fnv_word(h, static_cast<uint32_t>(t.id >> 32));
        // The kind fills the low byte and the slot the next: kind 2 in slot 3 gives 770.
        fnv_word(h, static_cast<uint32_t>(t.kind) | static_cast<uint32_t>(t.slot) << 8);
        for (float v : {t.pos.x, t.pos.y, t.pos.z, t.yaw}) fnv_word(h, hundredths(v));
    }
    return h;
}

PocketPetScheduleSample evaluate_pocket_pet_schedule(uint64_t pet, uint8_t species, bool fed, uint64_t layout_hash,
                                                     int64_t unix_ms, std::span<const PlacedPocketToy> toys,
                                                     float phase) {
    // Rounds down for times before 1970 as well: -1 ms falls in slot -1 and -300001 ms in slot -2,
    // where plain division would put -1 ms in slot 0.
    const int64_t slot = unix_ms >= 0 ? unix_ms / kPocketScheduleSlot_ms : -1 - (-1 - unix_ms) / kPocketScheduleSlot_ms;
    const uint64_t h = mix64(pet ^ mix64(static_cast<uint64_t>(slot) ^ mix64(layout_hash + species)));
    PocketPetScheduleSample s;
    // The id shifts the phase by 0 to 6 radians, so companions need not sway in step. The sway
    // moves x alone, by at most 5 cm.
    const float sway = std::isfinite(phase) ? kPocketSway_m * std::sin(kSwayRate * phase + static_cast<float>(pet % 7)) : 0.0f;
    // The empty test must come before the modulo by the toy count below. The rest choice, the toy
    // and the angle read the hash from bits 0, 8 and 24 up.
    if (fed && !toys.empty() && h % kRestEveryNth != 0) {
        const PlacedPocketToy& t = toys[static_cast<size_t>((h >> 8) % toys.size())];
        const float a = static_cast<float>((h >> 24) % 628) / 100.0f;
        s.pos = {t.pos.x + kAttendOffset_m * std::sin(a) + sway, 0.0f, t.pos.z + kAttendOffset_m * std::cos(a)};
        s.yaw = a;  // facing the toy
        s.pose = PocketPetPose::Attending;
        s.toy_id = t.id;
        return s;
    }
    // The resting angle comes from the id alone, in degrees, so a companion returns to the same
    // spot in every slot it rests: id 90 sits near x = 2.9, z = 0.
    const float a = static_cast<float>(pet % 360) * 0.0174533f;
    s.pos = {kRestRing_m * std::sin(a) + sway, 0.0f, kRestRing_m * std::cos(a)};
    s.yaw = a;
    return s;
}

PocketPetScheduleSample apply_pocket_jiggle_pounce_override(const PocketPetScheduleSample& sample, uint64_t /*pet*/,
                                                            std::span<const PlacedPocketToy> toys,
                                                            std::span<const PocketToyWobble> jiggles) {
    // Starting at the pounce angle makes it both threshold and running best. With swings of 0.3
    // and 0.5 in reach it goes 0.12, 0.3, 0.5 and the second toy wins; on a tie the earlier toy
    // stays.
    float best = kPocketPounceAngle;
    const PlacedPocketToy* target = nullptr;
    const size_t n = std::min(toys.size(), jiggles.size());
    for (size_t i = 0; i < n; ++i) {
        const float swing = std::fabs(jiggles[i].angle);
        const float dx = toys[i].pos.x - sample.pos.x, dz = toys[i].pos.z - sample.pos.z;
        // The negated comparisons also skip a toy whose angle or position is NaN. Reach is
        // measured on the floor plane from the scheduled spot, height ignored.
        if (!(swing > best) || !(dx * dx + dz * dz <= kPocketPounceReach_m * kPocketPounceReach_m)) continue;
        best = swing;
        target = &toys[i];
    }
    if (target == nullptr) return sample;
    PocketPetScheduleSample s = sample;
    s.pos = {target->pos.x, 0.0f, target->pos.z};
    s.pose = PocketPetPose::Pouncing;
    s.toy_id = target->id;
    s.pounce = true;
    return s;
}

void interim_add_pocket_crypt_scrying_scene(MeshBatch& b, const std::vector<PlacedPocketToy>& toys,
                                               const std::vector<PocketToyWobble>& jiggles,
                                               const std::vector<PocketPetDrawn>& pets, bool any_pounce, float time) {
    const Quat still{};
    // The scrying basin at the room's heart; its water brightens while a
    // companion pounces.
    interim_box(b, {0.0f, 0.35f, -0.2f}, {0.5f, 0.35f, 0.5f}, still, kBasin);
    // Without a pounce the glow drifts between 0.65 and 0.85.
    const float glow = any_pounce ? 1.0f : 0.75f + 0.1f * std::sin(2.0f * time);
    interim_box(b, {0.0f, 0.72f, -0.2f}, {0.42f, 0.02f, 0.42f}, still, kBasinWater * glow);
    for (size_t i = 0; i < toys.size(); ++i) {
        const PlacedPocketToy& t = toys[i];
        // An unknown kind borrows the box and colour of kind 0, which keeps the table lookups in
        // bounds.
        const int k = t.kind < kPocketToyKinds ? t.kind : 0;
        // A toy without a wobble entry, or with a non-finite angle, is drawn at rest.
        const float swing = i < jiggles.size() && std::isfinite(jiggles[i].angle) ? jiggles[i].angle : 0.0f;
        if (t.kind == kPocketHangingSkullKind) {
            // Hung from the vault by its cord, swinging about the x axis.
            const float len = pocket_toy_wobble_length(k);
            // A hanging toy's position is its hook, not its base. With the 1.72 m cord and a swing
            // of 0.5 the bob sits 1.51 m below it and 0.82 m along z.
            const Vec3 pivot = t.pos;
            const Vec3 bob{pivot.x, pivot.y - len * std::cos(swing), pivot.z + len * std::sin(swing)};
            interim_beam(b, pivot, bob, 0.012f, kCord);
            interim_box(b, bob, kToyHalf[k], Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, swing), kToyColour[k]);
            continue;
        }
        const Quat rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, t.yaw) *
                         Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 0.4f * swing);
        // A standing toy's position is the middle of its base, so the box centre is raised by half
        // its height.
        interim_box(b, {t.pos.x, t.pos.y + kToyHalf[k].y, t.pos.z}, kToyHalf[k], rot, kToyColour[k]);
    }
    for (const PocketPetDrawn& p : pets) {
        const Vec3 c = kPetColour[p.species % 6];
        // The lift reads the drawn entry's own pose, not the one inside its sample, so a caller
        // must set it there too.
        const float lift = p.pose == PocketPetPose::Pouncing ? kPounceLift_m : 0.0f;
        const Quat rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, p.sample.yaw);
        const Vec3 body{p.sample.pos.x, kPetHalf.y + lift, p.sample.pos.z};
        interim_box(b, body, kPetHalf, rot, c);
        interim_box(b, body + rot.rotate(Vec3{0.0f, 0.08f, kPetHalf.z + 0.07f}), {0.09f, 0.08f, 0.08f}, rot, c);
    }
    interim_close_range(b, 0, 0);
}

}  // namespace tw
