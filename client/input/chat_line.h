// Editing of the chat line (a 240-byte UTF-8 buffer) while it has focus:
// characters, Backspace, command completion and the history walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

constexpr size_t kChatLineLimit = 239;  // bytes a line may hold
constexpr size_t kChatHistoryCap = 32;

// Appends a code point as UTF-8 (1-3 bytes) when it is printable (32..65535,
// not 127) and the line's length + its length + 1 stays within 239.
bool chat_append_code_point(char* line, size_t cap, uint32_t cp);

// Removes the last UTF-8 character.
void chat_backspace(char* line);

// Tab: the first command that begins with the whole line and is not equal
// to it replaces the line (only for a line that starts with "/").
bool chat_complete_command(char* line, size_t cap);

// Up (toward entry 0) and Down (toward the end; past it the cursor clears
// and the line empties) through the history; the chosen entry replaces the
// line. cursor -1 means none.
void chat_history_step(const std::vector<std::string>& history, int& cursor, bool up, char* line, size_t cap);

}  // namespace tw
