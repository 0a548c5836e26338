// Bling: necklaces that stack down the chest, bracelets on the arms and gems
// in the skull, each group built in its bone's frame with the object frame,
// instance scale and pivot set for the group.
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/characters/skeleton_body.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "shared/items/armor_slots.h"
#include "shared/base/float_math.h"
#include "shared/character/equipment.h"

namespace tw {

namespace {

// Metal colours reach the tubes and ellipsoids unchanged, while a gem colour given to a glint is
// multiplied by the pulse gain. A gem that should shimmer must therefore be drawn as a glint.
constexpr Vec3 kBlingGold{0.96f, 0.78f, 0.26f};
constexpr Vec3 kBlingDarkGold{0.78f, 0.58f, 0.16f};
constexpr Vec3 kBlingSilver{0.84f, 0.88f, 0.93f};
constexpr Vec3 kBlingBronze{0.72f, 0.5f, 0.22f};
constexpr Vec3 kBlingObsidian{0.12f, 0.11f, 0.15f};
constexpr Vec3 kBlingJade{0.18f, 0.72f, 0.5f};
constexpr Vec3 kGemRuby{1.0f, 0.15f, 0.22f};
constexpr Vec3 kGemDiamond{0.92f, 0.97f, 1.0f};
constexpr Vec3 kGemEmerald{0.16f, 0.95f, 0.46f};
constexpr Vec3 kGemSapphire{0.24f, 0.76f, 1.0f};
constexpr Vec3 kGemHeartstone{0.86f, 0.28f, 0.98f};

constexpr float kBlingMetal = 3.0f;
constexpr float kBlingSilverMetal = 2.96f;
// About 45 degrees round z, since 0.3825 is close to the sine of 22.5 degrees and the last
// component is w. A box with equal x and y half extents then stands on its corner and reads as a
// cut stone from the front.
constexpr Quat kGlintTurn{0.0f, 0.0f, 0.3825f, 0.92396f};
// A turn of roughly 50 degrees about a slanted axis, so that an eye glint shows more than one face
// from the front.
constexpr Quat kEyeGlintTurn{0.22399f, 0.092832f, 0.342896f, 0.907542f};
constexpr float kEyeGemShade = 0.78f;
constexpr int kRingSegments = 8;
constexpr float kLimbHalfLength = 0.88f;  // of the bone's y half extent

constexpr int kBlingSkull = static_cast<int>(BoneId::Skull);
constexpr int kBlingJaw = static_cast<int>(BoneId::Jaw);
constexpr int kBlingRibcage = static_cast<int>(BoneId::Spine);
constexpr int kBlingUpperArms[2] = {static_cast<int>(BoneId::UpperArmL), static_cast<int>(BoneId::UpperArmR)};
constexpr int kBlingForearms[2] = {static_cast<int>(BoneId::LowerArmL), static_cast<int>(BoneId::LowerArmR)};

// The bits each group's build reads, so that its piece key holds no others.
constexpr uint32_t kHeadGroupBits = bling_bit(BlingBit::Grillz) | bling_bit(BlingBit::EyeRubies) |
                                    bling_bit(BlingBit::EyeSapphires) | bling_bit(BlingBit::BrowThirdEye);
// Heartstone belongs here although it is no row of the necklace table, because neck_group reads it
// too. A bit that neck_group reads but this mask lacks would let two different shapes share one
// piece key.
constexpr uint32_t kNeckGroupBits = bling_bit(BlingBit::GoldChain) | bling_bit(BlingBit::RubyMedallion) |
                                    bling_bit(BlingBit::SerpentTorc) | bling_bit(BlingBit::DoubloonStrand) |
                                    bling_bit(BlingBit::SapphirePendant) | bling_bit(BlingBit::Heartstone);

bool has(uint32_t mask, BlingBit b) { return (mask & bling_bit(b)) != 0; }
// Any value but the bare one counts as armour. Callers use the answer to widen radii or to push
// ornaments out in front of the plate.
bool armored(const CombatantState& s, int bone) {
    return effective_bone_armor(s, static_cast<uint8_t>(bone)) != kArmorBareBone;
}

// One group: the frame the pieces are placed in, with the batch's object
// frame, instance scale and pivot set for it and restored after.
class BlingGroup {
public:
    // Initialisers run in the order the members are declared, and the old scale and pivot are
    // saved before the body overwrites them. The frame is kept by value, but the batch is a
    // reference and must outlive the group.
    BlingGroup(MeshBatch& b, const Transform& f, float body_scale, float g)
        : b_(b), f_(f), g_(g), frame_(b, f), scale_(b.instance_scale), pivot_(b.instance_pivot) {
        b.instance_scale = body_scale;
        b.instance_pivot = f.pos;
    }
    // Scale and pivot go back first; frame_ is destroyed after this body, so its own clean-up
    // comes last.
    ~BlingGroup() {
        b_.instance_scale = scale_;
        b_.instance_pivot = pivot_;
    }
    // A copy would run the destructor a second time and write the saved scale and pivot back at
    // the wrong moment.
    BlingGroup(const BlingGroup&) = delete;
    BlingGroup& operator=(const BlingGroup&) = delete;

    void tube(const Vec3& a, const Vec3& e, float r0, float r1, const Vec3& col, int n, float m = kBlingMetal) {
        b_.add_local_tube(f_, a, e, r0, r1, col, n, m, 0.0f, true);
    }
    // No gain is applied here, so an ellipsoid keeps a steady colour even when it is gem-coloured,
    // as the eye lenses are.
    void ell(const Vec3& c, const Vec3& r, const Vec3& col, int rings, int segs) {
        b_.add_local_ellipsoid(f_, c, r, col, rings, segs, kBlingMetal);
    }
    // The turn acts about the box's own centre c, because it is composed to the right of the
    // group's frame. The gain scales the colour and leaves the size alone.
    void glint(const Vec3& c, const Vec3& half, const Vec3& gem, const Quat& rot = kGlintTurn) {
        b_.add_box(f_ * Transform{c, rot}, half, gem * g_, true, kGlowMaterial);
    }
    // An ellipse round the y axis made of eight straight tubes. The wobble tilts it: at k = 2 the
    // angle is 90 degrees and the point is (0, y + wobble, Z), at k = 6 it is (0, y - wobble, -Z).
    // The last point, after a full turn, falls back on the start and closes the ring.
    void ring(float X, float Z, float y, float wobble, float r, const Vec3& col, float m = kBlingMetal) {
        Vec3 prev{X, y, 0.0f};
        for (int k = 1; k <= kRingSegments; ++k) {
            float s = 0.0f;
            float c = 1.0f;
            sincos_f(static_cast<float>(k) * (2.0f * kPi / static_cast<float>(kRingSegments)), s, c);
            const Vec3 p{X * c, y + wobble * s, Z * s};
            tube(prev, p, r, r, col, 5, m);
            prev = p;
        }
    }

private:
    MeshBatch& b_;
    Transform f_;
    float g_;
    ScopedObjectFrame frame_;
    float scale_;
    Vec3 pivot_;
};

// 3. Skull pieces: upper grillz, eye gems, brow gem.
void head_group(BlingGroup& grp, uint32_t mask, bool helmeted) {
    // Six tapered teeth point down from y -0.081 to -0.109. Their z is most negative at the middle
    // pair, so the row bows forward, toward -z.
    if (has(mask, BlingBit::Grillz)) {
        constexpr float xs[6] = {-0.05f, -0.03f, -0.01f, 0.01f, 0.03f, 0.05f};
        constexpr float zs[6] = {-0.095f, -0.11164f, -0.11996f, -0.11996f, -0.11164f, -0.095f};
        for (int i = 0; i < 6; ++i) {
            grp.tube({xs[i], -0.081f, zs[i]}, {xs[i], -0.109f, zs[i] - 0.002f}, 0.0086f, 0.0064f, kBlingGold, 5);
            // A bar joins tooth i to the one before it, so the first tooth adds none and six teeth
            // give five bars.
            if (i > 0)
                grp.tube({xs[i - 1], -0.081f, zs[i - 1]}, {xs[i], -0.081f, zs[i]}, 0.0048f, 0.0048f, kBlingDarkGold, 4);
            if (i >= 1 && i <= 4)
                grp.glint({xs[i], -0.095f, zs[i] - 0.006f}, {0.0038f, 0.0038f, 0.0028f}, kGemDiamond);
        }
    }
    const bool rubies = has(mask, BlingBit::EyeRubies);
    const bool sapphires = has(mask, BlingBit::EyeSapphires);
    if (rubies || sapphires) {
        // Both worn: a sapphire left and a ruby right.
        const bool sapphire_eye[2] = {sapphires, sapphires && !rubies};
        // With rubies alone both entries are false and both eyes are ruby; with sapphires alone
        // both are true.
        for (int e = 0; e < 2; ++e) {
            const float x = e == 0 ? -0.044f : 0.044f;
            const Vec3 gem = sapphire_eye[e] ? kGemSapphire : kGemRuby;
            // Socket, lens and glint are centred 0.006 apart, going forward. The socket's front
            // lies at z -0.126 and the lens's at -0.132, so the lens stands proud of its rim.
            grp.ell({x, 0.001f, -0.114f}, {0.02f, 0.017f, 0.012f}, sapphire_eye[e] ? kBlingSilver : kBlingGold, 4, 6);
            grp.ell({x, 0.001f, -0.12f}, {0.015f, 0.014f, 0.012f}, gem * kEyeGemShade, 4, 6);
            grp.glint({x, 0.001f, -0.126f}, {0.011f, 0.011f, 0.008f}, gem, kEyeGlintTurn);
        }
    }
    if (has(mask, BlingBit::BrowThirdEye)) {
        // Over a helmet the gem and its mount move 0.023 forward. This is the one use of the
        // helmet flag in the group, and the reason the flag is part of the head's piece key.
        const float zb = helmeted ? -0.148f : -0.125f;
        grp.ell({0.0f, 0.046f, zb}, {0.022f, 0.026f, 0.01f}, kBlingGold, 4, 7);
        grp.glint({0.0f, 0.046f, zb - 0.007f}, {0.012f, 0.015f, 0.007f}, kGemEmerald);
    }
}

// 4. Lower grillz in the jaw frame.
void lower_grillz(BlingGroup& grp) {
    constexpr float xs[5] = {-0.043f, -0.0215f, 0.0f, 0.0215f, 0.043f};
    constexpr float zs[5] = {-0.055f, -0.07f, -0.075f, -0.07f, -0.055f};
    for (int i = 0; i < 5; ++i) {
        grp.tube({xs[i], -0.009f, zs[i]}, {xs[i], 0.015f, zs[i] - 0.001f}, 0.0078f, 0.0058f, kBlingGold, 5);
        if (i > 0) grp.tube({xs[i - 1], -0.009f, zs[i - 1]}, {xs[i], -0.009f, zs[i]}, 0.0044f, 0.0044f, kBlingDarkGold, 4);
        // Even i picks teeth 0, 2 and 4, so three of the five carry a diamond.
        if (i % 2 == 0) grp.glint({xs[i], 0.005f, zs[i] - 0.005f}, {0.0034f, 0.0034f, 0.0025f}, kGemDiamond);
    }
}

// One necklace of the neck group: its bit, its drop before stacking and the
// step each necklace drawn before it moves it down, and its chain.
struct Necklace {
    BlingBit bit;
    float drop, stack_step;
    Vec3 colour;
    // The half width is the chain's sideways reach before the widening over armour; the radius is
    // the thickness of its tubes.
    float half_width, radius, material;
};
// Row order is drawing order and so decides the stacking. A gold chain alone hangs at 0.128, and
// under a torc at 0.128 - 0.022 = 0.106. With all five worn the sapphire pendant has four before
// it and hangs at 0.036 - 4 x 0.024 = -0.06. The torc needs no step because nothing is drawn
// before it.
constexpr Necklace kNecklaces[5] = {
    {BlingBit::SerpentTorc, 0.156f, 0.0f, kBlingBronze, 0.108f, 0.0085f, kBlingMetal},
    {BlingBit::GoldChain, 0.128f, 0.022f, kBlingGold, 0.12f, 0.0105f, kBlingMetal},
    {BlingBit::DoubloonStrand, 0.106f, 0.022f, kBlingDarkGold, 0.132f, 0.006f, kBlingMetal},
    {BlingBit::RubyMedallion, 0.078f, 0.024f, kBlingGold, 0.138f, 0.0068f, kBlingMetal},
    {BlingBit::SapphirePendant, 0.036f, 0.024f, kBlingSilver, 0.144f, 0.0052f, kBlingSilverMetal},
};

// The chain: from high behind the neck round both sides, dipping to y_low
// at the chest front.
void necklace_chain(BlingGroup& grp, float w, float z0, const Vec3& col, float y_low, float b, float r, float m) {
    Vec3 prev{};
    for (int i = 0; i <= 8; ++i) {
        // The nine angles lie symmetrically about zero, and i = 4 is the point behind the neck.
        const float theta = -2.670354f + static_cast<float>(i) * 0.667588f;
        float s = 0.0f;
        float c = 1.0f;
        sincos_f(theta, s, c);
        // The clamp matters at the back: there the cosine is 1 and (0.89 - 1) / 1.89 is below
        // zero, so t becomes 0 and the point rests at y 0.192, z 0.072.
        const float t = clampf((0.89f - c) / 1.89f, 0.0f, 1.0f);
        const float t2 = t * t;
        // Height follows t squared while depth follows t, so the chain stays high over the
        // shoulders and drops late. At t = 0.5 it is halfway forward but has made a quarter of its
        // descent.
        const Vec3 p{b * w * s, t2 == 1.0f ? y_low : 0.192f + (y_low - 0.192f) * t2,
                     t == 1.0f ? z0 : 0.072f + (z0 - 0.072f) * t};
        if (i > 0) grp.tube(prev, p, r, r, col, 5, m);
        prev = p;
    }
}

// 5. The neck group in the ribcage frame.
void neck_group(BlingGroup& grp, uint32_t mask, float z0, float w) {
    int drawn = 0;
    for (const Necklace& n : kNecklaces) {
        if (!has(mask, n.bit)) continue;
        // Only necklaces actually worn are counted, so a missing one leaves no gap in the stack.
        const float y = n.drop - n.stack_step * static_cast<float>(drawn);
        ++drawn;
        necklace_chain(grp, w, z0, n.colour, y, n.half_width, n.radius, n.material);
        switch (n.bit) {
            case BlingBit::SerpentTorc:
                // The torc's heads use fixed heights, which fit because the first row always hangs
                // at 0.156. Moving the torc down the table or giving it a step would call for
                // heights taken from y.
                for (float x : {-0.022f, 0.022f}) {
                    grp.ell({x, 0.158f, z0 - 0.006f}, {0.015f, 0.011f, 0.014f}, kBlingGold, 4, 6);
                    grp.glint({x, 0.161f, z0 - 0.016f}, {0.0045f, 0.0045f, 0.004f}, kGemEmerald, Quat{});
                }
                break;
            case BlingBit::DoubloonStrand: {
                // The coins follow the dip of the chain: the middle one hangs 0.012 below y and
                // the outer two 0.012 above it. Their x takes the same widening w as the chain, so
                // they keep their places on it over armour.
                const Vec3 coins[5] = {{-0.072f * w, y + 0.012f, z0 + 0.012f}, {-0.036f * w, y, z0 + 0.004f},
                                       {0.0f, y - 0.012f, z0 - 0.004f}, {0.036f * w, y, z0 + 0.004f},
                                       {0.072f * w, y + 0.012f, z0 + 0.012f}};
                for (const Vec3& c : coins) grp.ell(c, {0.013f, 0.013f, 0.004f}, kBlingGold, 4, 6);
                break;
            }
            case BlingBit::RubyMedallion:
                grp.ell({0.0f, y - 0.022f, z0 - 0.01f}, {0.03f, 0.03f, 0.008f}, kBlingGold, 5, 8);
                grp.glint({0.0f, y - 0.022f, z0 - 0.017f}, {0.015f, 0.015f, 0.006f}, kGemRuby);
                break;
            case BlingBit::SapphirePendant: {
                // The drop is centred 0.03 under the chain and reaches 0.026 each way, so its top
                // ends 0.004 below y.
                const float yp = y - 0.03f;
                grp.tube({0.0f, yp + 0.026f, z0 - 0.012f}, {0.0f, yp - 0.026f, z0 - 0.012f}, 0.013f, 0.005f,
                         kBlingSilver, 5, kBlingSilverMetal);
                grp.glint({0.0f, yp, z0 - 0.018f}, {0.012f, 0.022f, 0.008f}, kGemSapphire);
                break;
            }
            default: break;
        }
    }
    // The heartstone sits at a fixed height outside the loop: it neither moves down with the stack
    // nor pushes a necklace down.
    if (has(mask, BlingBit::Heartstone)) {
        grp.ell({0.0f, 0.088f, z0 - 0.006f}, {0.024f, 0.026f, 0.01f}, kBlingDarkGold, 4, 7);
        grp.glint({0.0f, 0.088f, z0 - 0.014f}, {0.014f, 0.016f, 0.008f}, kGemHeartstone);
    }
}

// 6. A jade coil of 2.1 turns up the upper arm, with a gold head.
void armlet(BlingGroup& grp, float a, float s) {
    const float y0 = -0.22f * s;
    const float y1 = 0.28f * s;
    Vec3 prev{};
    for (int j = 0; j <= 14; ++j) {
        const float u = static_cast<float>(j) / 14.0f;
        float sp = 0.0f;
        float cp = 1.0f;
        // A step is 4.2 pi / 14, or 54 degrees, so fourteen straight tubes are enough to read as a
        // coil.
        sincos_f(4.2f * kPi * u, sp, cp);
        const Vec3 q{a * cp, y0 + (y1 - y0) * u, a * sp};
        if (j > 0) grp.tube(prev, q, 0.0075f, 0.007f, kBlingJade, 5);
        prev = q;
    }
    // After the loop prev holds the point for u = 1, which puts the head at the coil's upper end,
    // y 0.28 s.
    grp.ell(prev, {0.012f, 0.01f, 0.014f}, kBlingGold, 4, 6);
}

// 7. Bangles, ruby bands, runed cuffs and knuckle rings on one forearm.
void forearm(BlingGroup& grp, uint32_t mask, float X, float Z, float s) {
    // Heights are fractions of s, growing toward the hand. Neighbouring bangles wobble in opposite
    // directions, so they look loose instead of parallel.
    if (has(mask, BlingBit::WristBangles)) {
        grp.ring(X, Z, 0.68f * s, 0.004f, 0.0058f, kBlingGold);
        grp.ring(X, Z, 0.76f * s, -0.004f, 0.0058f, kBlingDarkGold);
        grp.ring(X, Z, 0.84f * s, 0.003f, 0.0062f, kBlingGold);
    }
    if (has(mask, BlingBit::RubyBands)) {
        const float ym = 0.5f * s;
        // The thin gold rings lie 0.014 either side of the thick dark one. Its tube reaches 0.011
        // and theirs reach back to 0.0095, so the three overlap without a gap.
        grp.ring(1.03f * X, 1.03f * Z, ym - 0.014f, 0.0f, 0.0045f, kBlingGold);
        grp.ring(1.02f * X, 1.02f * Z, ym, 0.0f, 0.011f, kBlingObsidian);
        grp.ring(1.03f * X, 1.03f * Z, ym + 0.014f, 0.0f, 0.0045f, kBlingGold);
        for (int q = 0; q < 4; ++q) {
            float sp = 0.0f;
            float cp = 1.0f;
            sincos_f(static_cast<float>(q) * 0.5f * kPi, sp, cp);
            grp.glint({1.08f * X * cp, ym, 1.08f * Z * sp}, {0.0055f, 0.0055f, 0.0055f}, kGemRuby, Quat{});
        }
    }
    if (has(mask, BlingBit::RunedCuffs)) {
        const float yc = 0.22f * s;
        grp.ring(1.06f * X, 1.06f * Z, yc - 0.018f, 0.0f, 0.0095f, kBlingSilver, kBlingSilverMetal);
        grp.ring(1.05f * X, 1.05f * Z, yc + 0.004f, 0.0f, 0.0095f, kBlingSilver, kBlingSilverMetal);
        // The rune bars sit at yc - 0.007, midway between the rings at yc - 0.018 and yc + 0.004,
        // one on the -z side and one on the +z side.
        grp.glint({0.0f, yc - 0.007f, -1.1f * Z}, {0.012f, 0.004f, 0.004f}, kGemSapphire, Quat{});
        grp.glint({0.0f, yc - 0.007f, 1.1f * Z}, {0.012f, 0.004f, 0.004f}, kGemSapphire, Quat{});
    }
    if (has(mask, BlingBit::KnuckleRings)) {
        const Vec3 gems[4] = {kGemRuby, kGemDiamond, kGemEmerald, kGemSapphire};
        for (int j = 0; j < 4; ++j) {
            // Gives x of -0.0225, -0.0075, 0.0075 and 0.0225. The spacing equals a ring's full
            // width of 2 x 0.0075, so neighbours just touch.
            const float x = (static_cast<float>(j) - 1.5f) * 0.015f;
            grp.ell({x, 1.04f * s, -0.024f}, {0.0075f, 0.0065f, 0.0075f}, kBlingGold, 4, 6);
            grp.glint({x, 1.04f * s + 0.003f, -0.03f}, {0.0042f, 0.0042f, 0.0042f}, gems[j]);
        }
    }
}

// One group as a still piece in frame f: its gems glow by the pulse g.
template <class Fill>
void bling_piece(MeshBatch& b, uint64_t key, const Transform& f, float body_scale, float g, Fill&& fill) {
    // The builder works from the frame and gain passed to the callback, not from f and g. A fill
    // must therefore place everything through its group, and whatever else changes its shape has
    // to be in the key.
    b.add_still_piece(key, f, g, [&](const Transform& at, float gain) {
        BlingGroup grp(b, at, body_scale, gain);
        fill(grp);
    });
}

}  // namespace

// Runs between 0.76 and 1, so a gem dims from its base colour but never exceeds it.
float bling_gem_pulse(float time) { return 0.88f + 0.12f * sin_f(5.2f * time); }

void MeshBatch::add_vanity_bling(const SkeletonPose& pose, const CombatantState& state, uint32_t mask,
                                 bool first_person, bool hide_head_gear, float body_scale, float time) {
    // 1. Nothing without a catalogue bit.
    if ((mask & kBlingAllBits) == 0) return;
    const float g = bling_gem_pulse(time);
    auto visible = [&](int bone) { return pose.bone_visible[bone] != 0; };
    auto limb_s = [&](int bone) { return kLimbHalfLength * pose.bone_half_extents[bone].y; };
    // 2. Which groups the view shows.
    const bool torso_view = first_person && first_person_torso != 0;
    if (!first_person) {
        if (visible(kBlingSkull)) {
            // Hidden head gear counts as no helmet, so the brow gem drops back to the bare skull.
            const bool helmeted = !hide_head_gear && armored(state, kBlingSkull);
            bling_piece(*this, still_piece_key(StillPieceFamily::BlingHead, {mask & kHeadGroupBits, helmeted ? 1u : 0u}),
                        pose.bones[kBlingSkull], body_scale, g, [&](BlingGroup& grp) { head_group(grp, mask, helmeted); });
        }
        // The jaw has its own visibility test, so losing it takes the lower row and leaves the
        // upper one. The key has no parameters because the shape has none.
        if (has(mask, BlingBit::Grillz) && visible(kBlingJaw))
            bling_piece(*this, still_piece_key(StillPieceFamily::BlingJaw, {}), pose.bones[kBlingJaw], body_scale, g,
                        [](BlingGroup& grp) { lower_grillz(grp); });
    }
    if ((!first_person || torso_view) && visible(kBlingRibcage)) {
        Transform f = pose.bones[kBlingRibcage];
        float z0 = -0.106f;
        float w = 1.0f;
        if (torso_view) {
            float sy = 0.0f;
            float cy = 1.0f;
            sincos_f(state.yaw, sy, cy);
            // The torso is moved in world axes, forward along the yaw and down, scaled with the
            // body. At yaw 0 forward is +z, and at a quarter turn it is +x.
            f.pos = f.pos + Vec3{kFirstPersonTorsoForward_m * sy, -kFirstPersonTorsoDrop_m,
                                 kFirstPersonTorsoForward_m * cy} * body_scale;
        } else if (armored(state, kBlingRibcage)) {
            // Chest armour pushes the necklaces 0.03 forward and widens them by 15 percent. The
            // torso view takes the other branch, so there they keep the bare fit whatever is worn.
            z0 = -0.136f;
            w = 1.15f;
        }
        // The fill captures the whole mask while the key holds the neck bits alone, which works as
        // long as neck_group reads no other bit.
        bling_piece(*this, still_piece_key(StillPieceFamily::BlingNeck, {mask & kNeckGroupBits, float_key_bits(z0), float_key_bits(w)}), f,
                    body_scale, g, [&](BlingGroup& grp) { neck_group(grp, mask, z0, w); });
    }
    if ((!first_person || torso_view) && has(mask, BlingBit::JadeArmlets)) {
        for (int bone : kBlingUpperArms) {
            if (!visible(bone)) continue;
            // Radius and length go into the key, so two arms of equal size and armour share one
            // key and differ in their frame.
            const float a = armored(state, bone) ? 0.056f : 0.034f;
            const float s = limb_s(bone);
            bling_piece(*this, still_piece_key(StillPieceFamily::BlingArmlet, {float_key_bits(a), float_key_bits(s)}),
                        pose.bones[bone], body_scale, g, [&](BlingGroup& grp) { armlet(grp, a, s); });
        }
    }
    // No view test here: bracelets and rings show in first person too, with or without the torso.
    if ((mask & kBlingForearmBits) != 0) {
        for (int bone : kBlingForearms) {
            if (!visible(bone)) continue;
            const bool a = armored(state, bone);
            const float X = a ? 0.05f : 0.036f;
            const float Z = a ? 0.046f : 0.03f;
            const float s = limb_s(bone);
            bling_piece(*this,
                        still_piece_key(StillPieceFamily::BlingForearm,
                                        {mask & kBlingForearmBits, float_key_bits(X), float_key_bits(Z), float_key_bits(s)}),
                        pose.bones[bone], body_scale, g, [&](BlingGroup& grp) { forearm(grp, mask, X, Z, s); });
        }
    }
}

}  // namespace tw
