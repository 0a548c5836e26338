#pragma once
// A sea creature's memory of the ships and players it has dealt with: a fixed
// bank of entries with a rotating allocation index. The server records into
// it; both programs read it through the queries. Never allocates.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// 0 none (never recorded); 1-7 move trust, fear and grudge; other values only
// update the common fields. The kraken records 5 for a wound, 6 for a severed tentacle.
using FaunaInteractionKind = uint8_t;

struct FaunaMemoryEntry {
    uint64_t subject_id = 0;         // 0 marks a free entry
    float trust = 0.0f;              // -1..1
    float fear = 0.0f;               // 0..1
    float grudge = 0.0f;             // 0..1
    uint8_t last_kind = 0;           // FaunaInteractionKind of the latest interaction
    Vec3 last_pos{};                 // position passed with the latest interaction
    float hold_s = 0.0f;             // seconds during which the entry does not fade
    uint32_t interaction_count = 0;

    bool used() const { return subject_id != 0; }
};

template <size_t N>
struct FaunaMemoryBank {
    FaunaMemoryEntry entries[N]{};
    uint64_t next_slot = 0;          // where the probe for a free entry starts

    // How memorable an entry is; the least memorable is displaced first and
    // an entry below 0.02 is forgotten once its hold has run out.
    static float score(const FaunaMemoryEntry& e) {
        return e.fear + std::fabs(e.trust) + 1.65f * e.grudge;
    }

    FaunaMemoryEntry& find_mut_or_allocate(uint64_t subject_id) {
        for (FaunaMemoryEntry& e : entries) {
            if (e.subject_id == subject_id) return e;
        }
        size_t chosen = N;
        for (size_t k = 0; k < N; ++k) {
            const size_t i = static_cast<size_t>((next_slot + k) % N);
            if (!entries[i].used()) { chosen = i; break; }
        }
        if (chosen == N) {
            float best = 0.0f;
            for (size_t k = 0; k < N; ++k) {
                const size_t i = static_cast<size_t>((next_slot + k) % N);
                const float s = score(entries[i]);
                // Strictly lower only: on a tie the entry met first is displaced.
                if (chosen == N || s < best) { chosen = i; best = s; }
            }
        }
        next_slot = (chosen + 1) % N;
        entries[chosen] = FaunaMemoryEntry{};
        entries[chosen].subject_id = subject_id;
        return entries[chosen];
    }

    void record_interaction(uint64_t subject_id, FaunaInteractionKind kind, const Vec3& pos,
                            float amount, float hold) {
        if (subject_id == 0 || kind == 0) return;
        FaunaMemoryEntry& e = find_mut_or_allocate(subject_id);
        e.last_kind = kind;
        e.last_pos = pos;
        e.interaction_count += 1;
        const float a = std::clamp(amount, 0.05f, 4.0f);
        float h = std::max(hold, 10.0f);
        auto trust_to = [&e](float v) { e.trust = std::clamp(v, -1.0f, 1.0f); };
        // A rise is clamped to 0..1; a fall stops at 0.
        auto rise = [](float& f, float d) { f = std::clamp(f + d, 0.0f, 1.0f); };
        auto fall = [](float& f, float d) { f = std::max(f - d, 0.0f); };
        switch (kind) {
            case 1: trust_to(e.trust + 0.14f * a); fall(e.fear, 0.06f * a); break;
            case 2: trust_to(e.trust + 0.36f * a); fall(e.fear, 0.22f * a); fall(e.grudge, 0.10f * a);
                    h = std::max(h, 320.0f); break;
            case 3: trust_to(e.trust + 0.50f * a); fall(e.fear, 0.30f * a); fall(e.grudge, 0.25f * a);
                    h = std::max(h, 420.0f); break;
            case 4: trust_to(e.trust - 0.16f * a); rise(e.fear, 0.34f * a); break;
            case 5: trust_to(std::min(e.trust, 0.0f) - 0.62f * a); rise(e.fear, 0.24f * a);
                    rise(e.grudge, 0.56f * a); h = std::max(h, 480.0f); break;
            case 6: e.trust = -1.0f; rise(e.fear, 0.28f * a); rise(e.grudge, 0.82f * a);
                    h = std::max(h, 600.0f); break;
            case 7: trust_to(e.trust - 0.58f * a); rise(e.fear, 0.35f * a); rise(e.grudge, 0.52f * a);
                    h = std::max(h, 480.0f); break;
            default: break;
        }
        e.hold_s = std::max(e.hold_s, h);
    }

    // The forgetting pass, once per tick with the tick length in seconds.
    void fade(float dt) {
        if (!(dt > 0.0f)) return;
        const float soft = std::max(1.0f - 0.045f * dt, 0.0f);
        const float hard = std::max(1.0f - 0.012f * dt, 0.0f);
        for (FaunaMemoryEntry& e : entries) {
            if (!e.used()) continue;
            if (e.hold_s > 0.0f) {
                // The tick on which the hold runs out changes nothing else.
                e.hold_s = std::max(e.hold_s - dt, 0.0f);
                continue;
            }
            e.trust *= soft;
            e.fear *= soft;
            e.grudge *= hard;
            if (score(e) < 0.02f) e = FaunaMemoryEntry{};
        }
    }

    // Strongest grudge at or above floor; on equal grudges the higher index wins.
    const FaunaMemoryEntry* highest_grudge_entry(float floor) const {
        return highest(floor, &FaunaMemoryEntry::grudge);
    }
    const FaunaMemoryEntry* highest_trust_entry(float floor) const {
        return highest(floor, &FaunaMemoryEntry::trust);
    }
    float max_fear() const { return max_of(&FaunaMemoryEntry::fear); }
    float max_trust() const { return max_of(&FaunaMemoryEntry::trust); }
    float max_grudge() const { return max_of(&FaunaMemoryEntry::grudge); }

private:
    const FaunaMemoryEntry* highest(float floor, float FaunaMemoryEntry::*field) const {
        float best = floor;
        const FaunaMemoryEntry* result = nullptr;
        for (const FaunaMemoryEntry& e : entries) {
            if (e.used() && e.*field >= best) { best = e.*field; result = &e; }
        }
        return result;
    }
    float max_of(float FaunaMemoryEntry::*field) const {
        float m = 0.0f;
        for (const FaunaMemoryEntry& e : entries) {
            if (e.used() && e.*field > m) m = e.*field;
        }
        return m;
    }
};

// The one instance in the system.
using FaunaMemoryBank16 = FaunaMemoryBank<16>;

}  // namespace tw
