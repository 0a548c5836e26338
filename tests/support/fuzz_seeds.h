#pragma once
// Seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/) are made by
// encoding real records, never typed by hand. A test builds them and checks
// that every committed seed still equals what the encoders write today; run
// it with TW_WRITE_FUZZ_SEEDS=1 to write them afresh after a format change.
// Files a fuzzing run added to a folder (inputs that once crashed) are left
// alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tw::testing {

using FuzzSeed = std::pair<std::string, std::vector<uint8_t>>;  // file name, bytes

inline std::vector<uint8_t> seed_bytes(const std::string& s) { return {s.begin(), s.end()}; }

inline void check_or_write_fuzz_seeds(const std::string& target, const std::vector<FuzzSeed>& seeds) {
    const std::string dir = std::string(TW_TEST_DATA_DIR) + "/../fuzz/corpus/" + target;
    const bool write = std::getenv("TW_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : seeds) {
        const std::string path = dir + "/" + name;
        if (write) {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(f.good()) << path;
            continue;
        }
        std::ifstream f(path, std::ios::binary);
        ASSERT_TRUE(f.is_open()) << path << " is missing; TW_WRITE_FUZZ_SEEDS=1 writes it";
        const std::vector<uint8_t> have{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(have == bytes) << path << " differs from what the encoders write now; TW_WRITE_FUZZ_SEEDS=1 "
                                   << "writes it afresh";
    }
}

}  // namespace tw::testing
