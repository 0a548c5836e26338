/*
 * Holds the default key map, answers which action a chord belongs to, and turns a player's
 * bindings into JSON and back. The tables come first; the code below uses their row numbers as
 * action, key and button codes, so their order carries meaning. Loading reads a bounded file, lays
 * its members over a fresh default map, migrates old versions, lets leftover defaults yield, and
 * only then assigns the result to the caller's map. Saving writes each action with both slots, so
 * a saved file does not depend on later defaults. The lookups treat an unbound chord as matching
 * nothing.
 */
#include "client/input/keymap.h"

#include "client/platform/atomic_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::input {

// Row i must describe the action whose enum value is i, because defaults(),
// find_binding_conflicts() and the JSON code use the index as the action. The second field is the
// member name in saved files: after a change, entries under the old name are skipped as unknown.
// It is written without escaping, so it must hold no quote or backslash. The number before the
// chords is the context group, and {} leaves a slot unbound.
const std::array<ActionDescriptor, kActionCount> kActionDescriptors = {{
    {GameActionId::MoveForward, "MoveForward", "Move Forward", "Locomotion", "Walk / Sail Forward / Swim", 0, key_chord(23), {}},
    {GameActionId::MoveBack, "MoveBack", "Move Backward", "Locomotion", "Backpedal / Reverse Oars", 0, key_chord(19), {}},
    {GameActionId::MoveLeft, "MoveLeft", "Strafe Left", "Locomotion", "Footwork Left / Port Rudder", 0, key_chord(1), {}},
    {GameActionId::MoveRight, "MoveRight", "Strafe Right", "Locomotion", "Footwork Right / Starboard Rudder", 0, key_chord(4), {}},
    {GameActionId::Sprint, "Sprint", "Sprint", "Locomotion", "Hold to Sprint / Swim Surge", 0, key_chord(54), pad_chord(kPadLeftStick)},
    {GameActionId::Jump, "Jump", "Jump / Clamber", "Locomotion", "Jump / Rope Release / Swim Ascend", 0, key_chord(37), pad_chord(kPadSouth)},
    {GameActionId::Crouch, "Crouch", "Crouch / Matrix-Duck", "Locomotion", "Matrix Duck / Spear-Brace / Dive", 0, key_chord(56), pad_chord(kPadDPadDown)},
    {GameActionId::AttackSlash, "AttackSlash", "Slash / Primary Draw", "Combat", "Horizontal Slash (Alt = Left Slash) / Bow & Sling Hold", 0, mouse_chord(kMouseLeft), pad_chord(kPadRightTrigger)},
    {GameActionId::AttackOverhead, "AttackOverhead", "Overhead Strike", "Combat", "Chivalry Overhead Strike (Alt = Alt-Overhead)", 0, wheel_chord(kWheelDown), pad_chord(kPadRightShoulder)},
    {GameActionId::AttackStab, "AttackStab", "Stab / Thrust", "Combat", "Precision Piercing Thrust", 0, wheel_chord(kWheelUp), pad_chord(kPadLeftShoulder)},
    {GameActionId::Parry, "Parry", "Parry / Block / Rune Hold", "Combat", "Timed Parry, Shield Block, Spear-Brace, Necro Rune Hold", 0, mouse_chord(kMouseRight), pad_chord(kPadLeftTrigger)},
    {GameActionId::Feint, "Feint", "Feint / Cancel", "Combat", "Cancel Windup into Feint (or CFTP with Parry)", 0, key_chord(17), pad_chord(kPadEast)},
    {GameActionId::Kick, "Kick", "Kick / Axe Beard-Hook", "Combat", "Guard-Break Kick; Boarding/Dane Axe Beard-Hook Shield Yank", 1, key_chord(6), pad_chord(kPadRightStick)},
    {GameActionId::WeaponSpecial, "WeaponSpecial", "Weapon Special / Ammo", "Combat", "Zweihander Half-Sword/Mordhau, Bow/Sling Ammo, Staff Element", 0, key_chord(18), pad_chord(kPadDPadRight)},
    {GameActionId::ToggleSheathe, "ToggleSheathe", "Sheathe / Unsheathe", "Combat", "Stow Weapons for Freer Off-Guard Run (Helm: Anchor)", 0, key_chord(24), pad_chord(kPadDPadUp)},
    {GameActionId::Interact, "Interact", "Contextual Interact", "World & Kit", "NPCs, Quests, Loot Pickup, Doors, Mounts, Vaults, Helm & Arrows", 0, key_chord(7), pad_chord(kPadWest)},
    {GameActionId::SummonMount, "SummonMount", "Summon Skeletal Mount", "World & Kit", "Bone-Steed Whistle: Call / Dismiss Saddled Skeletal Destrier", 0, key_chord(14), {}},
    {GameActionId::Grapple, "Grapple", "Legacy Grapple Shortcut", "World & Kit", "Optional direct grapple bind (default: equip via [1-9] Hotbar)", 0, {}, {}},
    {GameActionId::SidearmDraw, "SidearmDraw", "Draw Belt Sidearm", "World & Kit", "0.8s Emergency Belt Sidearm Draw (or Hotbar Slot)", 0, {}, pad_chord(kPadDPadLeft)},
    {GameActionId::BlazingSkullOil, "BlazingSkullOil", "Blazing Skull-Oil / Elem", "World & Kit", "Ignite 180s Blazing Skull Flask (default: Hotbar [7])", 0, {}, {}},
    {GameActionId::SackHearth, "SackHearth", "Sack-Hearth Recall", "World & Kit", "4.5s Climb-Into-Sack -> Bound Chest-Pop Exit", 0, key_chord(8), {}},
    {GameActionId::OpenInventory, "OpenInventory", "Character", "HUD & Tome", "Toggle Full-Screen Character, Gear & Vault", 0, key_chord(9), {}},
    {GameActionId::OpenSeaChart, "OpenSeaChart", "Map", "HUD & Tome", "Toggle Full-Screen Island & World Map", 0, key_chord(13), {}},
    {GameActionId::OpenRoster, "OpenRoster", "Social", "HUD & Tome", "Toggle Full-Screen Roster, Crew & Retinue", 0, key_chord(38), {}},
    {GameActionId::OpenQuestLog, "OpenQuestLog", "Quest Log", "HUD & Tome", "Toggle Floating Quest Log & Pinned Tracker", 0, key_chord(12), {}},
    {GameActionId::ToggleCamera3P, "ToggleCamera3P", "Camera 1P / 3P", "HUD & Tome", "Switch 1st-Person <-> 3rd-Person Camera", 0, key_chord(16), {}},
    {GameActionId::ToggleStewardView, "ToggleStewardView", "Overhead Steward View", "HUD & Tome", "Toggle Overhead RTS Island Steward Camera & Build Bar", 0, key_chord(15), {}},
    {GameActionId::CombatManual, "CombatManual", "Controls", "HUD & Tome", "Toggle Full-Screen Controls & Active Weapon", 0, key_chord(70), {}},
    {GameActionId::OpenSupport, "OpenSupport", "Support & Bug Report", "HUD & Tome", "Capture Screenshot & Open In-Game Support", 0, key_chord(77), {}},
    {GameActionId::ToggleQaHud, "ToggleQaHud", "Video QA Telemetry HUD", "Playtest QA", "2-Line Timecode, Coords, Combat & Net-Link Ribbon", 0, key_chord(72), {}},
    {GameActionId::TogglePhysicsDebug, "TogglePhysicsDebug", "Hitbox & Tracer Wireframe", "Playtest QA", "12-Bone Hitboxes, 6-Pt Blade Tracer & Foot Normal (--solo)", 0, key_chord(73), {}},
    {GameActionId::ToggleQaInspector, "ToggleQaInspector", "QA Render & Net Inspector", "Playtest QA", "Live Pass Profiler, Glitch-Poly Scanner, Shader Views & Dual-Net Monitor", 0, key_chord(76), {}},
    {GameActionId::DropQaMarker, "DropQaMarker", "Drop Video QA Bookmark", "Playtest QA", "Flash #M01..#M99 on Video & Append qa_playtest_markers.jsonl", 0, key_chord(78), {}},
    {GameActionId::HotbarSlot1, "HotbarSlot1", "Active-Item Slot 1", "Hotbar", "Equip / Use Hotbar Slot [1] (Primary Weapon)", 0, key_chord(28), {}},
    {GameActionId::HotbarSlot2, "HotbarSlot2", "Active-Item Slot 2", "Hotbar", "Equip / Use Hotbar Slot [2] (Secondary / Jousting Lance)", 0, key_chord(29), {}},
    {GameActionId::HotbarSlot3, "HotbarSlot3", "Active-Item Slot 3", "Hotbar", "Equip / Use Hotbar Slot [3] (Belt Sidearm)", 0, key_chord(30), {}},
    {GameActionId::HotbarSlot4, "HotbarSlot4", "Active-Item Slot 4", "Hotbar", "Equip / Use Hotbar Slot [4] (2H Grappling Hook)", 0, key_chord(31), pad_chord(kPadNorth)},
    {GameActionId::HotbarSlot5, "HotbarSlot5", "Active-Item Slot 5", "Hotbar", "Equip / Use Hotbar Slot [5] (Skirmish Shortbow)", 0, key_chord(32), {}},
    {GameActionId::HotbarSlot6, "HotbarSlot6", "Active-Item Slot 6", "Hotbar", "Equip / Use Hotbar Slot [6] (Balearic Sling)", 0, key_chord(33), {}},
    {GameActionId::HotbarSlot7, "HotbarSlot7", "Active-Item Slot 7", "Hotbar", "Equip / Use Hotbar Slot [7] (Skull-Pitch Flask)", 0, key_chord(34), {}},
    {GameActionId::HotbarSlot8, "HotbarSlot8", "Active-Item Slot 8", "Hotbar", "Equip / Use Hotbar Slot [8] (Heavy Warbow / Custom)", 0, key_chord(35), {}},
    {GameActionId::HotbarSlot9, "HotbarSlot9", "Active-Item Slot 9", "Hotbar", "Equip / Use Hotbar Slot [9] (Custom Item Slot)", 0, key_chord(36), {}},
}};

namespace {

// Builds the table so that entry i has code i + 1, which key_name_entry relies on. The runs follow
// each other without gaps: letters 1 to 26, digits 27 to 36, named keys 37 to 69, F1 to F12 at 70
// to 81, numpad 82 to 91. "0" leads the digits, so the key 3 has code 30. A key inserted in the
// middle would shift the later codes and make the default chords point at other keys.
constexpr std::array<KeyNameEntry, kKeyNameCount> build_key_names() {
    constexpr const char* letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    constexpr const char* digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    constexpr const char* fkeys[12] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    constexpr const char* kp[10] = {"Kp0", "Kp1", "Kp2", "Kp3", "Kp4", "Kp5", "Kp6", "Kp7", "Kp8", "Kp9"};
    constexpr const char* kp_long[10] = {"Numpad 0", "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 4",
                                         "Numpad 5", "Numpad 6", "Numpad 7", "Numpad 8", "Numpad 9"};
    // A row is the code, the token written to files, the short glyph and a longer name. The token
    // is matched exactly on load and goes into JSON unescaped, so it is a plain word, while the
    // glyph may be a sign such as a backslash.
    constexpr KeyNameEntry middle[33] = {
        {37, "Space", "Space", "Space"},
        {38, "Tab", "Tab", "Tab"},
        {39, "Enter", "Enter", "Enter"},
        {40, "KpEnter", "KpEnt", "Keypad Enter"},
        {41, "Escape", "Esc", "Escape"},
        {42, "Backspace", "Bksp", "Backspace"},
        {43, "Slash", "/", "Slash (/)"},
        {44, "GraveAccent", "`", "Backtick (`)"},
        {45, "Minus", "-", "Minus (-)"},
        {46, "Equal", "=", "Equals (=)"},
        {47, "LeftBracket", "[", "Left Bracket ([)"},
        {48, "RightBracket", "]", "Right Bracket (])"},
        {49, "Backslash", "\\", "Backslash (\\)"},
        {50, "Semicolon", ";", "Semicolon (;)"},
        {51, "Apostrophe", "'", "Apostrophe (')"},
        {52, "Comma", ",", "Comma (,)"},
        {53, "Period", ".", "Period (.)"},
        {54, "LeftShift", "LShift", "Left Shift"},
        {55, "RightShift", "RShift", "Right Shift"},
        {56, "LeftControl", "LCtrl", "Left Ctrl"},
        {57, "RightControl", "RCtrl", "Right Ctrl"},
        {58, "LeftAlt", "LAlt", "Left Alt"},
        {59, "RightAlt", "RAlt", "Right Alt"},
        {60, "Up", "Up", "Arrow Up"},
        {61, "Down", "Down", "Arrow Down"},
        {62, "Left", "Left", "Arrow Left"},
        {63, "Right", "Right", "Arrow Right"},
        {64, "Insert", "Ins", "Insert"},
        {65, "Delete", "Del", "Delete"},
        {66, "Home", "Home", "Home"},
        {67, "End", "End", "End"},
        {68, "PageUp", "PgUp", "Page Up"},
        {69, "PageDown", "PgDn", "Page Down"},
    };
    std::array<KeyNameEntry, kKeyNameCount> t{};
    size_t i = 0;
    for (uint16_t k = 0; k < 26; ++k) t[i++] = {static_cast<uint16_t>(1 + k), letters[k], letters[k], letters[k]};
    for (uint16_t k = 0; k < 10; ++k) t[i++] = {static_cast<uint16_t>(27 + k), digits[k], digits[k], digits[k]};
    for (const KeyNameEntry& e : middle) t[i++] = e;
    for (uint16_t k = 0; k < 12; ++k) t[i++] = {static_cast<uint16_t>(70 + k), fkeys[k], fkeys[k], fkeys[k]};
    for (uint16_t k = 0; k < 10; ++k) t[i++] = {static_cast<uint16_t>(82 + k), kp[k], kp[k], kp_long[k]};
    return t;
}

// A saved name with its code. parse_chord_token searches the two tables below by name, but
// serialize_chord_token indexes them by code, so a row's place must equal its code.
struct NamedCode {
    const char* name;
    uint16_t code;
};
constexpr NamedCode kMouseNames[kMouseButtonCount] = {
    {"LMB", 0}, {"RMB", 1}, {"MMB", 2}, {"Mouse4", 3}, {"Mouse5", 4}};
constexpr NamedCode kWheelNames[kWheelDirectionCount] = {{"WheelUp", kWheelUp}, {"WheelDown", kWheelDown}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
void skip_space(std::string_view t, size_t& p) {
    while (p < t.size() && is_space(t[p])) ++p;
}

// Printable ASCII as it stands, everything else as \xNN: outside text in a log line.
std::string escaped(std::string_view s) {
    std::string out;
    // Only the first 64 bytes are shown, so even a huge name from a file adds at most 256
    // characters to a log line.
    for (char c : s.substr(0, 64)) {
        // As unsigned char the byte 0xE9 prints as \xe9. A negative char would be widened to int
        // and print as ffffffe9, which the buffer cuts short.
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5c, so a \x in the log stands for an escaped byte and
        // not for text that happened to look like one.
        if (u >= 0x20 && u < 0x7f && c != '\\') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        }
    }
    return out;
}

}  // namespace

const std::array<KeyNameEntry, kKeyNameCount> kKeyNameTable = build_key_names();

// The index is the button code, both when a token is parsed and when it is written. These names
// are part of the file format; the HUD keeps its own shorter ones in the same order.
const std::array<const char*, kPadButtonCount> kGamepadButtonNames = {
    "South",     "East",       "West",   "North",    "LeftShoulder", "RightShoulder", "LeftTrigger", "RightTrigger",
    "LeftStick", "RightStick", "DPadUp", "DPadDown", "DPadLeft",     "DPadRight",     "Start",       "Back"};

std::array<Keymap::Pair, kActionCount> Keymap::defaults() {
    std::array<Pair, kActionCount> b{};
    for (size_t i = 0; i < kActionCount; ++i) b[i] = {kActionDescriptors[i].default_primary, kActionDescriptors[i].default_secondary};
    return b;
}

// Replaces one slot of one action and keeps the rule that an action does not hold the same chord
// twice: the slot just set wins and the other is cleared. With G as primary and E as secondary,
// setting the primary to E leaves E and an empty secondary. Other actions that use the chord are
// left alone; find_binding_conflicts reports them. An action outside the enum is ignored.
void Keymap::set_binding(GameActionId a, BindSlot slot, InputChord c) {
    const auto i = static_cast<size_t>(a);
    if (i >= kActionCount) return;
    Pair& p = bindings[i];
    InputChord& mine = slot == BindSlot::Primary ? p.primary : p.secondary;
    InputChord& other = slot == BindSlot::Primary ? p.secondary : p.primary;
    mine = c;
    if (same_chord(c, other)) other = InputChord{};
}

bool Keymap::matches_any_action(InputChord c) const {
    // Empty slots are common in the map, so an unbound chord is turned away before it is compared
    // with them.
    if (!c.bound()) return false;
    for (const Pair& p : bindings) {
        if (same_chord(p.primary, c) || same_chord(p.secondary, c)) return true;
    }
    return false;
}

// Compares both slots of each action with both slots of the actions after it. Starting j at i + 1
// reports a clash once, with the lower action first, and never compares an action with itself. An
// empty result means that no chord is shared outside a common context group.
std::vector<BindingConflict> Keymap::find_binding_conflicts() const {
    std::vector<BindingConflict> out;
    for (size_t i = 0; i < kActionCount; ++i) {
        for (size_t j = i + 1; j < kActionCount; ++j) {
            const uint8_t gi = kActionDescriptors[i].context_group, gj = kActionDescriptors[j].context_group;
            // Two actions may share a chord only if they are in the same nonzero group. Group 0
            // means no group, so two actions of group 0 still conflict.
            if (gi != 0 && gi == gj) continue;
            const InputChord mine[2] = {bindings[i].primary, bindings[i].secondary};
            const InputChord theirs[2] = {bindings[j].primary, bindings[j].secondary};
            for (int si = 0; si < 2; ++si) {
                // Only one side needs this test: a bound chord cannot equal an empty slot on the
                // other side, and two empty slots are no conflict.
                if (!mine[si].bound()) continue;
                for (int sj = 0; sj < 2; ++sj) {
                    if (same_chord(mine[si], theirs[sj])) {
                        // The loop counters become slots, so BindSlot must number Primary as 0 and
                        // Secondary as 1, the order of the two arrays above.
                        out.push_back({static_cast<GameActionId>(i), static_cast<BindSlot>(si),
                                       static_cast<GameActionId>(j), static_cast<BindSlot>(sj), mine[si]});
                    }
                }
            }
        }
    }
    return out;
}

// Returns the slot counted from 0, or -1 if no hotbar action has the chord. With the defaults key
// code 30, the digit 3, gives 2. If several slots share a chord, the lowest wins.
int Keymap::match_hotbar_slot(InputChord c) const {
    if (!c.bound()) return -1;
    for (size_t s = 0; s < kHotbarSlots; ++s) {
        // The action is computed from HotbarSlot1, so the hotbar actions must stay consecutive and
        // in order in the enum.
        if (bound_to(static_cast<GameActionId>(static_cast<size_t>(GameActionId::HotbarSlot1) + s), c)) {
            return static_cast<int>(s);
        }
    }
    return -1;
}

// Besides the chords bound to AttackOverhead, the E key triggers the strike as long as no action
// uses it. With the defaults none does, so E works next to the wheel. Once a player binds E to an
// action, in either slot, the extra meaning is gone and one press does not do two things.
bool matches_overhead_attack(const Keymap& k, InputChord c) {
    if (!c.bound()) return false;
    if (k.bound_to(GameActionId::AttackOverhead, c)) return true;
    const InputChord e = key_chord(kKeyCodeE);
    // The device is compared as well, since codes are counted per device and the same number can
    // name a wheel or pad input.
    return c.device == InputDevice::Key && c.code == kKeyCodeE && !k.matches_any_action(e);
}

// Codes start at 1, so code 1 ("A") is at index 0 and code 91 ("Kp9") at index 90. Code 0 and
// codes past the table give null, which callers have to test.
const KeyNameEntry* key_name_entry(uint16_t code) {
    if (code < 1 || code > kKeyNameCount) return nullptr;
    return &kKeyNameTable[code - 1];
}

// Reads "Device:Name", with both parts matched exactly and with regard to case. An empty text,
// "None" and "Unbound" are valid and mean an unbound chord, so a file can clear a default. On
// false `out` is unchanged, which lets the caller keep what it had.
bool parse_chord_token(std::string_view text, InputChord& out) {
    if (text.empty() || text == "None" || text == "Unbound") {
        out = InputChord{};
        return true;
    }
    const size_t colon = text.find(':');
    // Without a colon, or with nothing after it, there is no name to look up: "Key:" has its colon
    // at 3 and a size of 4, so 3 + 1 >= 4 refuses it.
    if (colon == std::string_view::npos || colon + 1 >= text.size()) return false;
    const std::string_view dev = text.substr(0, colon), rest = text.substr(colon + 1);
    if (dev == "Key") {
        for (const KeyNameEntry& e : kKeyNameTable) {
            if (rest == e.token) {
                out = key_chord(e.code);
                return true;
            }
        }
    } else if (dev == "Mouse") {
        for (const NamedCode& m : kMouseNames) {
            if (rest == m.name) {
                out = mouse_chord(m.code);
                return true;
            }
        }
    } else if (dev == "Wheel") {
        for (const NamedCode& w : kWheelNames) {
            if (rest == w.name) {
                out = wheel_chord(w.code);
                return true;
            }
        }
    } else if (dev == "Gamepad") {
        for (uint16_t b = 0; b < kPadButtonCount; ++b) {
            if (rest == kGamepadButtonNames[b]) {
                out = pad_chord(b);
                return true;
            }
        }
    }
    return false;
}

// Writes the token that parse_chord_token reads: left shift becomes "Key:LeftShift", not the glyph
// "LShift". The names come from tables indexed by code, so mouse, wheel and pad codes are checked
// against the table size first; one out of range leaves the switch and is written as "None".
std::string serialize_chord_token(InputChord c) {
    switch (c.device) {
        case InputDevice::Key: {
            const KeyNameEntry* e = key_name_entry(c.code);
            return std::string("Key:") + (e != nullptr ? e->token : "None");
        }
        case InputDevice::Mouse:
            if (c.code < kMouseButtonCount) return std::string("Mouse:") + kMouseNames[c.code].name;
            break;
        case InputDevice::Wheel:
            if (c.code < kWheelDirectionCount) return std::string("Wheel:") + kWheelNames[c.code].name;
            break;
        case InputDevice::Gamepad:
            if (c.code < kPadButtonCount) return std::string("Gamepad:") + kGamepadButtonNames[c.code];
            break;
        default: break;
    }
    return "None";
}

// Writes all actions in table order, with empty slots as "None". That matters on load, where a
// missing member would keep the default and bring back a chord the player had removed. Version 3
// keeps migrate_v2 from touching the file again, so a change of format or meaning needs a higher
// number and its own migration step.
std::string serialize_keymap_json(const Keymap& k) {
    std::string s = "{\n  \"version\": 3,\n  \"bindings\": {\n";
    for (size_t i = 0; i < kActionCount; ++i) {
        s += "    \"";
        s += kActionDescriptors[i].name;
        s += "\": {\"primary\": \"";
        s += serialize_chord_token(k.bindings[i].primary);
        s += "\", \"secondary\": \"";
        s += serialize_chord_token(k.bindings[i].secondary);
        s += "\"}";
        // JSON allows no comma after the last member.
        if (i + 1 < kActionCount) s += ",";
        s += "\n";
    }
    s += "  }\n}\n";
    return s;
}

namespace detail_json {

namespace {

// The position of the `close` that ends the group opened at pos (which must
// hold `open`), brackets inside strings ignored; npos when the text ends first.
size_t match_group(std::string_view t, size_t pos, char open, char close) {
    if (pos >= t.size() || t[pos] != open) return std::string_view::npos;
    int depth = 0;
    bool in_string = false;
    for (size_t i = pos; i < t.size(); ++i) {
        const char c = t[i];
        if (in_string) {
            // Steps over the character after a backslash, so an escaped quote does not end the
            // string and a brace behind it is not counted by mistake.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == open) {
            ++depth;
        } else if (c == close) {
            if (--depth == 0) return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

size_t find_matching_brace(std::string_view t, size_t pos) { return match_group(t, pos, '{', '}'); }

// Reads the string that starts at pos and leaves pos just after its closing quote. Both pos and
// out change only on success, so a caller can give up without restoring anything. The text is
// collected in a local string for that reason.
bool parse_quoted(std::string_view t, size_t& pos, std::string& out) {
    if (pos >= t.size() || t[pos] != '"') return false;
    std::string s;
    for (size_t i = pos + 1; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            out = std::move(s);
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            // A text that ends right after a backslash is an unfinished string.
            if (++i >= t.size()) return false;
            c = t[i];
            // Three letters stand for control characters. After a backslash, other characters
            // stand for themselves, which covers the escaped quote and the escaped backslash.
            if (c == 't') c = '\t';
            else if (c == 'r') c = '\r';
            else if (c == 'n') c = '\n';
        }
        s += c;
    }
    return false;
}

namespace {

// Skips one member value that is not the one asked for.
bool skip_value(std::string_view t, size_t& p, bool arrays) {
    if (p >= t.size()) return false;
    if (t[p] == '"') {
        std::string ignored;
        return parse_quoted(t, p, ignored);
    }
    if (t[p] == '{') {
        const size_t end = find_matching_brace(t, p);
        if (end == std::string_view::npos) return false;
        p = end + 1;
        return true;
    }
    if (arrays && t[p] == '[') {
        const size_t end = match_group(t, p, '[', ']');
        if (end == std::string_view::npos) return false;
        p = end + 1;
        return true;
    }
    while (p < t.size() && t[p] != ',' && t[p] != '}') ++p;
    // The plain value itself is not checked. p stands on the comma, the closing brace or the end
    // of the text, and find_member sorts out which.
    return true;
}

// Walks the members of the object at the first non-whitespace character up
// to the member named `key`; `p` is left at its value.
bool find_member(std::string_view t, std::string_view key, size_t& p, bool arrays) {
    p = 0;
    skip_space(t, p);
    if (p >= t.size() || t[p] != '{') return false;
    ++p;
    for (;;) {
        while (p < t.size() && (is_space(t[p]) || t[p] == ',')) ++p;
        if (p >= t.size() || t[p] == '}') return false;
        std::string name;
        if (!parse_quoted(t, p, name)) return false;
        skip_space(t, p);
        if (p >= t.size() || t[p] != ':') return false;
        ++p;
        skip_space(t, p);
        if (name == key) return true;
        if (!skip_value(t, p, arrays)) return false;
    }
}

}  // namespace

// Fails if the member is absent or its value is not a string, and then leaves `out` as it was.
// Arrays are not skipped here: the action objects it is used on hold plain string members.
bool read_member_string(std::string_view object, std::string_view key, std::string& out) {
    size_t p = 0;
    if (!find_member(object, key, p, false)) return false;
    return parse_quoted(object, p, out);
}

// Reads the leading digits of a number with an optional minus; 3.5 gives 3 and a quoted "3" fails.
// Arrays are skipped, so a list at the top level of the file may stand before the member. `out` is
// written only on success.
bool read_member_int(std::string_view object, std::string_view key, int& out) {
    constexpr int kCap = 1000000;
    size_t p = 0;
    if (!find_member(object, key, p, true)) return false;
    bool negative = false;
    if (p < object.size() && object[p] == '-') {
        negative = true;
        ++p;
    }
    if (p >= object.size() || object[p] < '0' || object[p] > '9') return false;
    int v = 0;
    while (p < object.size() && object[p] >= '0' && object[p] <= '9') {
        v = v * 10 + (object[p] - '0');
        ++p;
        // Stops as soon as the value passes the cap, so the int cannot overflow: the largest value
        // reached is 1000000 * 10 + 9 = 10000009. A longer number is cut, not refused: 12345678 is
        // read as 1234567.
        if (v > kCap) break;
    }
    out = negative ? -v : v;
    return true;
}

}  // namespace detail_json

namespace {

// The index found is used directly as a GameActionId. The match is exact, and -1 tells the caller
// to skip the entry.
int action_index(std::string_view name) {
    for (size_t i = 0; i < kActionCount; ++i) {
        if (name == kActionDescriptors[i].name) return static_cast<int>(i);
    }
    return -1;
}

// A null list means that the caller does not want the messages; loading goes on in the same way.
void warn(std::vector<std::string>* w, std::string line) {
    if (w != nullptr) w->push_back(std::move(line));
}

// One slot of an action's object: a missing or rejected token keeps the slot.
void apply_slot(std::string_view object, size_t action, BindSlot slot, Keymap& k, std::vector<std::string>* w) {
    const char* member = slot == BindSlot::Primary ? "primary" : "secondary";
    std::string token;
    // An absent member is not worth a warning: a file may set only the primary and keep the
    // default secondary.
    if (!detail_json::read_member_string(object, member, token)) return;
    InputChord c;
    if (!parse_chord_token(token, c)) {
        // The token comes from the file, so it is escaped before it can reach the log.
        warn(w, std::string("[keymap] skipped ") + kActionDescriptors[action].name + "." + member +
                    ": unknown chord \"" + escaped(token) + "\"");
        return;
    }
    // Goes through set_binding, so the rule of one chord per action holds here too. If the file
    // gives G for both slots, the secondary is applied last and the primary ends up empty.
    k.set_binding(static_cast<GameActionId>(action), slot, c);
}

// Files of version 2 or lower: Interact moved from E to G, and the map and
// the mount whistle traded M and N.
void migrate_v2(Keymap& k) {
    auto& interact = k.bindings[static_cast<size_t>(GameActionId::Interact)];
    const InputChord g = key_chord(kKeyCodeG), m = key_chord(kKeyCodeM), n = key_chord(kKeyCodeN);
    // Moves Interact only if it is still on its old key and G is free. If the file has given G to
    // another action, Interact stays on E, as moving it would create a conflict.
    if (same_chord(interact.primary, key_chord(kKeyCodeE)) && !k.matches_any_action(g)) {
        interact.primary = g;
        if (same_chord(interact.secondary, g)) interact.secondary = InputChord{};
    }
    auto& chart = k.bindings[static_cast<size_t>(GameActionId::OpenSeaChart)];
    auto& mount = k.bindings[static_cast<size_t>(GameActionId::SummonMount)];
    // Trades the keys only if both actions hold their old ones. A player who had moved either of
    // them keeps the choice, and neither key is taken from a third action.
    if (same_chord(chart.primary, n) && same_chord(mount.primary, m)) {
        chart.primary = m;
        mount.primary = n;
        // The primaries were written directly, not through set_binding, so a secondary that now
        // repeats its own primary has to be cleared here.
        if (same_chord(chart.secondary, m)) chart.secondary = InputChord{};
        if (same_chord(mount.secondary, n)) mount.secondary = InputChord{};
    }
}

// Defaults yield to the file: an action the file did not name loses each
// default chord that an action the file named now uses.
void yield_defaults(Keymap& k, const std::array<bool, kActionCount>& seen) {
    for (size_t u = 0; u < kActionCount; ++u) {
        if (seen[u]) continue;
        // Each slot is judged by itself, so losing a key does not cost the action its gamepad
        // chord.
        for (InputChord* c : {&k.bindings[u].primary, &k.bindings[u].secondary}) {
            if (!c->bound()) continue;
            for (size_t s = 0; s < kActionCount; ++s) {
                if (seen[s] && k.bound_to(static_cast<GameActionId>(s), *c)) {
                    *c = InputChord{};
                    break;
                }
            }
        }
    }
}

}  // namespace

// Returns false for a text whose structure cannot be read and leaves `out` untouched then. Unknown
// actions and unknown chords do not fail the load; each is skipped with a warning. If an action
// occurs twice, the later entry is laid over the earlier one, slot by slot.
bool deserialize_keymap_json(std::string_view text, Keymap& out, std::vector<std::string>* warnings) {
    using detail_json::find_matching_brace;
    size_t p = 0;
    skip_space(text, p);
    if (p >= text.size() || text[p] != '{') return false;
    // 2. The bindings object.
    size_t b = text.find("\"bindings\"");
    if (b == std::string_view::npos) return false;
    // The length of "bindings" with its two quotes.
    b += 10;
    skip_space(text, b);
    if (b >= text.size() || text[b] != ':') return false;
    ++b;
    skip_space(text, b);
    // Also covers a value that is not an object, since the search gives npos unless it starts on
    // an opening brace.
    const size_t end = find_matching_brace(text, b);
    if (end == std::string_view::npos) return false;
    // 3-5. Its members over the defaults.
    Keymap work;
    // Records which actions the file names; yield_defaults needs it to tell a player's chord from
    // a default one.
    std::array<bool, kActionCount> seen{};
    size_t q = b + 1;
    for (;;) {
        while (q < end && (is_space(text[q]) || text[q] == ',')) ++q;
        // `end` is the closing brace of the bindings object, and reaching it between two members
        // is the only good way out of the loop.
        if (q >= end) break;
        std::string name;
        if (!detail_json::parse_quoted(text, q, name) || q >= end) return false;
        skip_space(text, q);
        if (q >= end || text[q] != ':') return false;
        ++q;
        skip_space(text, q);
        if (q >= end || text[q] != '{') return false;
        const size_t obj_end = find_matching_brace(text, q);
        // A member's object must close before the bindings object does.
        if (obj_end == std::string_view::npos || obj_end >= end) return false;
        // Includes both braces, because find_member expects to start on the opening one.
        const std::string_view object = text.substr(q, obj_end - q + 1);
        q = obj_end + 1;
        const int a = action_index(name);
        if (a < 0) {
            warn(warnings, "[keymap] skipped unknown action \"" + escaped(name) + "\"");
            continue;
        }
        // Set even if both tokens are then rejected: the action counts as named, so the defaults
        // it keeps do not yield.
        seen[static_cast<size_t>(a)] = true;
        apply_slot(object, static_cast<size_t>(a), BindSlot::Primary, work, warnings);
        apply_slot(object, static_cast<size_t>(a), BindSlot::Secondary, work, warnings);
    }
    // 6-8. Version, migrations, and the defaults yielding to the file.
    int version = 1;
    // A missing or unreadable version counts as 1, so such a file is treated as an old one and
    // migrated.
    if (!detail_json::read_member_int(text, "version", version)) version = 1;
    // Migration has to come before the yielding. It changes which keys the named actions use, and
    // yield_defaults must compare the defaults with the final keys.
    if (version <= 2) migrate_v2(work);
    yield_defaults(work, seen);
    // The only write to the caller's map, made after the last check that can fail.
    out = work;
    return true;
}

// An unset and an empty HOME are treated alike and lead to the working directory. If that cannot
// be read either, current_path returns an empty path and the result is the relative ".tarnwick".
// The folder is not created here; save_keymap_to_file does that.
std::filesystem::path tarnwick_user_dir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".tarnwick";
    std::error_code ec;
    return std::filesystem::current_path(ec) / ".tarnwick";
}

std::filesystem::path default_keybindings_path() { return tarnwick_user_dir() / "keybindings.json"; }

// On false `k` is as the caller passed it, so the "defaults" in the messages hold only if it came
// in with them. A failed read returns without a message.
bool load_keymap_from_file(Keymap& k, const std::filesystem::path& path) {
    std::string text;
    bool truncated = false;
    if (!platform_io::read_file_bounded(path, kMaxKeymapFileBytes, text, &truncated)) return false;
    // A file over the limit is refused instead of parsed, since its cut text would be incomplete.
    if (truncated) {
        std::fprintf(stderr, "[keymap] %s is larger than %zu bytes; keeping the defaults\n",
                     escaped(path.filename().string()).c_str(), kMaxKeymapFileBytes);
        return false;
    }
    std::vector<std::string> warnings;
    const bool ok = deserialize_keymap_json(text, k, &warnings);
    // Printed before the result is looked at, so entries skipped ahead of a structural error are
    // reported too.
    for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!ok) std::fprintf(stderr, "[keymap] %s is malformed; keeping the defaults\n", escaped(path.filename().string()).c_str());
    return ok;
}

// Creates the folder if needed, limits it to its owner and writes the whole map in one call. Any
// failing step returns false, and the folder steps come first, so nothing is written if they fail.
// An existing folder gets the mode as well, which matters when choosing a path other than the
// default one.
bool save_keymap_to_file(const Keymap& k, const std::filesystem::path& path) {
    constexpr mode_t kFolderMode = 0700;
    const std::filesystem::path parent = path.parent_path();
    // A bare file name has no parent path; it is written to the working directory, whose mode is
    // left alone.
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        // create_directories returns false also for a folder that already exists, so the error
        // code and a second look at the path decide, not its return value.
        if (ec || !std::filesystem::is_directory(parent, ec)) return false;
        if (::chmod(parent.c_str(), kFolderMode) != 0) return false;
    }
    const std::string text = serialize_keymap_json(k);
    return platform_io::write_file_atomic(path, text.data(), text.size(), platform_io::kSecretFileMode, nullptr);
}

}  // namespace tw::input
