// Framebuffer captures: written only inside the client's screenshots folder.
// A requested target is reduced to a plain file name in that folder; any
// name with a folder part, a dot-dot, an odd character or another ending
// is refused. The reply to a capture request is a small JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tw {

constexpr size_t kMaxCaptureNameBytes = 96;

// "<user dir>/screenshots".
std::filesystem::path screenshots_folder(const std::filesystem::path& user_dir);

// The file a capture named `name` is written to; false when the name is not
// a plain "*.png" file name (letters, digits, '.', '_' and '-' only).
bool capture_target(const std::filesystem::path& folder, const std::string& name, std::filesystem::path& out);

// A path escaped for a JSON string: quote, backslash, newline, carriage
// return and tab as escapes; other control characters dropped.
std::string escape_capture_path(const std::string& path);
// {"ok":true,"path":...,"width":W,"height":H,"bytes":N}
std::string capture_success_reply(const std::string& path, int width, int height, size_t bytes);
// {"ok":false,"error":"Framebuffer readback or PNG write failed"}
std::string capture_failure_reply();

// Encodes RGBA8 pixels as a PNG into the folder (created when missing) under
// `name`; false with a reason when refused or not written.
bool write_capture_png(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& rgba,
                       int width, int height, std::filesystem::path& written, size_t& bytes, std::string& error);

}  // namespace tw
