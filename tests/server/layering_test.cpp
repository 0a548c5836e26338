// The areas of the server depend in one direction, as those of the shared
// core do: a file of an area (and the tests of that area) includes headers of
// its own area and of the areas its library builds on only (the physics layer
// builds on shared/base alone; the region simulation on it and the shared
// core; the sync worker on the region simulation; the hub on both; the
// program on the hub). No file of the server is an interim form.
// Every header of shared/ and server/ compiles together in one unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/layering.h"

namespace fs = std::filesystem;

// Defined by the unit the build generates from every header of shared/ and server/.
int tw_all_headers_count();

namespace tw {
namespace {

using layering::Area;

TEST(ServerLayering, TheServerAreasAreDeclared) {
    const std::vector<Area> areas = layering::parse_areas(TW_AREA_GRAPH);
    int server = 0;
    for (const Area& a : areas) {
        EXPECT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / a.dir)) << a.dir;
        if (a.dir.rfind("server/", 0) == 0) ++server;
    }
    EXPECT_GE(server, 5);
}

TEST(ServerLayering, NoAreaIncludesAgainstTheDirection) {
    const std::vector<std::string> bad =
        layering::violations(TW_SOURCE_DIR, layering::parse_areas(TW_AREA_GRAPH), {"shared", "server"});
    std::string all;
    for (const std::string& b : bad) all += b + "\n";
    EXPECT_TRUE(bad.empty()) << all;
}

TEST(ServerAllHeaders, OneUnitHoldsEveryHeader) {
    const int n = layering::header_count(TW_SOURCE_DIR, {"shared", "server"});
    EXPECT_GT(n, layering::header_count(TW_SOURCE_DIR, {"shared"}));
    EXPECT_EQ(tw_all_headers_count(), n);
}

// The check itself, over a small server tree written to a scratch folder:
// physics builds on base; sim on physics and martial; sync on sim; hub on
// sim and sync; main on hub and sync.
class ServerLayeringCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        tree_ = std::make_unique<layering::ScratchTree>(std::string("tw_server_layering_") + info->name());
        root_ = tree_->root;
    }
    void TearDown() override { tree_.reset(); }
    void write(const std::string& rel, const std::string& text) { tree_->write(rel, text); }
    std::vector<std::string> check() {
        return layering::violations(root_,
                                    layering::parse_areas("base:shared/base:,martial:shared/martial:base,"
                                                          "physics:server/physics:base,"
                                                          "sim:server/sim:physics+martial,sync:server/sync:sim,"
                                                          "hub:server/hub:sim+sync,main:server/main:hub+sync"),
                                    {"shared", "server"});
    }
    std::unique_ptr<layering::ScratchTree> tree_;
    fs::path root_;
};

TEST_F(ServerLayeringCheck, CasesOneFileEach) {
    for (const layering::Case& c : std::initializer_list<layering::Case>{
             {"sub-folders of one area", "server/sim/combat/a.cpp", "#include \"server/sim/core/r.h\"\n", false},
             {"and back", "server/sim/core/r.cpp", "#include \"server/sim/combat/a.h\"\n", false},
             {"the shared core below", "server/sim/core/r.h", "#include \"shared/martial/m.h\"\n", false},
             {"through another area", "server/hub/h.cpp", "#include \"server/physics/p.h\"\n", false},
             {"two areas down", "server/main/m.cpp", "#include \"shared/base/b.h\"\n", false},
             {"physics above its base", "server/physics/p.h", "#include \"shared/martial/m.h\"\n", true},
             {"region includes the hub", "server/sim/world/w.cpp", "#include \"server/hub/h.h\"\n", true},
             {"sync includes the hub", "server/sync/s.cpp", "#include \"server/hub/h.h\"\n", true},
             {"hub includes the program", "server/hub/h.cpp", "#include \"server/main/m.h\"\n", true},
             {"shared includes the server", "shared/martial/m.h", "#include \"server/physics/p.h\"\n", true},
             {"undeclared server folder", "server/nowhere/a.h", "#include <vector>\n", true},
             {"undeclared server include", "server/hub/h.h", "#include \"server/nowhere/x.h\"\n", true},
             {"interim form of the hub", "server/interim/hub/interim_a.cpp", "#include \"server/hub/h.h\"\n", true},
             {"interim form named outside", "server/sim/core/interim_a.cpp", "#include <vector>\n", true},
             {"interim folder, plain name", "server/interim/sim/a.h", "#include <vector>\n", true},
             {"interim form marked outside", "server/hub/a.h", "#pragma once\n// Interim form of x.\n", true},
             {"interim marked only later", "server/hub/a.h", "#pragma once\n// Hub.\n// Interim form of x.\n", true},
             {"a test of an interim form", "tests/server/interim/sim/a_test.cpp", "#include \"server/sim/core/r.h\"\n",
              true},
             {"a test above its area", "tests/server/sync/s_test.cpp", "#include \"server/hub/h.h\"\n", true},
             {"a test's own support", "tests/server/hub/h_test.cpp", "#include \"server/sim/support.h\"\n", false},
             {"tools and libraries", "server/main/m.cpp", "#include \"tools/test_client/c.h\"\n#include <enet/enet.h>\n",
              false},
         }) {
        SCOPED_TRACE(c.name);
        tree_->reset();
        write(c.file, c.text);
        EXPECT_EQ(check().size(), c.flagged ? 1u : 0u);
    }
}

}  // namespace
}  // namespace tw
