/*
 * Files chat lines into a bounded log and keeps one timed bubble for each speaking entity. Relayed
 * lines and local notices share push_chat_relay, while step_speech_bubbles ages the bubbles by the
 * time it is given.
 */
#include "client/session/chat_log.h"

#include <algorithm>

namespace tw {

void push_chat_relay(ChatLog& log, const ChatRelayMsg& m, double clock) {
    // Muting goes by exact name and comes first, so a muted whisper can't become the one "/r"
    // answers.
    if (m.channel != ChatChannel::System && !m.sender_name.empty() && log.muted_names.count(m.sender_name) != 0) return;
    // An echo is the player's own whisper coming back, so it leaves the reply target alone.
    if (m.channel == ChatChannel::Whisper && (m.flags & kChatRelayEcho) == 0 && !m.sender_name.empty())
        log.last_whisper_sender = m.sender_name;
    if ((m.flags & kChatRelayBubble) != 0 && m.sender_entity_id != 0 && !m.text.empty()) {
        // Length is in bytes: 2 give 3.09 s, raised to 3.2; 20 give 3.9; from 100 on it stays at
        // 7.5.
        const float d = std::clamp(kBubbleBaseS + kBubblePerByteS * static_cast<float>(m.text.size()), kBubbleMinS,
                                   kBubbleMaxS);
        // A speaker who already has a bubble replaces it without growing the map, so nobody else's
        // is evicted.
        if (log.bubbles.size() >= kSpeechBubbleCap && log.bubbles.count(m.sender_entity_id) == 0) {
            const auto nearest_end = std::min_element(log.bubbles.begin(), log.bubbles.end(), [](const auto& x, const auto& y) {
                return x.second.seconds < y.second.seconds;
            });
            log.bubbles.erase(nearest_end);
        }
        log.bubbles[m.sender_entity_id] = SpeechBubble{m.text, d, d, m.channel == ChatChannel::Yell,
                                                       m.channel == ChatChannel::Styled, m.channel};
    }
    ChatLineEntry e;
    e.channel = static_cast<uint8_t>(m.channel);
    e.outgoing_whisper = m.channel == ChatChannel::Whisper && (m.flags & kChatRelayEcho) != 0;
    e.sender_player_id = m.sender_id;
    e.sender_name = m.sender_name;
    e.sender_tag = m.sender_tag;
    e.text = m.text;
    e.time = clock;
    log.lines.push_back(std::move(e));
    while (log.lines.size() > kChatLogCap) log.lines.pop_front();
}

void push_local_notice(ChatLog& log, const std::string& text, double clock) {
    ChatRelayMsg m;
    m.channel = ChatChannel::System;
    m.text = text;
    push_chat_relay(log, m, clock);
}

void step_speech_bubbles(ChatLog& log, float dt) {
    for (auto& [id, b] : log.bubbles) b.seconds -= dt;
    // Erased in a second pass, because removing entries inside the loop above would invalidate its
    // iterator.
    std::erase_if(log.bubbles, [](const auto& kv) { return kv.second.seconds <= 0.0f; });
}

}  // namespace tw
