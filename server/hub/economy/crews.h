#pragma once
// Crews: small parties of at most four players with a six-character join
// code, local to this hub or copied from a crew the backend knows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::hub {

inline constexpr size_t kCrewCodeLength = 6;
inline constexpr uint8_t kCrewMaxMembers = 4;
inline constexpr double kCrewCodeLifetimeS = 3600.0;
inline constexpr double kBackendCrewCodeLifetimeS = 7200.0;
inline constexpr double kCrewCreateSpacingS = 2.0;
inline constexpr double kCrewJoinSpacingS = 20.0;
inline constexpr double kCrewJoinBlockS = 10.0;
inline constexpr size_t kCrewResolveQueueCap = 64;
inline constexpr float kCrewFollowDistanceM = 1.45f;

struct CrewGroup {
    uint32_t id = 0;
    std::string code;                 // emptied when it expires
    uint64_t leader = 0;
    std::vector<uint64_t> members;    // in join order, the leader included
    bool vesk_bound = false;          // a local copy of a crew the backend registered
    double expires_at = 0.0;          // hub clock; 0 or less never
    uint8_t max_members = kCrewMaxMembers;
};

struct CrewJoinRateState {
    uint8_t failures = 0;             // consecutive failed code lookups
    double blocked_until = 0.0;
    double last_join_at = -1e9;
    double last_create_at = -1e9;
};

// Letters and digits of the code, upper-cased, in order.
std::string normalize_crew_code(std::string_view code);

}  // namespace tw::hub
