#pragma once
// Small pieces every request/response job uses: its JSON body written by
// hand (keys in call order, no white space) and the drain of a result list.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/sync/sync_event.h"

namespace tw {

struct JobBody {
    std::string out = "{";
    JsonObjectWriter w{out};
    std::string done() const { return out + "}"; }
};

template <typename T>
std::vector<T> take_locked(std::mutex& m, std::vector<T>& list) {
    std::lock_guard<std::mutex> lk(m);
    return std::exchange(list, {});
}

}  // namespace tw
