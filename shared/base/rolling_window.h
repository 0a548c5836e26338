#pragma once
// A fixed ring of the last N float samples with the all-time peak and count,
// and its summary: mean, median, 95th and 99th percentiles and maxima. The
// server's tick telemetry and the client's network telemetry both keep these.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tw::telemetry {

struct WindowSummary {
    float mean = 0.0f;
    float p50 = 0.0f;
    float p95 = 0.0f;
    float p99 = 0.0f;
    float window_max = 0.0f;  // largest sample still in the ring
    float peak = 0.0f;        // largest sample ever recorded
    uint64_t total = 0;       // samples ever recorded
    uint64_t count = 0;       // samples in the ring
};

template <size_t N>
struct RollingWindowStats {
    std::array<float, N> samples{};
    uint64_t next = 0;   // where the next sample goes, 0..N-1
    uint64_t count = 0;  // at most N
    uint64_t total = 0;
    float peak = 0.0f;
    float last = 0.0f;

    // A sample that is not finite after conversion is ignored altogether.
    void record(double sample) {
        const float v = static_cast<float>(sample);
        if (!std::isfinite(v)) return;
        samples[next] = v;
        next = (next + 1) % N;
        if (count < N) ++count;
        last = v;
        if (total == 0 || v > peak) peak = v;
        ++total;
    }

    WindowSummary summary() const {
        WindowSummary s;
        s.total = total;
        s.count = count;
        s.peak = peak;
        if (count == 0) return s;
        std::array<float, N> sorted{};
        const size_t n = static_cast<size_t>(count);
        std::copy(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n), sorted.begin());
        std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += static_cast<double>(sorted[i]);
        s.mean = static_cast<float>(sum / static_cast<double>(n));
        // Nearest rank from below: index ceil((n - 1) q), with a hair of
        // tolerance so that an exact product is not pushed up a rank.
        auto quantile = [&](double q) {
            const double idx = std::ceil(static_cast<double>(n - 1) * q - 1e-9);
            const size_t i = idx <= 0.0 ? 0 : std::min(n - 1, static_cast<size_t>(idx));
            return sorted[i];
        };
        s.p50 = quantile(0.5);
        s.p95 = quantile(0.95);
        s.p99 = quantile(0.99);
        s.window_max = sorted[n - 1];
        return s;
    }
};

}  // namespace tw::telemetry
