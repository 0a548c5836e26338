// The account panels' request worker (see backend_worker.h).
#include "client/windows/backend_worker.h"

#include <algorithm>

namespace tw {

BackendWorker::~BackendWorker() { stop(); }

bool BackendWorker::submit(BackendJob job) {
    std::lock_guard<std::mutex> lk(mu_);
    if (stop_.load() || queue_.size() >= kBackendWorkerMaxQueued) return false;
    // Recorded under the same lock as the queue entry, so in_flight counts a job from here until
    // its reply is stored.
    running_tags_.push_back(job.tag);
    queue_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_one();
    return true;
}

void BackendWorker::take_replies(std::vector<BackendReply>& out) {
    std::lock_guard<std::mutex> lk(mu_);
    for (BackendReply& r : replies_) out.push_back(std::move(r));
    replies_.clear();
}

uint32_t BackendWorker::in_flight(uint32_t tag) {
    std::lock_guard<std::mutex> lk(mu_);
    return static_cast<uint32_t>(std::count(running_tags_.begin(), running_tags_.end(), tag));
}

void BackendWorker::stop() {
    {
        // The flag is raised under the lock so that the worker cannot test its wait condition,
        // miss the change and then sleep through the notification.
        std::lock_guard<std::mutex> lk(mu_);
        stop_.store(true);
        queue_.clear();
        wake_.notify_all();
    }
    // Joined with the lock released, because run() needs it to finish. A second stop() finds
    // nothing to join.
    if (thread_.joinable()) thread_.join();
}

void BackendWorker::run() {
    for (;;) {
        BackendJob job;
        {
            std::unique_lock<std::mutex> lk(mu_);
            wake_.wait(lk, [this] { return stop_.load() || !queue_.empty(); });
            if (stop_.load()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // The request runs unlocked, so the frame thread can submit and collect meanwhile.
        BackendReply reply{job.tag, job.context, pocket_http_request(job.request, &stop_)};
        std::lock_guard<std::mutex> lk(mu_);
        if (stop_.load()) return;  // a late reply after clean-up is dropped
        // Only one entry goes: two jobs sharing a tag drop from 2 to 1.
        if (const auto it = std::find(running_tags_.begin(), running_tags_.end(), job.tag); it != running_tags_.end())
            running_tags_.erase(it);
        replies_.push_back(std::move(reply));
    }
}

}  // namespace tw
