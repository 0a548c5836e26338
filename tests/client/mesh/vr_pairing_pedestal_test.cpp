// The altar's VR pairing tablet: slot glow from the pairing record, the
// pulse, the budget margin, its shadow range and its golden bytes.
#include "client/mesh/props/vr_pairing_pedestal.h"
#include "client/platform/vr_altar_pairing.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

// Large enough, at 1,048,576 vertices, that the budget does not decide what these tests draw.
constexpr uint64_t kTabletRoomyBudget = 1u << 20;

// The length is passed apart from the text, so a case can claim fewer digits than the code holds,
// or more than the six slots. The generated flag follows the length alone, which allows a record
// that is paired but has no code.
VrAltarPairingState pairing_record(const char* code, uint8_t len, bool paired) {
    VrAltarPairingState s;
    std::strncpy(s.ritual_code, code, sizeof s.ritual_code - 1);
    s.ritual_code_len = len;
    s.ritual_code_generated = len > 0;
    s.ritual_paired = paired;
    return s;
}

// The six slot boxes: their 36 vertices each, by material 44.9 and the slot
// depth, in emission order.
std::vector<std::vector<GpuVertex>> slots_of(const MeshBatch& b) {
    std::vector<std::vector<GpuVertex>> out;
    std::vector<GpuVertex> run;
    for (const GpuVertex& v : b.vertices) {
        if (v.col[3] != kPairingSlotMaterial) continue;
        run.push_back(v);
        // A box is complete after 36 matching vertices. Clearing the moved-from vector puts it
        // back in a known empty state before the next box is gathered.
        if (run.size() == mesh_test::kBoxVerts) out.push_back(std::move(run)), run.clear();
    }
    return out;
}

// Zero normals on the whole box mark it as glowing; a single real normal makes it a shaded one.
bool unlit(const std::vector<GpuVertex>& box) {
    for (const GpuVertex& v : box)
        if (length(normal_of(v)) > 0.0f) return false;
    return true;
}

bool near3(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// Per slot: 'g' green, 'r' red, 'd' dark slate.
std::string slot_states(const VrAltarPairingState& s, float time) {
    MeshBatch b;
    b.vertex_budget = kTabletRoomyBudget;
    b.add_vr_account_pairing_pedestal(s, time);
    // The pulse is taken at the same time as the drawing, so the expected glow is scaled exactly
    // as the emitted one should be.
    const float d = pairing_pulse(time);
    std::string out;
    for (const auto& box : slots_of(b)) {
        // The first vertex stands for the colour of its whole box.
        const Vec3 c = colour_of(box[0]);
        if (near3(c, kPairingPairedGlow * d) && unlit(box)) out += 'g';
        else if (near3(c, kPairingEnteredGlow * d) && unlit(box)) out += 'r';
        else if (near3(c, kPairingDarkSlate) && !unlit(box)) out += 'd';
        else out += '?';
    }
    return out;
}

TEST(VrPairingPedestal, SlotsFollowTheRecord) {
    struct Case {
        const char* name;
        VrAltarPairingState s;
        std::string want;
    };
    // The lit count is the smaller of the length and six, and within it a slot lights only for a
    // digit. '/' and ':' sit just below '0' and just above '9' in ASCII, so "/9:0/9" alternates
    // dark and red. Pairing overrides all of this and turns the six slots green.
    for (const Case& c : std::initializer_list<Case>{
             {"no code yet", pairing_record("", 0, false), "dddddd"},
             {"default code", pairing_record("517263", 6, false), "rrrrrr"},
             {"three of six", pairing_record("517263", 3, false), "rrrddd"},
             {"a letter stays dark", pairing_record("51x263", 6, false), "rrdrrr"},
             {"the digits' ends and their neighbours", pairing_record("/9:0/9", 6, false), "drdrdr"},
             {"paired with no code", pairing_record("", 0, true), "gggggg"},
             {"paired with a code", pairing_record("517263", 6, true), "gggggg"},
             {"length past six reads six", pairing_record("517263", 9, false), "rrrrrr"},
         }) {
        EXPECT_EQ(slot_states(c.s, 0.3f), c.want) << c.name;
    }
}

TEST(VrPairingPedestal, PlacementPulseAndRange) {
    // Slot 0 sits at local (-0.105, 0.055, 0.021) on the tilted tablet.
    MeshBatch b;
    b.vertex_budget = kTabletRoomyBudget;
    b.record_shadow_ranges = 1;
    b.add_vr_account_pairing_pedestal(pairing_record("517263", 6, false), 0.0f);
    const auto slots = slots_of(b);
    ASSERT_EQ(slots.size(), 6u);
    Vec3 centre{};
    // The mean of the 36 vertices is the box centre: the two triangles of a face count two
    // opposite corners twice, which keeps the average in the middle of that face.
    for (const GpuVertex& v : slots[0]) centre = centre + pos_of(v);
    centre = centre * (1.0f / static_cast<float>(slots[0].size()));
    const Vec3 want = Transform{kPairingTabletPos, kPairingTabletRot}.transform_point({-0.105f, 0.055f, 0.021f});
    EXPECT_NEAR(length(centre - want), 0.0f, 1e-4f);
    // The tablet's face (local +z) looks toward +x and 34 degrees up.
    const Vec3 face = kPairingTabletRot.rotate({0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(face.y, std::sin(34.0f * kPi / 180.0f), 1e-4f);
    // At 34 degrees of tilt the level part of the facing is cos(34°), about 0.83, so x above 0.8
    // leaves little room for a turn toward z.
    EXPECT_GT(face.x, 0.8f);
    // One range of its own that casts sun shadows only.
    ASSERT_FALSE(b.shadow_ranges.empty());
    EXPECT_EQ(b.shadow_ranges.front().late_surface, 0);
    EXPECT_EQ(b.shadow_ranges.front().sun_shadow_only, 1);
    // The pulse spans 0.76 .. 1 at 4.2 rad/s; the slate never pulses.
    EXPECT_FLOAT_EQ(pairing_pulse(0.0f), 0.88f);
    // The sine peaks a quarter period in, at about 0.374 s, and is lowest at about 1.122 s.
    EXPECT_NEAR(pairing_pulse(kPi / 2.0f / 4.2f), 1.0f, 1e-6f);
    EXPECT_NEAR(pairing_pulse(3.0f * kPi / 2.0f / 4.2f), 0.76f, 1e-6f);
    // At 1.234 s the pulse is near 0.77, so slate that was scaled by it would miss its exact
    // colour and read as '?'.
    EXPECT_EQ(slot_states(pairing_record("517", 3, false), 1.234f), "rrrddd");
}

TEST(VrPairingPedestal, WholeOrNothingAtTheBudget) {
    MeshBatch full;
    full.vertex_budget = kTabletRoomyBudget;
    full.add_vr_account_pairing_pedestal(pairing_record("517263", 6, false), 0.5f);
    const size_t n = full.vertices.size();
    ASSERT_GT(n, 0u);
    // The room left must be more than 360: exactly 360 draws nothing, and one more draws the whole
    // tablet. A tablet cut off partway is not an accepted result.
    for (const uint64_t room : {uint64_t{360}, uint64_t{361}, uint64_t{0}}) {
        MeshBatch b;
        // The batch starts with 100 vertices because the budget is a total for the batch, so what
        // is already there counts against it.
        b.vertices.resize(100);
        b.vertex_budget = 100 + room;
        b.add_vr_account_pairing_pedestal(pairing_record("517263", 6, false), 0.5f);
        EXPECT_EQ(b.vertices.size() - 100, room > 360 ? n : 0u) << room;
    }
}

TEST(VrPairingPedestal, GoldenBytes) {
    MeshBatch b;
    b.vertex_budget = kTabletRoomyBudget;
    // Four of the six digits are entered, so the digest covers both glowing and dark slots.
    b.add_vr_account_pairing_pedestal(pairing_record("517263", 4, false), 0.75f);
    EXPECT_EQ(vertex_digest(b.vertices), 0x24d64c4e036984b9ull) << std::hex << vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
