/*
 * Gives a test its own folder under /tmp, whole-file reading and writing, and a polling wait for
 * work done on other threads.
 */
#pragma once
// A private scratch folder per test, removed afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>

namespace tw::test {

struct ScratchDir {
    std::string path;
    ScratchDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/tw_sync_test_XXXXXX";
        const char* p = ::mkdtemp(tmpl);
        path = p ? p : "";
    }
    ~ScratchDir() {
        // With an error_code, remove_all reports file system errors instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// A file that cannot be opened reads as empty text, the same as an empty file.
inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ::chmod(path.c_str(), 0600);
}

// Polls `done` every 2 ms until it holds or the time is up; its last answer.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace tw::test
