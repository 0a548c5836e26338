// The chat log's intake: mutes, whisper senders, bubbles and the length cap.
#include <gtest/gtest.h>

#include "client/session/chat_log.h"

namespace tw {
namespace {

// Leaves sender_entity_id at its default, so a test that expects a bubble sets the speaker's id
// itself.
ChatRelayMsg cl_line(ChatChannel c, const std::string& from, const std::string& text, uint8_t flags = 0) {
    ChatRelayMsg m;
    m.channel = c;
    m.sender_name = from;
    m.text = text;
    m.flags = flags;
    return m;
}

// One log runs through all the steps, so their order matters: Ann's echo has to come before her
// real whisper, while last_whisper_sender is still empty.
TEST(ChatLog, MutesWhispersBubblesAndTheCap) {
    ChatLog log;
    log.muted_names = {"Troll"};
    push_chat_relay(log, cl_line(ChatChannel::Whisper, "Troll", "hey"), 1.0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(log.last_whisper_sender.empty());
    push_chat_relay(log, cl_line(ChatChannel::System, "Troll", "notice"), 1.0);
    EXPECT_EQ(log.lines.size(), 1u) << "a local notice is never dropped";
    push_chat_relay(log, cl_line(ChatChannel::Whisper, "Ann", "hi", kChatRelayEcho), 1.0);
    EXPECT_TRUE(log.last_whisper_sender.empty()) << "our own echo";
    EXPECT_TRUE(log.lines.back().outgoing_whisper) << "our own whisper echoed reads 'To [Ann]'";
    push_chat_relay(log, cl_line(ChatChannel::Whisper, "Ann", "hi"), 2.0);
    EXPECT_EQ(log.last_whisper_sender, "Ann");
    EXPECT_FALSE(log.lines.back().outgoing_whisper);
    EXPECT_EQ(log.lines.back().sender_name, "Ann");
    EXPECT_DOUBLE_EQ(log.lines.back().time, 2.0);

    ChatRelayMsg yell = cl_line(ChatChannel::Yell, "Bo", std::string(100, 'x'), kChatRelayBubble);
    yell.sender_entity_id = 9;
    push_chat_relay(log, yell, 3.0);
    // Must stop the test on failure, since indexing the map below would insert a default bubble
    // for a missing speaker.
    ASSERT_EQ(log.bubbles.count(9), 1u);
    EXPECT_FLOAT_EQ(log.bubbles[9].duration, 7.5f);  // 3 + 4.5 clamped
    EXPECT_TRUE(log.bubbles[9].yell);
    yell.text = "y";
    push_chat_relay(log, yell, 3.0);
    EXPECT_FLOAT_EQ(log.bubbles[9].duration, 3.2f);
    // 3.3 s outlasts the new bubble's 3.2 s but not the first one's 7.5 s, so an empty map also
    // shows that the second yell replaced the first.
    step_speech_bubbles(log, 3.3f);
    EXPECT_TRUE(log.bubbles.empty());

    for (int i = 0; i < 170; ++i) push_local_notice(log, std::to_string(i), 4.0);
    EXPECT_EQ(log.lines.size(), kChatLogCap);
    EXPECT_EQ(log.lines.back().text, "169");
    // Notices "10" to "169" are 160 lines, so the whispers and yells from before went first, then
    // "0" to "9".
    EXPECT_EQ(log.lines.front().text, "10");
    EXPECT_EQ(log.lines.back().channel, static_cast<uint8_t>(ChatChannel::System));
}

TEST(ChatLog, BubblesOfServerChosenSpeakersAreCapped) {
    ChatLog log;
    ChatRelayMsg say = cl_line(ChatChannel::Say, "Cy", "hello", kChatRelayBubble);
    for (uint64_t id = 1; id <= 500; ++id) {
        say.sender_entity_id = id;
        push_chat_relay(log, say, 1.0);
        // Every bubble has the same text, so without this step the first ten would have no less
        // time left than the others.
        if (id == 10) step_speech_bubbles(log, 1.0f);  // speakers 1-10 are nearer their end
    }
    EXPECT_EQ(log.bubbles.size(), kSpeechBubbleCap);
    EXPECT_EQ(log.bubbles.count(500), 1u) << "the newest speaker always gets a bubble";
    for (uint64_t id = 1; id <= 10; ++id) EXPECT_EQ(log.bubbles.count(id), 0u) << "the bubbles nearest their end go first";
    // A speaker already shown keeps the place: no other bubble is dropped.
    say.sender_entity_id = 500;
    // The changed text shows that the bubble was updated; the size alone would also hold if the
    // push were ignored.
    say.text = "again";
    push_chat_relay(log, say, 2.0);
    EXPECT_EQ(log.bubbles.size(), kSpeechBubbleCap);
    EXPECT_EQ(log.bubbles.at(500).text, "again");
}

}  // namespace
}  // namespace tw
