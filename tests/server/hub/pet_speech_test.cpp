// Pets in a running hub: a talking pet's answer on the Familiar channel is
// worked out on the speech thread (the language model may take seconds) and
// relayed on a later tick, while the hub goes on stepping.
#include <gtest/gtest.h>

#include <chrono>

#include "server/hub/economy_fixture.h"
#include "server/hub/speech/pet_speech_worker.h"
#include "tools/llm_stand_in/llm_stand_in.h"

namespace tw {
namespace {

using test::EconomyHub;
using PetSpeechClock = std::chrono::steady_clock;

constexpr Vec3 kHerePetSpeech{10.0f, 0.0f, 10.0f};
constexpr long long kPetSpeechNow = 1'800'000'000;

ChatSendMsg pet_speech_line(const std::string& text) {
    ChatSendMsg m{};
    m.channel = ChatChannel::Familiar;
    m.text = text;
    return m;
}

constexpr const char* kPetSpeechModelLine = "Mind the sternum, bone-rack.";

// The model's lines relayed to the player (the pets' own barks go on the
// same channel as the hub steps).
std::vector<ChatRelayMsg> familiar_lines(const RegionManager& hub, uint64_t player) {
    std::vector<ChatRelayMsg> out;
    for (const auto& r : hub.chat_relays) {
        if (r.player_id == player && r.relay.channel == ChatChannel::Familiar && r.relay.text == kPetSpeechModelLine)
            out.push_back(r.relay);
    }
    return out;
}

TEST(PetSpeech, ATalkingPetAnswersFromItsThreadWhileTheHubSteps) {
    tools::LlmStandInOptions slow;
    slow.body = tools::llm_stand_in_reply(kPetSpeechModelLine, 30);
    slow.delay_ms = 700;
    tools::LlmStandIn model(slow);
    ASSERT_TRUE(model.start());
    agent::NpcAiPlannerConfig config;
    config.llm_url = "http://127.0.0.1:" + std::to_string(model.port()) + "/v1/chat/completions";
    config.llm_key = "sk-test";
    config.hourly_token_cap = 100000;
    agent::NpcAiPlanner planner(config, nullptr);
    PetSpeechWorker speech(planner);
    speech.start();

    EconomyHub e;
    e.hub.local_sandbox = true;  // spirit pets awake without feed
    e.hub.pet_speech = &speech;
    e.join(1, kHerePetSpeech, "Ann");
    e.slot(1).state.companion_bytes[0] = kPetRibcageCat;
    ASSERT_TRUE(e.hub.handle_chat_send(1, pet_speech_line("was my \"parry\" any good")));
    for (const auto& r : e.hub.chat_relays) EXPECT_NE(r.relay.channel, ChatChannel::Familiar) << "the answer is under way";
    ASSERT_TRUE(e.hub.handle_chat_send(1, pet_speech_line("well?")));

    // The hub steps on at its pace while the model takes its time.
    const auto asked = PetSpeechClock::now();
    auto slowest = PetSpeechClock::duration::zero();
    while (familiar_lines(e.hub, 1).empty() && PetSpeechClock::now() - asked < std::chrono::seconds(5)) {
        const auto t0 = PetSpeechClock::now();
        e.hub.step(kPetSpeechNow);
        slowest = std::max(slowest, PetSpeechClock::now() - t0);
    }
    const std::vector<ChatRelayMsg> got = familiar_lines(e.hub, 1);
    ASSERT_EQ(got.size(), 1u) << "one answer; the second line got none while it was under way";
    EXPECT_GE(PetSpeechClock::now() - asked, std::chrono::milliseconds(700));
    EXPECT_LT(slowest, std::chrono::milliseconds(500)) << "no tick waited for the model";
    EXPECT_EQ(got[0].sender_name, "Ribcage Cat");
    EXPECT_EQ(got[0].sender_id, 1u);
    EXPECT_EQ(e.hub.pet_model_lines, 1u);
    ASSERT_EQ(model.requests().size(), 1u);
    EXPECT_NE(model.requests()[0].find("Cue: \\\"was my parry any good\\\""), std::string::npos)
        << "the player's words go in as quoted data";
    EXPECT_EQ(e.home().ensure_player_menagerie(1).first.mood_governors[kPetRibcageCat].burst_count, 1)
        << "the pet's speech governor counted the answer";

    speech.stop();
}

}  // namespace
}  // namespace tw
