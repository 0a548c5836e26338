// The client's areas depend in one direction, as the server's do: a file of an
// area (and its tests) includes headers of its own area, of the areas its
// library builds on and of the shared core, and never anything of server/.
// No file of the client is an interim form, not even in an interim folder.
// Every header of shared/ and client/ compiles together in one unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/layering.h"

namespace fs = std::filesystem;

// Defined by the unit the build generates from every header of shared/ and client/.
int tw_all_headers_count();

namespace tw {
namespace {

using layering::Area;

TEST(ClientLayering, TheClientAreasAreDeclared) {
    const std::vector<Area> areas = layering::parse_areas(TW_AREA_GRAPH);
    int client = 0;
    for (const Area& a : areas) {
        EXPECT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / a.dir)) << a.dir;
        if (a.dir.rfind("client/", 0) == 0) ++client;
    }
    EXPECT_GE(client, 3);
}

TEST(ClientLayering, NoAreaIncludesAgainstTheDirection) {
    const std::vector<std::string> bad =
        layering::violations(TW_SOURCE_DIR, layering::parse_areas(TW_AREA_GRAPH), {"shared", "client"});
    std::string all;
    for (const std::string& b : bad) all += b + "\n";
    EXPECT_TRUE(bad.empty()) << all;
}

TEST(ClientAllHeaders, OneUnitHoldsEveryHeader) {
    const int n = layering::header_count(TW_SOURCE_DIR, {"shared", "client"});
    EXPECT_GT(n, layering::header_count(TW_SOURCE_DIR, {"shared"}));
    EXPECT_EQ(tw_all_headers_count(), n);
}

// The mesh room keeps its builders in sub-folders by what they build, over
// the batch and its primitives: no file lies loose in the room, and the batch
// includes nothing of the other sub-folders (the shape generators below it
// are a room of their own, client/shapes).
TEST(ClientLayering, MeshBuildersStandInTheirSubFoldersOverTheBatch) {
    const fs::path mesh = fs::path(TW_SOURCE_DIR) / "client" / "mesh";
    std::string loose, upward;
    for (const fs::directory_entry& e : fs::directory_iterator(mesh))
        if (e.is_regular_file()) loose += e.path().filename().string() + " ";
    for (const fs::directory_entry& e : fs::directory_iterator(mesh / "batch")) {
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const std::string tag = "#include \"client/mesh/";
            if (line.rfind(tag, 0) == 0 && line.compare(tag.size(), 6, "batch/") != 0)
                upward += e.path().filename().string() + ": " + line + "\n";
        }
    }
    EXPECT_EQ(loose, "");
    EXPECT_EQ(upward, "");
}

// The check over a small client tree: platform builds on the shared core;
// session on the shared core; main on platform.
TEST(ClientLayeringCheck, CasesOneFileEach) {
    layering::ScratchTree tree("tw_client_layering_cases");
    const std::vector<Area> areas = layering::parse_areas(
        "base:shared/base:,martial:shared/martial:base,client_session:client/session:martial,"
        "client_platform:client/platform:martial,client_main:client/main:client_platform");
    for (const layering::Case& c : std::initializer_list<layering::Case>{
             {"main uses platform", "client/main/a.cpp", "#include \"client/platform/gfx.h\"\n", false},
             {"platform uses the shared core", "client/platform/a.h", "#include \"shared/base/math.h\"\n", false},
             {"platform includes main", "client/platform/a.cpp", "#include \"client/main/a.h\"\n", true},
             {"client includes server", "client/main/a.cpp", "#include \"server/hub/hub.h\"\n", true},
             {"client test includes server", "tests/client/main/a_test.cpp", "#include <server/sim/r.h>\n", true},
             {"interim form in an interim folder", "client/interim/main/interim_a.cpp", "#include \"client/main/a.h\"\n",
              true},
             {"a test of an interim form", "tests/client/interim/main/interim_a_test.cpp",
              "#include \"client/interim/main/interim_a.h\"\n", true},
             {"interim folder, plain name", "client/interim/world/a.cpp", "#include \"client/main/a.h\"\n", true},
             {"include of an interim folder", "client/main/a.cpp", "#include \"client/interim/main/interim_a.h\"\n", true},
             {"interim form named outside", "client/main/interim_a.cpp", "#include <vector>\n", true},
             {"interim form marked outside", "client/main/a.h", "#pragma once\n// Interim stand-in.\n", true},
         }) {
        SCOPED_TRACE(c.name);
        tree.reset();
        tree.write(c.file, c.text);
        EXPECT_EQ(layering::violations(tree.root, areas, {"shared", "client"}).size(), c.flagged ? 1u : 0u);
    }
}

}  // namespace
}  // namespace tw
