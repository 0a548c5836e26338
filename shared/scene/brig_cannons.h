// Where the broadside brig's six cannons stand on its deck: both programs
// place their touch-holes (the server to light a fuse, the client to draw
// the burning fuse's glow) from this one table.
#pragma once

namespace tw {

// Deck z (ship-local, metres) of cannon k for k mod 3 = 0, 1, 2; cannons
// 0-2 stand on the port side, 3-5 on the starboard side.
inline constexpr float kBroadsideBrigCannonZ[3] = {-4.2f, 0.0f, 4.2f};
// Their distance to either side of the keel (ship-local x, metres).
inline constexpr float kBroadsideBrigCannonX_m = 2.18f;

}  // namespace tw
