// The real program's start-up with the asset libraries: the built-in models
// load without a word, and verified cached kit overrides from the default
// cache folder (or the one the option names) are counted on one line; a
// file whose digest is not its name is passed over in silence.
#include "client_run.h"

#include "client/assets/glb_writer.h"
#include "shared/base/sha256.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tw {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> small_kit() {
    GlbWriteMesh m;
    m.name = "cached kit";
    m.pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normal = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.indices = {0, 1, 2};
    return write_glb({m}, "test");
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(ClientAssetStartUp, VerifiedOverridesAreCountedOnOneLine) {
    const fs::path home = test::fresh_client_home("tw_assets_e2e_");
    const fs::path cache = home / "Library" / "Caches" / "TarnWick" / "assets";
    fs::create_directories(cache);
    const std::vector<uint8_t> kit = small_kit();
    std::string hex = sha256_hex(kit.data(), kit.size());
    write_bytes(cache / (hex + ".glb"), kit);
    const std::string wrong(64, 'e');
    write_bytes(cache / (wrong + ".glb"), kit);  // named for a digest it does not have
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::ofstream(cache / "manifest_overrides.txt") << "7 " << hex << "\n60 " << hex << "\n9 " << wrong << "\n";
    test::RunResult run = test::run_client({"--exit-after-frames", "2"}, {{"TARNWICK_ASSET_CACHE_DIR", ""}}, home);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("[assets] Loaded 1 sha256-verified cached world asset(s) from " + cache.string() + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err.find("[assets]"), std::string::npos) << run.err;

    // Only the unverified file: nothing is applied and nothing is said.
    std::ofstream(cache / "manifest_overrides.txt") << "9 " << wrong << "\n";
    run = test::run_client({"--asset-cache-dir", cache.string(), "--exit-after-frames", "2"}, {}, home);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find("[assets]"), std::string::npos) << run.out;

    // A manifest past its 64 KiB cap is refused whole, even the verified pair
    // at its head: no part of a file cut short is applied.
    {
        std::ofstream m(cache / "manifest_overrides.txt");
        m << "7 " << hex << "\n" << std::string(64 * 1024, ' ');
    }
    run = test::run_client({"--asset-cache-dir", cache.string(), "--exit-after-frames", "2"}, {}, home);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find("[assets]"), std::string::npos) << run.out;
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw
