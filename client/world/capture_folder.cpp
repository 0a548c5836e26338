// Framebuffer captures (see capture_folder.h).
#include "client/world/capture_folder.h"

#include "client/platform/atomic_file.h"
#include "client/platform/png_encode.h"

#include <system_error>

namespace tw {
namespace {

constexpr const char* kCaptureEnding = ".png";
// Octal: the owner alone may list, enter or write the folder.
constexpr mode_t kCaptureFolderMode = 0700;

// Neither slash nor backslash passes, which is what keeps a folder part out of a name. The
// explicit ranges don't depend on the locale.
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::filesystem::path screenshots_folder(const std::filesystem::path& user_dir) { return user_dir / "screenshots"; }

bool capture_target(const std::filesystem::path& folder, const std::string& name, std::filesystem::path& out) {
    const std::string ending = kCaptureEnding;
    // A bare ".png" is refused, as the name must be longer than its ending; this also keeps the
    // subtraction below from wrapping and name[0] valid.
    if (name.size() <= ending.size() || name.size() > kMaxCaptureNameBytes || name[0] == '.') return false;
    // Case counts: "a.PNG" is refused.
    if (name.compare(name.size() - ending.size(), ending.size(), ending) != 0) return false;
    // Needed because name_char lets single dots through: "a..png" stops here.
    if (name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (!name_char(c)) return false;
    out = folder / name;
    return true;
}

std::string escape_capture_path(const std::string& path) {
    std::string s;
    s.reserve(path.size() + 8);
    for (char c : path) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                // Without the cast, bytes from 0x80 up would be negative where char is signed, and
                // UTF-8 letters in the path would be dropped.
                if (static_cast<unsigned char>(c) >= 32) s += c;
        }
    }
    return s;
}

std::string capture_success_reply(const std::string& path, int width, int height, size_t bytes) {
    return "{\"ok\":true,\"path\":\"" + escape_capture_path(path) + "\",\"width\":" + std::to_string(width) +
           ",\"height\":" + std::to_string(height) + ",\"bytes\":" + std::to_string(bytes) + "}";
}

std::string capture_failure_reply() { return "{\"ok\":false,\"error\":\"Framebuffer readback or PNG write failed\"}"; }

// The name and the pixel count are checked before the disk is touched, so a refused request
// creates no folder.
bool write_capture_png(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& rgba,
                       int width, int height, std::filesystem::path& written, size_t& bytes, std::string& error) {
    std::filesystem::path target;
    if (!capture_target(folder, name, target)) {
        error = "not a plain .png file name";
        return false;
    }
    // Widened before multiplying, so a large image can't overflow int. 1920 x 1080 needs 8,294,400
    // bytes; a longer buffer passes.
    if (width < 1 || height < 1 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no pixels";
        return false;
    }
    // With an error code these calls report failure without throwing. It isn't read here: a folder
    // that couldn't be made shows up when the write below fails.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Set on each capture, so a folder that already existed gets the mode too.
    std::filesystem::permissions(folder, static_cast<std::filesystem::perms>(kCaptureFolderMode), ec);
    std::vector<uint8_t> png;
    if (!qa::encode_rgba8_png_bytes(rgba.data(), width, height, png)) {
        error = "PNG encoding failed";
        return false;
    }
    if (!platform_io::write_file_atomic(target, png.data(), png.size(), platform_io::kPlainFileMode, &error))
        return false;
    // The outputs are set only once the file is written; on failure they keep the caller's values.
    written = target;
    bytes = png.size();
    return true;
}

}  // namespace tw
