// The client session stands on the shared core alone: no file of it includes
// a server header (the client never links server/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(ClientSessionLayering, NoServerIncludes) {
    const std::filesystem::path root = std::filesystem::path(TW_TEST_DATA_DIR).parent_path().parent_path();
    int files = 0;
    for (const char* dir : {"client/session", "tools/session_driver"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / dir)) {
            if (!e.is_regular_file()) continue;
            ++files;
            std::ifstream f(e.path());
            for (std::string line; std::getline(f, line);) {
                if (line.rfind("#include", 0) != 0) continue;
                EXPECT_EQ(line.find("\"server/"), std::string::npos) << e.path() << ": " << line;
                EXPECT_EQ(line.find("\"tools/"), std::string::npos) << e.path() << ": " << line;
            }
        }
    }
    EXPECT_GT(files, 10);
}

}  // namespace
