#pragma once
// A test fixture whose HOME is a fresh folder of its own for the length of
// one test, so that the preference and key map files land there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tw::test {

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("tw_prefs_home_" + std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("HOME", old_home_.c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
    std::string old_home_;
};

}  // namespace tw::test
