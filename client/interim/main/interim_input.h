// Interim: what the shell calls of client input and interaction until that
// subsystem exists: the per-user folder, an empty key map, the mouse lock
// with its swallow, and opening and closing the command tome.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tw::input {

// The player's key map. Interim: no bindings; nothing matches.
struct Keymap {
    bool matches_any_action(uint32_t /*chord*/) const { return false; }
};

// ".tarnwick" under HOME when HOME is set and not empty, else under the
// current working folder.
std::filesystem::path tarnwick_user_dir();
// "keybindings.json" in the per-user folder.
std::filesystem::path default_keybindings_path();
// False when the file cannot be opened; the key map keeps its defaults.
bool load_keymap_from_file(Keymap& keymap, const std::filesystem::path& path);

}  // namespace tw::input

namespace tw {

// Locks (captures) or frees the pointer; a change from free to locked
// restarts the mouse swallow.
void set_mouse_lock(bool lock);
// Opens the command tome on a tab (clamped to 0..4) and frees the mouse.
void open_command_tome(int tab);
// Gives the chat line focus (clearing held input, writing the prefill) or
// takes it away (clearing the history cursor); stamps the chat activity.
void set_chat_focus(bool focus, const char* prefill);
// Interim: the line joins the history and is cleared; sending it is the
// session's.
void submit_chat_input();
// Closes the tome; with relock, while welcomed and no other modal is open,
// the mouse is locked again.
void close_command_tome(bool relock);

}  // namespace tw
