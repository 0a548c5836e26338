// The player preference files: ".tarnwick_player.cfg" in the home folder
// (name and host text, then the settings) and "settings.cfg" in the per-user
// folder (the settings only), both key=value lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tw {

struct ClientApp;

constexpr size_t kMaxPrefsFileBytes = 64 * 1024;
constexpr size_t kSettingCount = 19;

std::filesystem::path prefs_file_path();
std::filesystem::path settings_cfg_path();

// Applies one file's text. With the header, the first two lines are the name
// and the host text. A setting whose value holds no number, or a float that
// is not finite, is ignored (the field keeps its value) and named in a
// "[warn]" line appended to `warnings` (`file_label` names the file there).
void read_prefs_text(ClientApp& a, const std::string& text, bool with_header, const std::string& file_label,
                     std::vector<std::string>* warnings);

// The nineteen setting lines, optionally behind the two header lines.
std::string format_prefs(const ClientApp& a, bool with_header);

// Reads the player file, then the settings file (missing files are skipped
// silently; warnings go to stderr).
void load_player_prefs(ClientApp& a);
void load_player_prefs();

// Start-up's reading: both files, then the graphics options of the command
// line again (the tier, the automatic governor, the touch preview's and
// VR's settings), which therefore win over the files; every other option
// the files override.
void load_preferences_then_options(ClientApp& a);

// Writes both files, each replaced atomically; a file that cannot be written
// is named in one "[warn]" line and the other is still written.
void save_player_prefs(ClientApp& a);
void save_player_prefs();

}  // namespace tw
