#pragma once
// The region set pieces that ride in the snapshot's tagged blocks: the hub
// colosseum and the lift in the four region structure values, the quest site
// in the goal block's region flags and its two markers. Both programs pack
// and read them here, so the layout lives in one place.
#include <bit>
#include <cstdint>

namespace tw {

// The colosseum's bytes and the lift, as the snapshot carries them.
struct ColosseumSnapshotView {
    uint8_t water_level = 0;   // water level x 255; the pool stands at -1.6 + 7.8 x byte / 255 m
    uint8_t sluice = 0;        // 1 while the sluice is shut
    uint8_t floor_doors = 0;   // floor doors x 255 (0 open, 255 closed)
    uint8_t horn = 0;          // horn countdown x 0.5 x 255
    uint8_t wave_pattern = 0;  // 0-2
    uint8_t match_state = 0;   // 0 idle, 1 running, 2 red won, 3 blue won
    uint8_t red_wins = 0;
    uint8_t blue_wins = 0;
    float match_time_s = 0.0f;
    uint8_t lift_level = 0;    // the mausoleum lift, 0 top .. 255 bottom
    bool operator==(const ColosseumSnapshotView&) const = default;
};

inline void pack_colosseum_view(const ColosseumSnapshotView& v, uint32_t (&values)[4]) {
    values[0] = uint32_t{v.water_level} | uint32_t{v.sluice} << 8 | uint32_t{v.floor_doors} << 16 |
                uint32_t{v.horn} << 24;
    values[1] = uint32_t{v.wave_pattern} | uint32_t{v.match_state} << 8 | uint32_t{v.red_wins} << 16 |
                uint32_t{v.blue_wins} << 24;
    values[2] = std::bit_cast<uint32_t>(v.match_time_s);
    values[3] = v.lift_level;
}

inline ColosseumSnapshotView unpack_colosseum_view(const uint32_t (&values)[4]) {
    ColosseumSnapshotView v;
    v.water_level = static_cast<uint8_t>(values[0]);
    v.sluice = static_cast<uint8_t>(values[0] >> 8);
    v.floor_doors = static_cast<uint8_t>(values[0] >> 16);
    v.horn = static_cast<uint8_t>(values[0] >> 24);
    v.wave_pattern = static_cast<uint8_t>(values[1]);
    v.match_state = static_cast<uint8_t>(values[1] >> 8);
    v.red_wins = static_cast<uint8_t>(values[1] >> 16);
    v.blue_wins = static_cast<uint8_t>(values[1] >> 24);
    v.match_time_s = std::bit_cast<float>(values[2]);
    v.lift_level = static_cast<uint8_t>(values[3]);
    return v;
}

// The viewer's carried cut stone (low byte) and iron ore (high byte), in the
// extensions' structure word.
inline uint16_t pack_carried_stone_iron(uint8_t cut_stone, uint8_t iron) {
    return static_cast<uint16_t>(cut_stone | iron << 8);
}
inline uint8_t carried_cut_stone_of(uint16_t word) { return static_cast<uint8_t>(word); }
inline uint8_t carried_iron_of(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// Bits of the goal block's region flags. The unsealed bit travels only with
// the contraption bit. Marker a is the basecamp point; marker b the captive's
// point when there is a captive, else the barrow portcullis.
inline constexpr uint8_t kQuestFlagBasecamp = 1;
inline constexpr uint8_t kQuestFlagBasecampLit = 2;
inline constexpr uint8_t kQuestFlagContraption = 4;
inline constexpr uint8_t kQuestFlagUnsealed = 8;
inline constexpr uint8_t kQuestFlagCaptive = 16;
inline constexpr uint8_t kQuestFlagCaptiveFreed = 32;
inline constexpr uint8_t kQuestFlagGeneratedLevel = 64;

}  // namespace tw
