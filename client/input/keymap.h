// The key map: 42 bindable game actions, each with a primary and a secondary
// input chord; the chord encoding shared by every device; the action and key
// name tables; the chord tokens; and the player's "keybindings.json" file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tw::input {

// The device of a chord (bits 0-7 of its 32-bit value).
enum class InputDevice : uint8_t { None = 0, Key = 1, Mouse = 2, Wheel = 3, Gamepad = 4 };

// One input on one device. As a 32-bit value: bits 0-7 the device, bits 8-15
// ignored, bits 16-31 the code. Device None is unbound: it never equals,
// matches or conflicts with anything, whatever its code.
struct InputChord {
    InputDevice device = InputDevice::None;
    uint16_t code = 0;  // key 1-91, mouse button 0-4, wheel 0-1, gamepad button 0-15

    bool bound() const { return device != InputDevice::None; }
    uint32_t value() const { return static_cast<uint32_t>(device) | (static_cast<uint32_t>(code) << 16); }
    static InputChord from_value(uint32_t v) {
        return InputChord{static_cast<InputDevice>(v & 0xFFu), static_cast<uint16_t>(v >> 16)};
    }
};
// Equal when both are bound with the same device and code.
inline bool same_chord(InputChord a, InputChord b) { return a.bound() && a.device == b.device && a.code == b.code; }

inline constexpr InputChord key_chord(uint16_t code) { return {InputDevice::Key, code}; }
inline constexpr InputChord mouse_chord(uint16_t b) { return {InputDevice::Mouse, b}; }
inline constexpr InputChord wheel_chord(uint16_t d) { return {InputDevice::Wheel, d}; }
inline constexpr InputChord pad_chord(uint16_t b) { return {InputDevice::Gamepad, b}; }

// Key codes of the key-name table that the input rules name.
inline constexpr uint16_t kKeyCodeA = 1;
inline constexpr uint16_t kKeyCodeB = 2;
inline constexpr uint16_t kKeyCodeZ = 26;
inline constexpr uint16_t kKeyCodeC = 3;
inline constexpr uint16_t kKeyCodeJ = 10;
inline constexpr uint16_t kKeyCodeK = 11;
inline constexpr uint16_t kKeyCodeT = 20;
inline constexpr uint16_t kKeyCodeU = 21;
inline constexpr uint16_t kKeyCodeV = 22;
inline constexpr uint16_t kKeyCodeY = 25;
inline constexpr uint16_t kKeyCodeE = 5;
inline constexpr uint16_t kKeyCodeG = 7;
inline constexpr uint16_t kKeyCodeM = 13;
inline constexpr uint16_t kKeyCodeN = 14;
inline constexpr uint16_t kKeyCodeR = 18;
inline constexpr uint16_t kKeyCodeDigit0 = 27;
inline constexpr uint16_t kKeyCodeDigit6 = 33;
inline constexpr uint16_t kKeyCodeEscape = 41;
inline constexpr uint16_t kKeyCodeLeftShift = 54, kKeyCodeRightShift = 55;
inline constexpr uint16_t kKeyCodeBackspace = 42;
inline constexpr uint16_t kKeyCodeDelete = 65;
inline constexpr uint16_t kKeyCodeF2 = 71;
inline constexpr uint16_t kKeyCodeF5 = 74;
inline constexpr uint16_t kKeyCodeCount = 92;  // codes 0-91; 0 is no key

inline constexpr uint16_t kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2;
inline constexpr uint16_t kMouseButtonCount = 5;
inline constexpr uint16_t kWheelUp = 0, kWheelDown = 1;
inline constexpr uint16_t kWheelDirectionCount = 2;

// Gamepad button codes.
enum GamepadButton : uint16_t {
    kPadSouth = 0, kPadEast, kPadWest, kPadNorth, kPadLeftShoulder, kPadRightShoulder, kPadLeftTrigger,
    kPadRightTrigger, kPadLeftStick, kPadRightStick, kPadDPadUp, kPadDPadDown, kPadDPadLeft, kPadDPadRight,
    kPadStart, kPadBack, kPadButtonCount
};

enum class GameActionId : uint8_t {
    MoveForward, MoveBack, MoveLeft, MoveRight, Sprint, Jump, Crouch, AttackSlash, AttackOverhead, AttackStab,
    Parry, Feint, Kick, WeaponSpecial, ToggleSheathe, Interact, SummonMount, Grapple, SidearmDraw,
    BlazingSkullOil, SackHearth, OpenInventory, OpenSeaChart, OpenRoster, OpenQuestLog, ToggleCamera3P,
    ToggleStewardView, CombatManual, OpenSupport, ToggleQaHud, TogglePhysicsDebug, ToggleQaInspector,
    DropQaMarker, HotbarSlot1, HotbarSlot2, HotbarSlot3, HotbarSlot4, HotbarSlot5, HotbarSlot6, HotbarSlot7,
    HotbarSlot8, HotbarSlot9,
};
inline constexpr size_t kActionCount = 42;
inline constexpr size_t kHotbarSlots = 9;

enum class BindSlot : uint8_t { Primary = 0, Secondary = 1 };

struct ActionDescriptor {
    GameActionId id;
    const char* name;         // the enumerator; the key in the bindings file
    const char* label;        // controls panel
    const char* category;     // controls panel
    const char* description;  // one line
    uint8_t context_group;    // actions sharing a non-zero group never conflict
    InputChord default_primary;
    InputChord default_secondary;
};
extern const std::array<ActionDescriptor, kActionCount> kActionDescriptors;

struct KeyNameEntry {
    uint16_t code;
    const char* token;      // after "Key:" in the file
    const char* glyph;      // HUD key hints
    const char* long_name;  // controls panel
};
inline constexpr size_t kKeyNameCount = 91;
extern const std::array<KeyNameEntry, kKeyNameCount> kKeyNameTable;

extern const std::array<const char*, kPadButtonCount> kGamepadButtonNames;

struct BindingConflict {
    GameActionId first;
    BindSlot first_slot;
    GameActionId second;
    BindSlot second_slot;
    InputChord chord;
};

struct Keymap {
    struct Pair {
        InputChord primary, secondary;
    };
    std::array<Pair, kActionCount> bindings = defaults();

    static std::array<Pair, kActionCount> defaults();
    const Pair& of(GameActionId a) const { return bindings[static_cast<size_t>(a)]; }
    bool bound_to(GameActionId a, InputChord c) const { return same_chord(of(a).primary, c) || same_chord(of(a).secondary, c); }

    // Ids above 41 are ignored; a bound chord equal to the action's other
    // slot clears that slot. Other actions are left alone.
    void set_binding(GameActionId a, BindSlot slot, InputChord c);
    bool matches_any_action(InputChord c) const;
    std::vector<BindingConflict> find_binding_conflicts() const;
    // 0-8, or -1 when no hotbar action binds the chord.
    int match_hotbar_slot(InputChord c) const;

    // The name of the key bound to `a` as HUD texts show it (primary slot
    // first, "Unbound" with neither); ids past 41 read as action 0. The
    // bracketed form wraps it in "[" and "]". Both live in hud_glyphs.cpp.
    std::string short_glyph(GameActionId a) const;
    std::string bracketed_glyph(GameActionId a) const;
};

// AttackOverhead's chords, and the E key while no action binds it.
bool matches_overhead_attack(const Keymap& k, InputChord c);

// Chord tokens ("Key:W", "Mouse:LMB", "Wheel:WheelUp", "Gamepad:South", "None").
bool parse_chord_token(std::string_view text, InputChord& out);
std::string serialize_chord_token(InputChord c);
// The key-name entry of a code 1-91, or nullptr.
const KeyNameEntry* key_name_entry(uint16_t code);

// The bindings file text (version 3) and its reader. The reader changes the
// key map only when it returns true; each slot whose token it rejects and
// each unknown action name adds one line to `warnings` (when given).
std::string serialize_keymap_json(const Keymap& k);
bool deserialize_keymap_json(std::string_view text, Keymap& k, std::vector<std::string>* warnings = nullptr);

inline constexpr int kKeymapFileVersion = 3;
inline constexpr size_t kMaxKeymapFileBytes = 256 * 1024;

std::filesystem::path tarnwick_user_dir();
std::filesystem::path default_keybindings_path();
// Reads the file (bounded, never through a symbolic link) and applies it;
// its warnings go to stderr as "[keymap]" lines.
bool load_keymap_from_file(Keymap& k, const std::filesystem::path& path);
// Creates the folder (mode 0700) and replaces the file atomically (mode 0600).
bool save_keymap_to_file(const Keymap& k, const std::filesystem::path& path);

namespace detail_json {
size_t find_matching_brace(std::string_view text, size_t pos);
bool parse_quoted(std::string_view text, size_t& pos, std::string& out);
bool read_member_string(std::string_view object, std::string_view key, std::string& out);
bool read_member_int(std::string_view object, std::string_view key, int& out);
}  // namespace detail_json

}  // namespace tw::input
