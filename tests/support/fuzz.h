#pragma once
// Hostile-input driver for decoders: every prefix of valid messages, random
// bit flips of them, and random buffers. Run under the sanitizers, any
// out-of-bounds read or bad allocation aborts the test.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace tw::testing {

using DecodeFn = std::function<void(const uint8_t*, size_t)>;

inline void fuzz_decoder(const std::vector<std::vector<uint8_t>>& seeds, const DecodeFn& decode,
                         uint32_t rng_seed = 12345, int mutations_per_seed = 400,
                         int random_buffers = 400) {
    std::mt19937 rng(rng_seed);
    for (const std::vector<uint8_t>& s : seeds) {
        // Every truncation, each in its own exactly-sized heap block so that
        // a read one past the end is caught.
        for (size_t n = 0; n <= s.size(); ++n) {
            std::vector<uint8_t> cut(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
            cut.shrink_to_fit();
            decode(cut.data(), cut.size());
        }
        if (s.empty()) continue;
        for (int i = 0; i < mutations_per_seed; ++i) {
            std::vector<uint8_t> m = s;
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int f = 0; f < flips; ++f) {
                // Keep the header most of the time so the body gets exercised.
                const size_t lo = (rng() % 4 != 0 && m.size() > 7) ? 7 : 0;
                const size_t at = lo + rng() % (m.size() - lo);
                m[at] = static_cast<uint8_t>(rng());
            }
            if (rng() % 3 == 0) m.resize(rng() % (m.size() + 1));
            m.shrink_to_fit();
            decode(m.data(), m.size());
        }
        for (int i = 0; i < random_buffers / static_cast<int>(seeds.size() + 1) + 1; ++i) {
            std::vector<uint8_t> m(rng() % (s.size() * 2 + 16));
            for (uint8_t& b : m) b = static_cast<uint8_t>(rng());
            if (m.size() >= 7) {  // a valid header over random bytes
                for (size_t k = 0; k < 7; ++k) m[k] = s[k];
            }
            decode(m.data(), m.size());
        }
    }
}

}  // namespace tw::testing
