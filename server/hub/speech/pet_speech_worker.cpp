/*
 * Runs the familiar planner on one thread of its own, fed by a bounded queue and emptied through a
 * list of finished answers. One mutex guards the queue, that list and the stop flag, and it is
 * released while the planner works. Jobs are worked one at a time in the order they came, so
 * answers finish in that order too.
 */
#include "server/hub/speech/pet_speech_worker.h"

#include <utility>

namespace tw {

PetSpeechWorker::PetSpeechWorker(agent::NpcAiPlanner& planner) : planner_(planner) {}

PetSpeechWorker::~PetSpeechWorker() { stop(); }

void PetSpeechWorker::start() {
    if (running_.exchange(true)) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before the thread starts, or a restarted worker would see the old stop and
        // return at once.
        stop_requested_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void PetSpeechWorker::stop() {
    if (!running_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_requested_ = true;
        jobs_.clear();
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

bool PetSpeechWorker::submit(PetSpeechJob job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.size() >= kMaxQueuedJobs) return false;
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
    return true;
}

std::vector<PetSpeechReply>& PetSpeechWorker::take() {
    // Touched without the lock because run() does not use taken_; the swap then leaves done_
    // empty.
    taken_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    taken_.swap(done_);
    return taken_;
}

void PetSpeechWorker::run() {
    for (;;) {
        PetSpeechJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stop_requested_ || !jobs_.empty(); });
            if (stop_requested_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The request runs without the lock: the tick never waits for it.
        PetSpeechReply reply;
        reply.player_id = job.player_id;
        reply.speaker_entity_id = job.speaker_entity_id;
        reply.region_id = job.region_id;
        reply.species = job.context.species;
        reply.governor = job.governor;
        reply.plan = planner_.evaluate_pet_familiar_sync(job.context, reply.governor, job.now_s);
        std::lock_guard<std::mutex> lock(mutex_);
        done_.push_back(std::move(reply));
    }
}

}  // namespace tw
