// The agent's screenshot tool: a capture of exactly what is on screen, HUD
// included, written as a PNG file to a path the agent names. The path must
// be an absolute ".png" path under one of the allowed roots (the temporary
// folders, or the outside agent's artifact folder in the home folder), with
// no ".." and no symbolic link on the way; a relative name is refused. The
// file is written through directory-relative opens that never follow a
// link, and no folder is created. The request waits parked on its
// connection until the frame's capture step reads the drawn frame back and
// answers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tw::qa {

struct QaHttpServer;

inline constexpr const char* kDefaultScreenshotPath = "/tmp/tw_qa_screenshot.png";
inline constexpr const char* kUnsafeScreenshotPath =
    "{\"ok\":false,\"error\":\"Invalid screenshot path; must be .png under /tmp/ or artifact brain dir\"}";
// A parked request is answered as failed once this many frames in a row
// could not be read back.
inline constexpr int kCaptureAttempts = 4;

// The allowed roots in their order: "/private/tmp", "/tmp",
// "/private/var/folders", then $HOME/.gemini/antigravity/brain when HOME is
// set and not empty.
std::vector<std::filesystem::path> allowed_screenshot_roots();
// The root a path falls under and the path relative to it: no NUL, no "..",
// a ".png" ending, absolute once normalised (on macOS "/tmp/" and "/var/"
// read as their "/private" forms). False leaves the outputs untouched.
bool resolve_safe_screenshot_target(const std::string& path, std::filesystem::path& root,
                                    std::filesystem::path& relative);
// Resolved, and no component on the way is a symbolic link (components that
// do not exist yet are allowed).
bool is_safe_screenshot_path(const std::string& path);
// Writes the bytes to the resolved path: each folder opened relative to the
// last without following a link (none is created), the file opened the same
// way (made with mode 0644 when missing), checked to be a regular file,
// truncated and written whole.
bool write_bytes_nofollow(const std::string& path, const uint8_t* data, size_t n);

// The frame's capture step, once the frame (HUD included) is drawn and
// before it is presented: reads the window back when a connection waits and
// answers each waiting connection. `read_back` fills RGBA8 rows top first.
using ReadBackFn = bool (*)(int width, int height, std::vector<uint8_t>& out);
void run_capture_step(QaHttpServer& srv, int width, int height, ReadBackFn read_back);

}  // namespace tw::qa
