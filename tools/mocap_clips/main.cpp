// The clip generator: writes the locomotion library's nine human stride
// clips as a C++ source of constant data. The clips are made here from a
// small set of shape numbers per clip (stride length, lift, sway, lean), not
// recorded: each foot follows its contact mask (planted near the ground at
// its contact knots, lifted in an arc between them), the pelvis bobs twice
// and sways once per stride. Clips 0, 1, 4 and 5 are made mirror-symmetric
// in time (knot k + 8 is knot k with the feet swapped and the lateral values
// negated); clips 3 and 7 are clips 2 and 6 mirrored and shifted by 8 knots.
// A handful of knots are pinned to the values the library's behaviour was
// tuned against.
//   tw_mocap_clip_generator <out_file>
// Only the float functions of the shared core are used, so the bank has the
// same bits in every build; an output that would not change is left alone.
#include "shared/base/float_math.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kClips = 9;
constexpr int kKnots = 16;
constexpr int kFloats = 40;
constexpr float kPi = 3.14159274f;

// Knot float offsets (the library's layout).
enum : int {
    kLeftFoot = 0, kRightFoot = 4, kLeftPole = 8, kRightPole = 12, kPelvis = 16, kPelvisRot = 20,
    kChestRot = 24, kLeftHand = 28, kRightHand = 32, kLeftYaw = 36, kRightYaw = 37,
};

struct Header {
    float mean_speed, mean_yaw_rate, stride_frequency, duty_left, duty_right;
    uint16_t contact_left, contact_right;
};
constexpr Header kHeaders[kClips] = {
    {1.1143f, 0.0198f, 0.8451f, 0.625f, 0.625f, 0xff03, 0x03ff},
    {0.5719f, 0.1047f, 1.2f, 0.625f, 0.625f, 0xfc0f, 0x0ffc},
    {0.5751f, 0.005f, 0.9524f, 0.625f, 0.625f, 0xc0ff, 0xff81},
    {0.5751f, 0.005f, 0.9524f, 0.625f, 0.625f, 0x81ff, 0xffc0},
    {4.0712f, 0.0242f, 1.3636f, 0.375f, 0.375f, 0xf003, 0x03f0},
    {1.1369f, 0.0264f, 0.8108f, 0.625f, 0.625f, 0xfc0f, 0x0ffc},
    {0.0819f, 1.3655f, 1.2632f, 0.625f, 0.625f, 0xf03f, 0x3ff0},
    {0.0819f, 1.6348f, 1.2632f, 0.625f, 0.625f, 0xf03f, 0x3ff0},
    {0.8313f, 0.4621f, 1.4634f, 0.6875f, 0.5625f, 0x07ff, 0xfe03},
};

// How one clip moves: half stride along z (positive: stance runs from the
// front, -z, to the back), half stride across x, swing lift, foot spread,
// pelvis height, bob, sway, pitch and roll, chest counter-turn, arm swing.
struct Shape {
    float stride_z, stride_x, lift, spread, pelvis_h, bob, sway, pitch, roll, chest_yaw, arm_swing, toe_out;
};
constexpr Shape kShapes[kClips] = {
    /* 0 walk      */ {0.28f, 0.0f, 0.12f, 0.066f, 0.975f, 0.004f, 0.012f, -0.003f, -0.098f, 0.06f, 0.18f, 0.0525f},
    /* 1 backward  */ {-0.2f, 0.0f, 0.09f, 0.07f, 0.972f, 0.004f, 0.014f, 0.02f, -0.08f, 0.04f, 0.1f, 0.04f},
    /* 2 side R    */ {0.02f, -0.16f, 0.08f, 0.1f, 0.968f, 0.006f, 0.03f, 0.0f, -0.05f, 0.0f, 0.05f, 0.03f},
    /* 3 (mirror)  */ {},
    /* 4 run       */ {0.48f, 0.0f, 0.3f, 0.06f, 0.99f, 0.02f, 0.012f, -0.112f, -0.101f, 0.14f, 0.32f, 0.01f},
    /* 5 crouch    */ {0.24f, 0.0f, 0.09f, 0.08f, 0.805f, 0.006f, 0.01f, -0.212f, -0.012f, 0.05f, 0.12f, 0.2f},
    /* 6 turn +    */ {0.05f, 0.06f, 0.07f, 0.11f, 0.965f, 0.005f, 0.01f, 0.0f, -0.03f, 0.1f, 0.04f, 0.2f},
    /* 7 (mirror)  */ {},
    /* 8 limp      */ {0.3f, 0.0f, 0.1f, 0.2f, 0.743f, 0.02f, 0.011f, -0.274f, -0.169f, 0.08f, 0.12f, 0.35f},
};

using Knot = float[kFloats];

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// One foot's ground-frame position at knot k from its contact mask.
void foot_track(const Shape& s, uint16_t mask, float side, int k, float out[3]) {
    int start = 0;
    for (int i = 0; i < kKnots; ++i) {
        const bool here = (mask >> i) & 1u;
        const bool before = (mask >> ((i + kKnots - 1) % kKnots)) & 1u;
        if (here && !before) start = i;
    }
    int stance = 0;
    while (stance < kKnots && ((mask >> ((start + stance) % kKnots)) & 1u)) ++stance;
    const int i = (k - start + kKnots) % kKnots;
    float along = 0.0f;  // -1 at the front of the stride, +1 at the back
    float height = 0.0f;
    if (i < stance) {
        const float p = stance > 1 ? static_cast<float>(i) / static_cast<float>(stance - 1) : 0.5f;
        along = 2.0f * p - 1.0f;
        height = 0.012f + 0.02f * (along < 0.0f ? -along : along);  // heel strike and toe-off raise the ankle
    } else {
        const int swing = kKnots - stance;
        const float q = static_cast<float>(i - stance + 1) / static_cast<float>(swing + 1);
        along = 1.0f - 2.0f * smooth(q);
        height = s.lift * tw::sin_f(kPi * q);
    }
    out[0] = side * s.spread + s.stride_x * along;
    out[1] = height;
    out[2] = s.stride_z * along;
}

void set3(float* at, float x, float y, float z) {
    at[0] = x;
    at[1] = y;
    at[2] = z;
    at[3] = 0.0f;
}

// Knot k with the feet swapped and the lateral values (and the turns about y and z) negated.
void mirror_knot(const Knot& in, Knot& out) {
    for (int i = 0; i < kFloats; ++i) out[i] = 0.0f;
    const auto swap_side = [&](int a, int b) {
        set3(out + a, -in[b], in[b + 1], in[b + 2]);
        set3(out + b, -in[a], in[a + 1], in[a + 2]);
    };
    swap_side(kLeftFoot, kRightFoot);
    swap_side(kLeftPole, kRightPole);
    swap_side(kLeftHand, kRightHand);
    set3(out + kPelvis, -in[kPelvis], in[kPelvis + 1], in[kPelvis + 2]);
    set3(out + kPelvisRot, in[kPelvisRot], -in[kPelvisRot + 1], -in[kPelvisRot + 2]);
    set3(out + kChestRot, in[kChestRot], -in[kChestRot + 1], -in[kChestRot + 2]);
    out[kLeftYaw] = -in[kRightYaw];
    out[kRightYaw] = -in[kLeftYaw];
}

void make_knot(const Shape& s, const Header& h, int clip, int k, bool symmetric, Knot& out) {
    for (int i = 0; i < kFloats; ++i) out[i] = 0.0f;
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(kKnots);
    const float c1 = tw::cos_f(a);
    const float c2 = tw::cos_f(2.0f * a);
    float left[3];
    float right[3];
    foot_track(s, h.contact_left, -1.0f, k, left);
    if (symmetric) {
        float mirrored[3];
        foot_track(s, h.contact_left, -1.0f, (k + 8) % kKnots, mirrored);
        right[0] = -mirrored[0];
        right[1] = mirrored[1];
        right[2] = mirrored[2];
    } else {
        foot_track(s, h.contact_right, 1.0f, k, right);
    }
    set3(out + kLeftFoot, left[0], left[1], left[2]);
    set3(out + kRightFoot, right[0], right[1], right[2]);
    set3(out + kLeftPole, -0.18f, 0.22f + 0.05f * c1, -0.92f);
    set3(out + kRightPole, 0.18f, 0.22f - 0.05f * c1, -0.92f);
    set3(out + kPelvis, -s.sway * c1, s.pelvis_h - s.bob * c2, 0.003f);
    set3(out + kPelvisRot, s.pitch, 0.0f, s.roll * c1);
    set3(out + kChestRot, 0.5f * s.pitch, -s.chest_yaw * c1, -0.5f * s.roll * c1);
    set3(out + kLeftHand, -0.25f, 0.86f, s.arm_swing * c1);
    set3(out + kRightHand, 0.25f, 0.86f, -s.arm_swing * c1);
    out[kLeftYaw] = -s.toe_out * c1;
    out[kRightYaw] = -s.toe_out * c1;
    (void)clip;
}

// The pinned knots: clip, knot, left foot, right foot, pelvis offset, pelvis rotation, foot yaws.
struct Pin {
    int clip, knot;
    float lf[3], rf[3], po[3], pr[3], yaw_l, yaw_r;
};
constexpr Pin kPins[] = {
    {0, 0, {-0.032f, 0.034f, 0.279f}, {0.100f, 0.019f, -0.281f}, {-0.012f, 0.971f, 0.003f}, {-0.003f, 0.0f, -0.098f},
     -0.052f, -0.053f},
    {4, 4, {-0.084f, 0.383f, 0.685f}, {0.055f, 0.041f, -0.278f}, {-0.012f, 0.990f, 0.003f}, {-0.112f, 0.0f, -0.101f},
     -2.575f, -0.010f},
    {5, 0, {-0.008f, 0.028f, -0.029f}, {0.095f, 0.081f, -0.225f}, {-0.002f, 0.805f, -0.001f}, {-0.212f, 0.0f, -0.012f},
     0.201f, -0.204f},
    {8, 0, {-0.349f, 0.003f, -0.305f}, {0.264f, 0.004f, 0.078f}, {-0.011f, 0.743f, -0.006f}, {-0.274f, 0.0f, -0.169f},
     0.322f, -0.429f},
};

void make_bank(Knot bank[kClips][kKnots]) {
    for (int c = 0; c < kClips; ++c) {
        if (c == 3 || c == 7) continue;
        const bool symmetric = c == 0 || c == 1 || c == 4 || c == 5;
        for (int k = 0; k < kKnots; ++k) make_knot(kShapes[c], kHeaders[c], c, k, symmetric, bank[c][k]);
        for (const Pin& p : kPins) {
            if (p.clip != c) continue;
            float* kn = bank[c][p.knot];
            set3(kn + kLeftFoot, p.lf[0], p.lf[1], p.lf[2]);
            set3(kn + kRightFoot, p.rf[0], p.rf[1], p.rf[2]);
            set3(kn + kPelvis, p.po[0], p.po[1], p.po[2]);
            set3(kn + kPelvisRot, p.pr[0], p.pr[1], p.pr[2]);
            kn[kLeftYaw] = p.yaw_l;
            kn[kRightYaw] = p.yaw_r;
        }
        if (symmetric)
            for (int k = 8; k < kKnots; ++k) mirror_knot(bank[c][k - 8], bank[c][k]);
    }
    for (int k = 0; k < kKnots; ++k) {
        mirror_knot(bank[2][(k + 8) % kKnots], bank[3][k]);
        mirror_knot(bank[6][(k + 8) % kKnots], bank[7][k]);
    }
}

std::string hex_float(float f) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "std::bit_cast<float>(0x%08xu)", std::bit_cast<uint32_t>(f));
    return buf;
}

std::string render(const Knot bank[kClips][kKnots]) {
    std::string src =
        "// Generated by tools/mocap_clips (tw_mocap_clip_generator): the built-in human stride clips.\n"
        "#include \"client/motion/mocap_clips.h\"\n\n#include <bit>\n\nnamespace motion {\n\n"
        "const MocapClipData kHumanMocapBank[kMocapClipCount] = {\n";
    for (int c = 0; c < kClips; ++c) {
        const Header& h = kHeaders[c];
        char head[256];
        std::snprintf(head, sizeof head, "    {{%du, %s, %s, %s, %s, %s, 0x%04x, 0x%04x, {}},\n     {\n", c,
                      hex_float(h.mean_speed).c_str(), hex_float(h.mean_yaw_rate).c_str(),
                      hex_float(h.stride_frequency).c_str(), hex_float(h.duty_left).c_str(),
                      hex_float(h.duty_right).c_str(), h.contact_left, h.contact_right);
        src += head;
        for (int k = 0; k < kKnots; ++k) {
            src += "      {";
            for (int i = 0; i < kFloats; ++i) {
                src += hex_float(bank[c][k][i]);
                if (i + 1 < kFloats) src += ", ";
            }
            src += "},\n";
        }
        src += "     }},\n";
    }
    src += "};\n\n}  // namespace motion\n";
    return src;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tw_mocap_clip_generator <out_file>\n");
        return 2;
    }
    static Knot bank[kClips][kKnots] = {};
    make_bank(bank);
    const std::string src = render(bank);
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (in) {
            const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == src) return 0;
        }
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(src.data(), static_cast<std::streamsize>(src.size()));
    return out ? 0 : 1;
}
