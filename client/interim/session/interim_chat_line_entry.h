#pragma once
// Interim form of the shell's chat-line record, until the shell's chat log
// is built: what the chat window and the combat forensic log keep per line.
#include <cstdint>
#include <string>

namespace tw {

inline constexpr uint8_t kChatChannelForensic = 11;

struct ChatLineEntry {
    uint8_t channel = 0;
    uint8_t flags = 0;
    uint64_t sender_id = 0;       // 0: no sender
    std::string sender;           // the sender's name
    std::string prefix;           // channel tag or recipient
    std::string text;             // the line itself
    uint32_t extra = 0;           // the relay's roll result and sides (result | sides << 16)
    double time_s = 0.0;          // client clock
    uint8_t flag = 0;             // 1 for system lines
    float r = 0.86f, g = 0.89f, b = 0.93f, a = 1.0f;
};

}  // namespace tw
