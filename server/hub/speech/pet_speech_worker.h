#pragma once
// The pets' speech thread: a pet's answer on the Familiar channel may wait
// seconds for the language model, so it is worked out here, never on the
// tick. The hub hands over a job (the pet's context and a copy of its speech
// governor), the thread runs the familiar planner, and the hub takes the
// finished answer back on a later tick, writes the governor back and relays
// the line to the player. The queue is bounded: a job that does not fit is
// refused and the pet stays quiet.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "server/hub/speech/npc_ai_planner.h"

namespace tw {

struct PetSpeechJob {
    uint64_t player_id = 0;
    uint64_t speaker_entity_id = 0;
    uint64_t region_id = 0;
    int64_t now_s = 0;  // the pet clock when the player spoke
    agent::PetFamiliarNpcAiContext context;
    PetMoodGovernor governor;  // the speaking pet's, counted on by the planner
};

struct PetSpeechReply {
    uint64_t player_id = 0;
    uint64_t speaker_entity_id = 0;
    uint64_t region_id = 0;
    PetSpecies species = 0;
    PetMoodGovernor governor;  // after this answer
    agent::PetFamiliarPlanOutput plan;
};

class PetSpeechWorker {
public:
    static constexpr size_t kMaxQueuedJobs = 16;

    explicit PetSpeechWorker(agent::NpcAiPlanner& planner);
    ~PetSpeechWorker();
    PetSpeechWorker(const PetSpeechWorker&) = delete;
    PetSpeechWorker& operator=(const PetSpeechWorker&) = delete;

    void start();
    // Finishes the answer under way (at most the planner's time-out) and joins;
    // jobs not begun are dropped.
    void stop();
    // False when the queue is full.
    bool submit(PetSpeechJob job);
    // The answers finished since the last call, oldest first; the list is
    // the caller's until the next call (one thread takes them).
    std::vector<PetSpeechReply>& take();

private:
    void run();

    agent::NpcAiPlanner& planner_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<PetSpeechJob> jobs_;
    std::vector<PetSpeechReply> done_;
    std::vector<PetSpeechReply> taken_;
    bool stop_requested_ = false;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace tw
