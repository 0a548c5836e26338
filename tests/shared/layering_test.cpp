// The areas of the shared core depend in one direction: a file of an area
// (and the tests of that area) includes headers of its own area and of the
// areas below it only, and nothing in shared/ includes server/ or client/.
// The area order is the one the build declares (TW_AREA_ORDER, lowest first).
// The client (client/ and tests/client/) includes shared/ and client/ only,
// never server/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Defined by the unit the build generates from every header of shared/.
int tw_all_shared_headers_count();

namespace tw {
namespace {

std::vector<std::string> split_csv(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t comma = s.find(',', start);
        const size_t end = comma == std::string::npos ? s.size() : comma;
        if (end > start) out.push_back(s.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Rank of an area in the order; -1 for a name the order does not hold.
int rank_of(const std::vector<std::string>& order, const std::string& area) {
    const auto it = std::find(order.begin(), order.end(), area);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// The path named by an #include line ("..." or <...>), or empty when the
// line is no include directive.
std::string included_path(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return {};
    const char close = line[i] == '"' ? '"' : '>';
    const size_t end = line.find(close, i + 1);
    if (end == std::string::npos) return {};
    return line.substr(i + 1, end - i - 1);
}

// The area folder of a path "shared/<area>/..." relative to a root, or empty.
std::string area_of(const std::string& rel, const std::string& prefix) {
    if (rel.compare(0, prefix.size(), prefix) != 0) return {};
    const size_t slash = rel.find('/', prefix.size());
    if (slash == std::string::npos) return {};
    return rel.substr(prefix.size(), slash - prefix.size());
}

// Every include that breaks the direction, as "file: reason" lines. Scans
// shared/<area>/ and tests/shared/<area>/ under root.
std::vector<std::string> layering_violations(const fs::path& root, const std::vector<std::string>& order) {
    std::vector<std::string> out;
    for (const char* top : {"shared", "tests/shared"}) {
        const fs::path dir = root / top;
        if (!fs::is_directory(dir)) continue;
        const bool in_shared = std::string(top) == "shared";
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            const std::string area = area_of(rel, std::string(top) + "/");
            if (area.empty()) continue;  // files beside the area folders (this check)
            const int own = rank_of(order, area);
            if (own < 0) {
                out.push_back(rel + ": folder of no declared area");
                continue;
            }
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string inc = included_path(line);
                if (inc.empty()) continue;
                if (in_shared && (inc.rfind("server/", 0) == 0 || inc.rfind("client/", 0) == 0)) {
                    out.push_back(rel + ": includes " + inc + " (shared/ includes no program code)");
                    continue;
                }
                const std::string target = area_of(inc, "shared/");
                if (target.empty()) continue;
                const int r = rank_of(order, target);
                if (r < 0) {
                    out.push_back(rel + ": includes " + inc + " of no declared area");
                } else if (r > own) {
                    out.push_back(rel + ": " + area + " includes " + inc + " of the higher area " + target);
                }
            }
        }
    }
    for (const char* top : {"client", "tests/client"}) {
        const fs::path dir = root / top;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string inc = included_path(line);
                if (inc.rfind("server/", 0) == 0)
                    out.push_back(rel + ": includes " + inc + " (the client includes no server code)");
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Layering, TheAreaOrderIsDeclared) {
    const std::vector<std::string> order = split_csv(TW_AREA_ORDER);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), "base");
    for (const std::string& a : order) EXPECT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / "shared" / a)) << a;
}

TEST(Layering, NoAreaIncludesAHigherOne) {
    const std::vector<std::string> order = split_csv(TW_AREA_ORDER);
    ASSERT_TRUE(fs::is_directory(fs::path(TW_SOURCE_DIR) / "shared"));
    const std::vector<std::string> bad = layering_violations(TW_SOURCE_DIR, order);
    std::string all;
    for (const std::string& b : bad) all += b + "\n";
    EXPECT_TRUE(bad.empty()) << all;
}

// Every header of shared/ compiles together with all the others (the build
// fails otherwise); this checks that the generated unit holds all of them.
TEST(AllHeaders, OneUnitHoldsEveryHeader) {
    int n = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(TW_SOURCE_DIR) / "shared")) {
        if (e.is_regular_file() && e.path().extension() == ".h") ++n;
    }
    EXPECT_GT(n, 0);
    EXPECT_EQ(tw_all_shared_headers_count(), n);
}

// The check itself, over a small tree written to a scratch folder.
class LayeringCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / (std::string("tw_layering_") + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const std::string& rel, const std::string& text) {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::vector<std::string> check() { return layering_violations(root_, {"base", "low", "high"}); }
    fs::path root_;
};

TEST_F(LayeringCheck, CasesOneFileEach) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        bool flagged;
    };
    for (const Case& c : std::initializer_list<Case>{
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
             {"client includes server", "client/main/a.cpp", "#include \"server/hub/hub.h\"\n", true},
             {"client test includes server", "tests/client/main/a_test.cpp", "#include <server/sim/r.h>\n", true},
             {"client includes shared and client", "client/render/a.h",
              "#include \"shared/base/math.h\"\n#include \"client/platform/gfx.h\"\n", false},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        write(c.file, c.text);
        EXPECT_EQ(check().size(), c.flagged ? 1u : 0u);
    }
}

TEST_F(LayeringCheck, ReportsEveryOffenceOnce) {
    write("shared/base/a.h", "#include \"shared/low/x.h\"\n#include \"shared/high/y.h\"\n#include \"shared/base/z.h\"\n");
    write("shared/high/b.cpp", "#include \"shared/low/x.h\"\n");
    const std::vector<std::string> bad = check();
    ASSERT_EQ(bad.size(), 2u);
    const auto names = [&](const char* inc) {
        return std::count_if(bad.begin(), bad.end(),
                             [&](const std::string& b) { return b.find(inc) != std::string::npos; });
    };
    EXPECT_EQ(names("shared/base/a.h: base includes shared/low/x.h"), 1);
    EXPECT_EQ(names("shared/base/a.h: base includes shared/high/y.h"), 1);
}

}  // namespace
}  // namespace tw
