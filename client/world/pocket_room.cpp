// The pocket crypt's room records and rules (see pocket_room.h).
#include "client/world/pocket_room.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr float kHundredths = 100.0f;
constexpr int kWordBytes = 8;

// Feeds the value in lowest byte first by shifting, so the hash doesn't depend on the machine's
// byte order.
void fnv_u64(uint64_t& h, uint64_t v) {
    for (int i = 0; i < kWordBytes; ++i) {
        h ^= (v >> (8 * i)) & 0xffu;
        h *= kFnvPrime;
    }
}

// Hundredths rounded half away from zero; a non-finite value counts as 0.
int64_t hundredths(float v) {
    const float scaled = v * kHundredths;
    // The test comes after the multiplication, so a finite value that overflows when scaled also
    // counts as 0.
    if (!std::isfinite(scaled)) return 0;
    return static_cast<int64_t>(std::round(static_cast<double>(scaled)));
}

constexpr float kMinPendulum_m = 0.35f;
constexpr float kGravity = 9.81f;
constexpr float kDamping = 1.35f;
constexpr float kMaxSwing_rad = 0.88f;
constexpr float kRest = 0.0001f;
constexpr double kMaxStep_s = 0.1;
constexpr float kTapPush_rad_s = 2.85f;
constexpr float kMaxSwingSpeed_rad_s = 4.6f;
constexpr uint32_t kTapTones = 5;
constexpr float kTapToneStep = 0.45f, kTapToneBase = 0.32f;
constexpr float kTapAttention_s = 6.5f;

}  // namespace

void step_pocket_toy_jiggles(std::span<const PlacedPocketToy> toys, std::vector<PocketToyJiggleState>& jiggles,
                             double step_s) {
    // An infinite or NaN step counts as no time at all; a long finite one, say 0.5 s, is cut to
    // 0.1 s, giving two half steps of 0.05 s.
    const float dt = static_cast<float>(std::isfinite(step_s) ? std::clamp(step_s, 0.0, kMaxStep_s) : 0.0);
    const float h = 0.5f * dt;
    for (size_t i = 0; i < jiggles.size(); ++i) {
        // Swings and toys are paired by index here, not by id, so both lists must keep the same
        // order, as apply_authoritative_pocket_toys builds them.
        const float length =
            std::max(i < toys.size() ? pocket_toy_spec(toys[i].kind).pendulum_length_m : kPocketNoToyPendulum_m,
                     kMinPendulum_m);
        const float c = -kGravity / length;
        PocketToyJiggleState& j = jiggles[i];
        for (int half = 0; half < 2; ++half) {
            // The velocity is updated first and the angle then moves with the new velocity; the
            // other order would feed energy into the swing. For a length of 1.72 m, c is about
            // -5.7.
            j.angular_velocity += h * (c * sin_f(j.angle) - kDamping * j.angular_velocity);
            // Only the angle is held at the limit. The velocity stays until gravity and damping
            // turn it round.
            j.angle = std::clamp(j.angle + h * j.angular_velocity, -kMaxSwing_rad, kMaxSwing_rad);
        }
        // Both values must be small: at the top of a swing the velocity alone passes through 0,
        // and at the bottom the angle does.
        if (std::fabs(j.angle) < kRest && std::fabs(j.angular_velocity) < kRest) j.angle = j.angular_velocity = 0.0f;
        j.attention_s = std::max(j.attention_s - dt, 0.0f);
    }
}

void pocket_tap_toy_by_id(std::vector<PocketToyJiggleState>& jiggles, uint32_t toy_id) {
    for (PocketToyJiggleState& j : jiggles) {
        if (j.toy_id != toy_id) continue;
        // From rest the first tap gives 2.85 rad/s; a second one at once would give 5.7 and is
        // held at 4.6.
        j.angular_velocity = std::clamp(j.angular_velocity + kTapPush_rad_s, -kMaxSwingSpeed_rad_s, kMaxSwingSpeed_rad_s);
        // The tone is taken before the count goes up, so the taps give 0.32, 0.77, 1.22, 1.67,
        // 2.12 and then 0.32 again.
        j.tap_tone = static_cast<float>(j.tap_count % kTapTones) * kTapToneStep + kTapToneBase;
        j.attention_s = kTapAttention_s;
        ++j.tap_count;
        return;
    }
}

// pocket_toy_spec indexes this table by the kind's number, so a row out of enum order would hand
// out another toy's data.
const std::array<PocketToySpec, kPocketToyKindCount> kPocketToySpecs = {{
    {PocketToyKind::WallPerchSteps, "wall_perch_steps", "Crypt Wall Perch Steps", false, "", {-4.78f, 0.0f, -1.85f}, 0.65f},
    {PocketToyKind::HempRopeRun, "hemp_rope_run", "Overhead Hemp Rope Run", false, "", {0.0f, 2.52f, -2.4f}, 0.9f},
    {PocketToyKind::HangingSkullPendulum, "hanging_skull_pendulum", "Hanging Skull Pendulum", false, "",
     {-0.95f, 3.18f, -0.75f}, 1.72f},
    {PocketToyKind::WarmBrazierCushion, "warm_brazier_cushion", "Warm Brazier Velvet Cushion", false, "",
     {-0.95f, 0.0f, 1.55f}, 0.45f},
    {PocketToyKind::SpareHelmBed, "spare_helm_bed", "Wool-Lined Spare Helm Bed", false, "", {0.85f, 0.0f, 1.7f}, 0.4f},
    {PocketToyKind::NaicaCrystalSunbeamPrism, "naica_crystal_sunbeam_prism", "Naica Crystal Sunbeam Prism", true,
     "naica_stratum_clear", {1.55f, 2.88f, -1.55f}, 0.75f},
    {PocketToyKind::KrakenTentacleScratchingPost, "kraken_tentacle_scratching_post", "Kraken-Tentacle Scratching Post",
     true, "roaming_kraken_kill", {2.25f, 0.0f, 1.2f}, 1.15f},
    {PocketToyKind::LeviathanAmbergrisHammock, "leviathan_ambergris_hammock", "Leviathan Ambergris Hammock", true,
     "whale_belly_escape", {-2.35f, 0.0f, 0.55f}, 1.3f},
}};

const PocketToySpec& pocket_toy_spec(PocketToyKind kind) {
    const auto k = static_cast<uint8_t>(kind);
    return kPocketToySpecs[k < kPocketToyKindCount ? k : 0];
}

bool parse_pocket_toy_kind(std::string_view text, PocketToyKind& kind) {
    for (const PocketToySpec& s : kPocketToySpecs) {
        // The whole slug must match, case included; on failure the caller's kind is left
        // untouched.
        if (text == s.slug) {
            kind = s.kind;
            return true;
        }
    }
    return false;
}

uint64_t compute_pocket_layout_hash(std::span<const PlacedPocketToy> toys) {
    uint64_t h = kFnvOffset;
    fnv_u64(h, toys.size());
    // The toys are hashed in list order, so the same toys in another order give another hash.
    for (const PlacedPocketToy& t : toys) {
        fnv_u64(h, t.toy_id);
        fnv_u64(h, static_cast<uint8_t>(t.kind));
        fnv_u64(h, t.slot_index);
        // A negative coordinate wraps to its two's complement: -0.95 m becomes -95 and is hashed
        // as 0xffffffffffffffa1.
        for (const float v : {t.pos.x, t.pos.y, t.pos.z}) fnv_u64(h, static_cast<uint64_t>(hundredths(v)));
    }
    return h;
}

void apply_authoritative_pocket_toys(std::span<const PlacedPocketToy> snapshot_toys,
                                     std::vector<PlacedPocketToy>& toys, std::vector<PocketToyJiggleState>& jiggles) {
    // Built apart from the old list, which is still searched for each snapshot toy.
    std::vector<PocketToyJiggleState> next;
    next.reserve(snapshot_toys.size());
    for (const PlacedPocketToy& t : snapshot_toys) {
        PocketToyJiggleState j;
        j.toy_id = t.toy_id;
        for (const PocketToyJiggleState& old : jiggles) {
            if (old.toy_id == t.toy_id) {
                j = old;
                break;
            }
        }
        next.push_back(j);
    }
    toys.assign(snapshot_toys.begin(), snapshot_toys.end());
    jiggles = std::move(next);
}

}  // namespace tw
