// The player preference files: ".tarnwick_player.cfg" in the home folder
// (name and host text, then the settings) and "settings.cfg" in the per-user
// folder (the settings only), both key=value lines.
#pragma once

#include "client/platform/gfx.h"
#include "client/render/render_diag.h"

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
// "[warn]" line appended to `warnings` (`file_label` names the file there);
// a number outside the setting's range is brought into it, with a "[warn]"
// line too.
void read_prefs_text(ClientApp& a, const std::string& text, bool with_header, const std::string& file_label,
                     std::vector<std::string>* warnings);

// The nineteen setting lines, optionally behind the two header lines.
std::string format_prefs(const ClientApp& a, bool with_header);

// Reads the player file, then the settings file (missing files are skipped
// silently; warnings go to stderr). A file that is not text is renamed to
// its name plus ".bad" and not read; when it cannot be renamed, the saves
// leave it alone for this run.
void load_player_prefs(ClientApp& a);

// True when GL_RENDERER names a renderer that draws on the CPU (the
// platform layer's test, which the programs that draw the frame share).
using gfx::is_software_renderer;

constexpr int kLowestGfxTier = 0;

// The graphics a run starts with.
struct StartGraphics {
    GraphicsSettings settings;  // in effect for this run
    int governor_tier = 2;      // the tier the frame-rate governor starts at
    bool software_start = false;  // started low for a software renderer
};

// The player's choice (`chosen_graphics`, from the files), then the one-off
// options over it (the command line's tier and governor, the touch
// preview's and VR's settings). On a software renderer, unless the command
// line or a preference file named the tier, the run starts at the lowest
// tier with the governor on, which raises it while the frames keep up.
StartGraphics decide_start_graphics(const ClientApp& a, bool software_renderer);

// Start-up's reading: both files, then the graphics of decide_start_graphics
// into `graphics` (the command line's graphics options therefore win over
// the files; every other option the files override). Returns the decision.
StartGraphics load_preferences_then_options(ClientApp& a, bool software_renderer = false);

// Writes both files, each replaced atomically, with the player's own choice
// of graphics (`chosen_graphics`), never the one-off options of this run; a
// tier the player never chose is left out. A file that cannot be written is
// named in one "[warn]" line and the other is still written.
void save_player_prefs(ClientApp& a);

}  // namespace tw
