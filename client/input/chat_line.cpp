// The chat line's editing (see chat_line.h).
#include "client/input/chat_line.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tw {
namespace {

// Order matters: completion takes the first match, so "/r" becomes "/ra " and it takes "/ro" to
// reach "/roll ".
constexpr const char* kChatCommands[] = {"/s ", "/y ", "/p ", "/ra ", "/g ", "/1 ", "/2 ",
                                         "/4 ", "/w ", "/roll ", "/rattle", "/cat "};
constexpr uint32_t kFirstPrintable = 32;
constexpr uint32_t kDelete = 127;
constexpr uint32_t kLastCodePoint = 0xFFFF;
// UTF-16 surrogate halves: no character of their own, and not UTF-8 once encoded.
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;

// Needs cap of at least 1, since cap - 1 would wrap at zero.
void set_line(char* line, size_t cap, const std::string& text) {
    const size_t n = std::min({text.size(), kChatLineLimit, cap - 1});
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
}

}  // namespace

bool chat_append_code_point(char* line, size_t cap, uint32_t cp) {
    if (cp < kFirstPrintable || cp == kDelete || cp > kLastCodePoint) return false;
    if (cp >= kFirstSurrogate && cp <= kLastSurrogate) return false;
    // Three bytes are enough because code points above 0xFFFF were refused.
    char enc[3];
    size_t n = 0;
    if (cp < 0x80) {
        enc[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example 0xE9 becomes 0xC3 0xA9.
        enc[n++] = static_cast<char>(0xC0 | (cp >> 6));
        enc[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        enc[n++] = static_cast<char>(0xE0 | (cp >> 12));
        enc[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        enc[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    const size_t len = std::strlen(line);
    // A character that does not fit whole is refused and the line stays unchanged, so no partial
    // sequence is stored. The 1 is for the terminator.
    if (len + n + 1 > kChatLineLimit || len + n + 1 > cap) return false;
    std::memcpy(line + len, enc, n);
    line[len + n] = '\0';
    return true;
}

// Removes a whole character: trailing bytes of the form 10xxxxxx go first, then the byte that
// leads them. After 0xC3 0xA9 both bytes are gone; an empty line stays empty.
void chat_backspace(char* line) {
    size_t len = std::strlen(line);
    while (len > 0 && (static_cast<unsigned char>(line[len - 1]) & 0xC0) == 0x80) --len;
    if (len > 0) --len;
    line[len] = '\0';
}

bool chat_complete_command(char* line, size_t cap) {
    const std::string typed = line;
    if (typed.empty() || typed[0] != '/') return false;
    size_t first = 0;  // a line equal to a command is compared with the later ones only
    for (size_t i = 0; i < std::size(kChatCommands); ++i) {
        if (typed == kChatCommands[i]) first = i + 1;
    }
    for (size_t i = first; i < std::size(kChatCommands); ++i) {
        const std::string c = kChatCommands[i];
        // Only a strictly longer command counts, so a completion adds text.
        if (c.size() > typed.size() && c.compare(0, typed.size(), typed) == 0) {
            set_line(line, cap, c);
            return true;
        }
    }
    return false;
}

// A cursor of -1 means no entry is being browsed. With three entries, stepping up gives 2, 1, 0
// and then stays at 0; stepping down past 2 returns to -1 and empties the line. The cursor must be
// reset when the history shrinks, as it is used as an index.
void chat_history_step(const std::vector<std::string>& history, int& cursor, bool up, char* line, size_t cap) {
    const int n = static_cast<int>(history.size());
    if (up) {
        if (n == 0) return;
        cursor = cursor < 0 ? n - 1 : std::max(cursor - 1, 0);
    } else {
        if (cursor < 0) return;
        if (++cursor >= n) {
            cursor = -1;
            line[0] = '\0';
            return;
        }
    }
    set_line(line, cap, history[static_cast<size_t>(cursor)]);
}

}  // namespace tw
