/*
 * Turns the text of a drive script into a list of steps, all or nothing. Each line is cut into
 * words held in a fixed array, its frame number is read first, and its first word then picks the
 * parser for the rest. The small readers convert one word, or a run of them, and refuse what does
 * not parse to its end or falls out of range. Steps gather in a local vector that replaces the
 * caller's once the last line has passed; the first bad line ends the parse with its number.
 */
#include "client/vr/mock_drive_script.h"

#include <charconv>
#include <cmath>

namespace tw::vr {
namespace {

constexpr size_t kHeadFields = 9;   // "head", frame, position, orientation
constexpr size_t kHandFields = 24;  // "hand", frame, hand, valid, 20 values
constexpr size_t kMaxLineFields = kHandFields;

// The whitespace-separated words of a line, at most `cap` (one more marks
// an overlong line).
size_t split_words(std::string_view line, std::string_view* words, size_t cap) {
    size_t n = 0, at = 0;
    // Counting stops at cap + 1 and words past `cap` are not stored: with a cap of 24, a line of
    // 30 words returns 25 and fills 24 entries. '\r' counts as a blank, so files with CRLF line
    // ends parse too.
    while (at < line.size() && n <= cap) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        if (at >= line.size()) break;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (n < cap) words[n] = line.substr(start, at - start);
        ++n;
    }
    return n;
}

bool read_float(std::string_view w, float lo, float hi, float& out) {
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // from_chars accepts "inf" and "nan", hence the finite check; comparing `end` refuses a word
    // with a tail, such as "1.5x". `out` is written on success alone.
    if (ec != std::errc{} || end != w.data() + w.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool read_uint(std::string_view w, uint32_t hi, uint32_t& out) {
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc{} || end != w.data() + w.size() || v > hi) return false;
    out = v;
    return true;
}

bool read_flag(std::string_view w, uint8_t& out) {
    uint32_t v = 0;
    if (!read_uint(w, 1, v)) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

// Reads `n` floats from words[first...] into `dst`, each within [lo, hi].
bool read_floats(const std::string_view* words, size_t first, size_t n, float lo, float hi, float* dst) {
    for (size_t i = 0; i < n; ++i)
        if (!read_float(words[first + i], lo, hi, dst[i])) return false;
    return true;
}

// An orientation must have some length: a zero one says nothing.
bool usable_orientation(const float* q) { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] > 1e-6f; }

bool parse_head(const std::string_view* w, size_t n, MockDriveStep& s, std::string& why) {
    float v[7];
    if (n != kHeadFields) return why = "a head step takes a frame, a position and an orientation", false;
    // Words 2-4 are the position and go to v[0..2]; words 5-8 are the orientation and go to
    // v[3..6]. The caller has already read word 1, the frame.
    if (!read_floats(w, 2, 3, -kMaxDrivePosition_m, kMaxDrivePosition_m, v) || !read_floats(w, 5, 4, -1.0f, 1.0f, v + 3) ||
        !usable_orientation(v + 3))
        return why = "head pose out of range", false;
    s.target = DriveTarget::Head;
    s.head_position = {v[0], v[1], v[2]};
    s.head_orientation = {v[3], v[4], v[5], v[6]};
    return true;
}

bool parse_hand(const std::string_view* w, size_t n, MockDriveStep& s, std::string& why) {
    if (n != kHandFields) return why = "a hand step takes a frame, a hand, a flag and 20 values", false;
    if (w[2] == "left") s.hand = VrHand::Left;
    else if (w[2] == "right") s.hand = VrHand::Right;
    else if (w[2] == "both") s.hand = VrHand::Both;
    else return why = "unknown hand", false;
    VrControllerSample& c = s.sample;
    // The indices follow the line's order and must add up to kHandFields: position 4-6,
    // orientation 7-10, velocities 11-16, trigger and grip 17-18, stick 19-20, buttons 21-23. A
    // failure part way leaves the sample half filled, which does no harm because the caller drops
    // the step.
    const bool ok = read_flag(w[3], c.valid) &&
                    read_floats(w, 4, 3, -kMaxDrivePosition_m, kMaxDrivePosition_m, c.position) &&
                    read_floats(w, 7, 4, -1.0f, 1.0f, c.orientation) && usable_orientation(c.orientation) &&
                    read_floats(w, 11, 3, -kMaxDriveSpeed, kMaxDriveSpeed, c.linear_velocity) &&
                    read_floats(w, 14, 3, -kMaxDriveSpeed, kMaxDriveSpeed, c.angular_velocity) &&
                    read_float(w[17], 0.0f, 1.0f, c.trigger) && read_float(w[18], 0.0f, 1.0f, c.grip) &&
                    read_floats(w, 19, 2, -1.0f, 1.0f, c.thumbstick) && read_flag(w[21], c.primary) &&
                    read_flag(w[22], c.secondary) && read_flag(w[23], c.thumb_click);
    if (!ok) return why = "hand sample out of range", false;
    s.target = DriveTarget::Hand;
    return true;
}

}  // namespace

bool parse_mock_drive_script(std::string_view text, std::vector<MockDriveStep>& out, std::string* why) {
    auto refuse = [why](size_t line, const std::string& reason) {
        if (why != nullptr) *why = line == 0 ? reason : "line " + std::to_string(line) + ": " + reason;
        return false;
    };
    if (text.size() > kMaxDriveScriptBytes) return refuse(0, "script larger than 64 KiB");
    std::vector<MockDriveStep> steps;
    size_t line_no = 0;
    for (size_t at = 0; at < text.size();) {
        // Without a final newline find gives npos, so the end is cut to the text's size; `at` then
        // passes it and the loop stops.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_no;
        std::string_view w[kMaxLineFields];
        const size_t n = split_words(line, w, kMaxLineFields);
        // The empty test must come before front(). Comments are skipped ahead of the word limit,
        // so a long remark is not refused as "too many values".
        if (n == 0 || w[0].front() == '#') continue;
        if (n > kMaxLineFields) return refuse(line_no, "too many values");
        if (steps.size() >= kMaxDriveScriptSteps) return refuse(line_no, "more than 256 steps");
        MockDriveStep s;
        std::string reason;
        if (n < 2 || !read_uint(w[1], kMaxDriveScriptFrame, s.frame)) return refuse(line_no, "bad frame number");
        const bool ok = w[0] == "head"   ? parse_head(w, n, s, reason)
                        : w[0] == "hand" ? parse_hand(w, n, s, reason)
                                         : (reason = "unknown step", false);
        if (!ok) return refuse(line_no, reason);
        steps.push_back(s);
    }
    out = std::move(steps);
    return true;
}

}  // namespace tw::vr
