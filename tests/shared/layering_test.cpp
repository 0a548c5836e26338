// The areas of the shared core depend in one direction: a file of an area
// (and the tests of that area) includes headers of its own area and of the
// areas below it only, and nothing in shared/ includes server/ or client/.
// The areas and what each builds on are the build's (TW_AREA_GRAPH, lowest
// first); tests/support/layering.h holds the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/layering.h"

namespace fs = std::filesystem;

// Defined by the unit the build generates from every header of shared/.
int tw_all_headers_count();

namespace tw {
namespace {

using layering::Area;

// The real tree and the scratch trees both go through this call, so the cases below exercise the
// same check that guards the sources.
std::vector<std::string> layering_violations(const fs::path& root, const std::vector<Area>& areas) {
    return layering::violations(root, areas, {"shared"});
}

TEST(Layering, TheAreaOrderIsDeclared) {
    const std::vector<Area> areas = layering::parse_areas(TW_AREA_GRAPH);
    // This has to stop the test, since front() on an empty list is undefined.
    ASSERT_GE(areas.size(), 2u);
    EXPECT_EQ(areas.front().name, "base");
    EXPECT_TRUE(areas.front().deps.empty());
    // An area whose folder is not on disc would leave nothing to scan under it, so a misspelt
    // entry in the graph shows up here.
    for (const Area& a : areas) EXPECT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / a.dir)) << a.dir;
}

TEST(Layering, NoAreaIncludesAHigherOne) {
    // An empty list of offences is also what a scan of no files would give, so the test first
    // makes sure that the source folder is there.
    ASSERT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / "shared"));
    const std::vector<std::string> bad = layering_violations(TW_SOURCE_DIR, layering::parse_areas(TW_AREA_GRAPH));
    std::string all;
    for (const std::string& b : bad) all += b + "\n";
    EXPECT_TRUE(bad.empty()) << all;
}

// No file of the tree's code, tests, benchmarks or tools is an interim form
// (named or marked interim).
TEST(Layering, NoInterimFormAnywhereInTheTree) {
    ASSERT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / "shared"));
    const std::vector<std::string> bad = layering::interim_forms(TW_SOURCE_DIR, layering::code_folders());
    std::string all;
    for (const std::string& b : bad) all += b + "\n";
    EXPECT_TRUE(bad.empty()) << all;
}

// Every header of shared/ compiles together with all the others (the build
// fails otherwise); this checks that the generated unit holds all of them.
TEST(AllHeaders, OneUnitHoldsEveryHeader) {
    // n is counted from the folder when the test runs, while the other count was fixed when the
    // build generated its unit, so a header that the unit has missed makes the two differ. The
    // check above zero keeps 0 == 0 from passing.
    const int n = layering::header_count(TW_SOURCE_DIR, {"shared"});
    EXPECT_GT(n, 0);
    EXPECT_EQ(tw_all_headers_count(), n);
}

// The check itself, over a small tree written to a scratch folder.
class LayeringCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name carries the test's name, so two tests of this fixture do not write into
        // the same folder when they run at the same time.
        tree_ = std::make_unique<layering::ScratchTree>(std::string("tw_layering_") + info->name());
        root_ = tree_->root;
    }
    // Destroys the tree object, unlike tree_->reset() in the loops, which keeps it for the next
    // case. It runs even when an assertion has ended the test early.
    void TearDown() override { tree_.reset(); }
    void write(const std::string& rel, const std::string& text) { tree_->write(rel, text); }
    // The chain goes from the lowest area up, and an area may use all those before it: high may
    // include base as well as low.
    std::vector<std::string> check() { return layering_violations(root_, layering::chain("shared", {"base", "low", "high"})); }
    std::unique_ptr<layering::ScratchTree> tree_;
    fs::path root_;
};

TEST_F(LayeringCheck, CasesOneFileEach) {
    // The headers named in the includes are not written to the tree, so an include is judged by
    // its path alone. Files under tests/shared/ follow the rule of the area they test, .inc tables
    // among them.
    for (const layering::Case& c : std::initializer_list<layering::Case>{
             {"same area", "shared/low/a.h", "#include \"shared/low/b.h\"\n", false},
             {"area below", "shared/high/a.cpp", "#include \"shared/base/m.h\"\n", false},
             {"area above", "shared/low/a.cpp", "#include \"shared/high/x.h\"\n", true},
             {"area above in angle brackets", "shared/base/a.h", "#include <shared/low/x.h>\n", true},
             {"spaces around the hash", "shared/base/a.h", "  #  include \"shared/high/x.h\"\n", true},
             {"lowest includes the next one", "shared/base/a.h", "#include \"shared/low/x.h\"\n", true},
             {"server code", "shared/high/a.cpp", "#include \"server/sim/region.h\"\n", true},
             {"client code", "shared/base/a.h", "#include <client/render/mesh.h>\n", true},
             {"standard header", "shared/base/a.h", "#include <vector>\n", false},
             {"undeclared area included", "shared/high/a.h", "#include \"shared/nowhere/x.h\"\n", true},
             {"file in an undeclared area", "shared/nowhere/a.h", "#include <vector>\n", true},
             {"comment only", "shared/low/a.h", "// #include \"shared/high/x.h\"\n", false},
             {"test above its area", "tests/shared/low/a_test.cpp", "#include \"shared/high/x.h\"\n", true},
             {"test below its area", "tests/shared/high/a_test.cpp", "#include \"shared/low/x.h\"\n", false},
             {"golden table above", "tests/shared/low/g.inc", "#include \"shared/high/x.h\"\n", true},
             {"interim form of an area", "shared/interim/low/interim_a.h", "#include \"shared/base/x.h\"\n", true},
             {"interim form marked outside", "shared/low/a.h", "#pragma once\n// Interim form of x.\n", true},
             {"interim form included below", "shared/base/a.h", "#include \"shared/interim/low/interim_x.h\"\n", true},
             {"interim form named outside", "shared/low/interim_a.h", "#include <vector>\n", true},
             {"interim form beside the areas", "shared/interim_a.h", "#include <vector>\n", true},
         }) {
        SCOPED_TRACE(c.name);
        // Without this the file of the case before would stay in the tree and its offence would be
        // counted again.
        tree_->reset();
        write(c.file, c.text);
        // The count is exact: a file that offends in two ways, such as
        // shared/interim/low/interim_a.h with its folder and its name, is listed once.
        EXPECT_EQ(check().size(), c.flagged ? 1u : 0u);
    }
}

// The interim check over every code folder, whatever the file's kind.
TEST_F(LayeringCheck, InterimFormsAnywhereInTheCodeFolders) {
    // A file is interim when a folder on its path is called interim, when its name begins with
    // interim_ in small or capital letters, or when one of its comments begins with the word. The
    // last rule needs comments told apart from strings: "// Interim x" inside a literal must not
    // count, nor the word further on in a comment. Scripts are judged too, but .txt notes are not.
    for (const layering::Case& c : std::initializer_list<layering::Case>{
             {"the client's old interim home", "client/interim/world/interim_world_builders.h", "#pragma once\n", true},
             {"a plain name in an interim folder", "client/interim/world/a.cpp", "#include <vector>\n", true},
             {"a test of an interim form", "tests/client/interim/world/a_test.cpp", "#include <vector>\n", true},
             {"test support marked", "tests/support/a.h", "#pragma once\n// Interim stand-in.\n", true},
             {"a benchmark named so", "bench/interim_sea.cpp", "#include <vector>\n", true},
             {"a benchmark marked after blank lines", "bench/sea.cpp", "\n\n// Interim sea.\n", true},
             {"a tool's unit named so", "tools/world_scene/interim_views.cpp", "#include <vector>\n", true},
             {"a script named so", "tools/interim_check.py", "print()\n", true},
             {"named in capitals", "server/hub/Interim_a.h", "#pragma once\n", true},
             {"a plain benchmark", "bench/sea.cpp", "// The sea's frame.\n", false},
             {"marked only later", "tools/world_scene/a.cpp", "// A view.\n// Interim form of x.\n", true},
             {"marked after code", "client/hud/a.h", "#pragma once\nconst float k = 1;  // interim: no maximum\n", true},
             {"marked in a block comment", "client/hud/a.cpp", "int f();\n/* Interim: a stand-in */\n", true},
             {"the word inside a string", "tests/a_test.cpp", "const char* t = \"// Interim x\";  // a case\n", false},
             {"the word later in a comment", "client/a.cpp", "// Not an interim form.\n", false},
             {"a note is no source file", "tools/notes.txt", "// Interim notes\n", false},
             {"outside the code folders", "docs/interim_plan.md", "Plan\n", false},
         }) {
        SCOPED_TRACE(c.name);
        tree_->reset();
        write(c.file, c.text);
        EXPECT_EQ(layering::interim_forms(root_, layering::code_folders()).size(), c.flagged ? 1u : 0u);
    }
}

TEST_F(LayeringCheck, ReportsEveryOffenceOnce) {
    // Two of these three includes offend: base is the lowest area, so low and high both lie above
    // it, while a header of its own area is allowed. The file in high adds nothing, hence two
    // offences in all.
    write("shared/base/a.h", "#include \"shared/low/x.h\"\n#include \"shared/high/y.h\"\n#include \"shared/base/z.h\"\n");
    write("shared/high/b.cpp", "#include \"shared/low/x.h\"\n");
    const std::vector<std::string> bad = check();
    ASSERT_EQ(bad.size(), 2u);
    // Counts the messages that contain the text, so the test does not depend on the order in which
    // the offences are listed.
    const auto names = [&](const char* inc) {
        return std::count_if(bad.begin(), bad.end(),
                             [&](const std::string& b) { return b.find(inc) != std::string::npos; });
    };
    EXPECT_EQ(names("shared/base/a.h: base includes shared/low/x.h"), 1);
    EXPECT_EQ(names("shared/base/a.h: base includes shared/high/y.h"), 1);
}

}  // namespace
}  // namespace tw
