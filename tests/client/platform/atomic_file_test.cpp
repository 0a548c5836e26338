/*
 * Checks on a real folder that an atomic write either replaces the target completely or leaves it
 * untouched, with the mode asked for and no stray file beside it. It also checks the write loop
 * through fake write functions, and the bounded reader's size limit and refusals. Each test gets
 * its own folder, made before it and removed after it.
 */
#include "client/platform/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace tw {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's folder.
        dir_ = fs::temp_directory_path() /
               ("tw_atomic_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by a broken-off run is cleared first; stray
        // files would spoil the entry count.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A file that cannot be opened reads as an empty string, so compare with the expected content
    // rather than with emptiness.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
    fs::path dir_;
};

TEST_F(AtomicFile, ReplacesWithTheModeAskedAndLeavesNoTemporaryFile) {
    const fs::path p = dir_ / "ticket.cfg";
    std::string err;
    // The first write uses the plain mode, so the second has to replace the mode as well as the
    // content.
    ASSERT_TRUE(platform_io::write_file_atomic(p, "old", 3, platform_io::kPlainFileMode, &err)) << err;
    const mode_t old_umask = ::umask(0);  // a permissive umask must not widen a secret file
    ASSERT_TRUE(platform_io::write_file_atomic(p, "new\n", 4, platform_io::kSecretFileMode, &err)) << err;
    ::umask(old_umask);
    EXPECT_EQ(slurp(p), "new\n");
    struct stat st{};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the target may be left: a temporary file would make this 2.
    EXPECT_EQ(entries(), 1u);
}

// A symbolic link planted at the target is replaced, never written through.
TEST_F(AtomicFile, NeverWritesThroughASymbolicLink) {
    const fs::path victim = dir_ / "victim";
    std::ofstream(victim) << "keep";
    const fs::path p = dir_ / "prefs.cfg";
    fs::create_symlink(victim, p);
    ASSERT_TRUE(platform_io::write_file_atomic(p, "x", 1, platform_io::kPlainFileMode, nullptr));
    EXPECT_EQ(slurp(victim), "keep");
    // is_symlink looks at the entry itself without following it, so this shows that the link is
    // gone, not just that its content changed.
    EXPECT_FALSE(fs::is_symlink(p));
    EXPECT_EQ(slurp(p), "x");
}

TEST_F(AtomicFile, AFailedWriteLeavesTheTargetAsItWas) {
    const fs::path p = dir_ / "sub" / "f.cfg";  // the folder does not exist
    std::string err;
    EXPECT_FALSE(platform_io::write_file_atomic(p, "x", 1, platform_io::kPlainFileMode, &err));
    EXPECT_NE(err.find("cannot create"), std::string::npos);
    fs::create_directories(p.parent_path());
    // The file itself stays writable; only its folder gets locked. A writer that fell back to
    // writing in place would succeed and be caught by the content check.
    std::ofstream(p) << "before";
    ::chmod(p.parent_path().c_str(), 0500);  // no new file may be created beside it
    // Root ignores folder permissions, so the failure can only be expected for other users. The
    // folder is unlocked afterwards so that TearDown can empty it.
    if (::geteuid() != 0) {
        EXPECT_FALSE(platform_io::write_file_atomic(p, "after", 5, platform_io::kPlainFileMode, &err));
        EXPECT_EQ(slurp(p), "before");
    }
    ::chmod(p.parent_path().c_str(), 0700);
}

// A device that takes no byte (a write of 0) fails the file at once: asking
// again would take none either, so the writer would spin for ever. Partial
// writes go on until every byte is taken.
struct FakeWrites {
    // The write hook is a plain function with no context argument, so its record is static and has
    // to be reset before each use.
    static inline int calls = 0;
    static inline std::string taken;
    static ssize_t refuse_once(int, const void* data, size_t size) {
        // Only the first call refuses. A writer that tried again would succeed and fail the test,
        // instead of hanging it.
        if (calls++ == 0) return 0;
        taken.append(static_cast<const char*>(data), size);
        return static_cast<ssize_t>(size);
    }
    // Ignores the size and takes one byte, so the caller must move its pointer on by the returned
    // count: "abcd" needs four calls.
    static ssize_t one_byte(int, const void* data, size_t) {
        ++calls;
        taken.push_back(*static_cast<const char*>(data));
        return 1;
    }
};

TEST_F(AtomicFile, AWriteThatTakesNothingFailsAndPartialWritesGoOn) {
    FakeWrites::calls = 0;
    FakeWrites::taken.clear();
    // The descriptor -1 is never used, because the fakes ignore it.
    EXPECT_FALSE(platform_io::detail::write_fully(-1, "abc", 3, &FakeWrites::refuse_once));
    EXPECT_EQ(FakeWrites::calls, 1) << "no second try after a write of 0";
    EXPECT_TRUE(FakeWrites::taken.empty());
    FakeWrites::calls = 0;
    FakeWrites::taken.clear();
    EXPECT_TRUE(platform_io::detail::write_fully(-1, "abcd", 4, &FakeWrites::one_byte));
    EXPECT_EQ(FakeWrites::calls, 4);
    EXPECT_EQ(FakeWrites::taken, "abcd");
}

TEST_F(AtomicFile, BoundedReadsCutAndRefuseLinksAndFolders) {
    const fs::path p = dir_ / "big";
    std::ofstream(p) << std::string(100, 'a');
    std::string out;
    bool truncated = false;
    // A file over the limit is no failure: the call returns true with the first 40 of 100 bytes
    // and sets the flag.
    ASSERT_TRUE(platform_io::read_file_bounded(p, 40, out, &truncated));
    EXPECT_EQ(out.size(), 40u);
    EXPECT_TRUE(truncated);
    // A limit equal to the size is not a cut, so the flag set by the previous call must be cleared
    // again.
    ASSERT_TRUE(platform_io::read_file_bounded(p, 100, out, &truncated));
    EXPECT_FALSE(truncated);
    // The link leads to a file that was just read without trouble, so the refusal is due to the
    // link alone.
    fs::create_symlink(p, dir_ / "link");
    EXPECT_FALSE(platform_io::read_file_bounded(dir_ / "link", 100, out, nullptr));
    EXPECT_FALSE(platform_io::read_file_bounded(dir_, 100, out, nullptr));
    EXPECT_FALSE(platform_io::read_file_bounded(dir_ / "missing", 100, out, nullptr));
}

}  // namespace
}  // namespace tw
