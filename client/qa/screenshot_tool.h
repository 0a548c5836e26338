// The agent's screenshot tool: a capture of exactly what is on screen, HUD
// included, written as a PNG inside the client's screenshots folder. The
// agent names a plain file name there; a folder part, "..", an absolute path
// or a symbolic link (the folder or the file) is refused before anything is
// captured. The request waits parked on its connection until the frame's
// capture step reads the drawn frame back and answers it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tw::qa {

struct QaHttpServer;

inline constexpr const char* kDefaultScreenshotName = "tw_qa_screenshot.png";
inline constexpr const char* kUnsafeScreenshotPath =
    "{\"ok\":false,\"error\":\"Invalid screenshot path; must be a plain .png file name in the screenshots folder\"}";
// A parked request is answered as failed once this many frames in a row
// could not be read back.
inline constexpr int kCaptureAttempts = 4;

// The file a requested path is written to: a plain "*.png" name in `folder`,
// neither the folder nor an existing file a symbolic link. False otherwise
// (`target` untouched).
bool resolve_screenshot_target(const std::filesystem::path& folder, const std::string& path,
                               std::filesystem::path& target);

// The frame's capture step, once the frame (HUD included) is drawn and
// before it is presented: reads the window back when a connection waits and
// answers each waiting connection. `read_back` fills RGBA8 rows top first.
using ReadBackFn = bool (*)(int width, int height, std::vector<uint8_t>& out);
void run_capture_step(QaHttpServer& srv, const std::filesystem::path& folder, int width, int height,
                      ReadBackFn read_back);

}  // namespace tw::qa
