// Dear ImGui as Debian ships it (1.86), with the newer names the client's
// interface code uses mapped onto their 1.86 equivalents. Include this
// header instead of <imgui.h>.
#pragma once

#include <imgui.h>

#include <cstdint>

#if IMGUI_VERSION_NUM < 18900
// Tab colours were renamed in 1.90.9; the navigation cursor in 1.91.4.
constexpr ImGuiCol ImGuiCol_TabSelected = ImGuiCol_TabActive;
constexpr ImGuiCol ImGuiCol_TabDimmed = ImGuiCol_TabUnfocused;
constexpr ImGuiCol ImGuiCol_TabDimmedSelected = ImGuiCol_TabUnfocusedActive;
constexpr ImGuiCol ImGuiCol_NavCursor = ImGuiCol_NavHighlight;

namespace ImGui {
// A separator with a label at its left, as 1.89 draws it.
inline void SeparatorText(const char* label) {
    ImGui::TextUnformatted(label);
    ImGui::Separator();
}
}  // namespace ImGui
#endif

namespace tw::imgui_compat {

// The key-event call of newer versions, over 1.86's key-state array. Our key
// codes (tw::app::KeyCode) all lie below 512, the array's size.
inline void add_key_event(ImGuiIO& io, int key_code, bool down) {
    constexpr int kKeys = static_cast<int>(sizeof(io.KeysDown) / sizeof(io.KeysDown[0]));
    if (key_code > 0 && key_code < kKeys) io.KeysDown[key_code] = down;
}

// A 64-bit texture id (our graphics layer's image id, or a pair of them)
// carried in ImTextureID, which is a pointer in 1.86.
static_assert(sizeof(ImTextureID) >= sizeof(uint64_t), "ImTextureID must hold 64 bits");
inline ImTextureID pack_texture_id(uint64_t id) { return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(id)); }
inline uint64_t unpack_texture_id(ImTextureID id) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id)); }

}  // namespace tw::imgui_compat
