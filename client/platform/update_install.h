// Installing a downloaded update: the archive's length and SHA-256 are
// checked against the manifest before anything is written; it is staged in a
// private folder beside the installed program and unpacked there only (no
// absolute name, no ".." component; a link of any kind is skipped, never
// made); the new program is
// swapped in by rename over the old one, the old one kept as ".old" until the
// swap has held; the staging folder is removed on every way out. Also the
// small file helpers the updater uses when it is configured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/platform/update_manifest.h"

namespace platform {

namespace fs = std::filesystem;

// Failure texts, shown as the updater's state message.
inline constexpr const char* kInstallNoExecutable = "Executable path is unknown";
inline constexpr const char* kInstallEmptyArchive = "Downloaded archive is empty";
inline constexpr const char* kInstallLengthMismatch = "Downloaded archive byte length mismatch";
inline constexpr const char* kInstallDigestFailed = "SHA-256 checksum verification failed";
inline constexpr const char* kInstallReadOnly = "Install directory is read-only";
inline constexpr const char* kInstallNoStaging = "Cannot create update staging directory";
inline constexpr const char* kInstallCannotWrite = "Cannot write staged archive";
inline constexpr const char* kInstallCannotFlush = "Failed flushing staged archive to disk";
inline constexpr const char* kInstallForkFailed = "fork() failed for archive extractor";
inline constexpr const char* kInstallExtractorFailed = "Archive extractor exited with error";
inline constexpr const char* kInstallUnsafeEntry = "Update archive holds an unsafe entry";
inline constexpr const char* kInstallBundleBackup = "Cannot replace running .app bundle in target directory";
inline constexpr const char* kInstallBundleMove = "Failed to move updated .app bundle into place";
inline constexpr const char* kInstallExeBackup = "Cannot rename running executable in target directory";
inline constexpr const char* kInstallExeMove = "Failed to move updated executable into place";
inline constexpr const char* kInstallExeMissing = "Updated client executable missing from archive";

inline constexpr const char* kStagePrefix = ".zr_update_stage_";  // + the decimal process id
inline constexpr const char* kProbePrefix = ".zr_update_probe_";  // + the decimal process id
inline constexpr const char* kUnpackedFolder = "unpacked";
inline constexpr const char* kBundleBackupName = "backup_bundle.app";
inline constexpr const char* kOldSuffix = ".old";
inline constexpr const char* kNewSuffix = ".new";
inline constexpr unsigned kExecutableMode = 0755;
inline constexpr size_t kUstarBlockBytes = 512;
inline constexpr size_t kUstarCopyChunkBytes = 4096;
// A compressed archive may unpack to at most this much; past it the unpacking stops.
inline constexpr uint64_t kMaxUnpackedBytes = uint64_t{1} << 30;

bool stage_and_apply_archive_update(std::string_view archive, const UpdateAssetDescriptor& asset,
                                    const fs::path& executable_path,
                                    const std::vector<std::string>& companion_executables, std::string& error);

// The expected text must be exactly 64 hexadecimal digits (either case); all
// positions are compared without an early exit.
bool verify_sha256_hex(std::string_view data, std::string_view expected_hex);

enum class UstarOutcome : uint8_t {
    Extracted,  // at least one regular file written whole
    Empty,      // a ustar archive without a regular file
    NotUstar,   // no "ustar" magic: another form, for the external tool
    Refused,    // an unsafe name: nothing more is read, and no other tool runs
    Failed,     // unreadable, an output that could not be written, data cut short
};
UstarOutcome try_extract_uncompressed_ustar(const fs::path& archive_path, const fs::path& destination);
// The ustar reader first; a ".tar.gz" is decompressed by gzip (bounded) and
// then read by the same reader; a ".zip" is listed by us and unpacked by the
// system's unzip (a Debian package the install script brings). Other forms
// are refused.
bool run_archive_extractor(const fs::path& archive_path, const fs::path& destination, std::string& error);
// A zip archive's central directory: each member's name, declared size and
// whether it is a symbolic link. `is_zip` when an end record was found,
// `complete` when every entry was read (no Zip64, nothing cut short).
struct ZipMember {
    std::string name;
    uint64_t unpacked_bytes = 0;
    bool link = false;
};
struct ZipListing {
    bool is_zip = false, complete = false;
    std::vector<ZipMember> members;
};
ZipListing list_zip_members(const fs::path& archive_path);

// A member name the reader refuses: empty, absolute, with a ":" or a ".."
// component (either separator).
bool is_unsafe_member_name(std::string_view name);

fs::path find_extracted_app_bundle_recursive(const fs::path& root, const std::string& bundle_name,
                                             const std::string& executable_name);
fs::path find_extracted_file_recursive(const fs::path& root, const std::string& file_name);
bool atomic_replace_executable(const fs::path& new_file, const fs::path& target, std::string& error);

fs::path current_executable_path();
void cleanup_stale_old_binaries(const fs::path& executable_path);
fs::path enclosing_macos_app_bundle(const fs::path& executable_path);
bool probe_directory_writable(const fs::path& folder);

}  // namespace platform
