/*
 * Walks a metrics page line by line and sorts it into families, stopping at the first breach with
 * a reason in `why`. The family opened by the latest HELP line is the state that ties lines
 * together: a TYPE line and the samples after it must name that family. What was gathered before a
 * failure stays in `order` and `out`, so callers pass both empty and use them after a true result.
 */
#pragma once
// A strict reader of the Prometheus text exposition format 0.0.4 for tests.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tw::testing {

// A strict reader of the Prometheus text exposition format 0.0.4 as we
// write it: HELP then TYPE per family, then its samples, each a metric name,
// optional {label="value",...}, a space and a number; nothing else.
struct PromFamily {
    std::string type, help;
    std::vector<std::pair<std::string, double>> samples;  // label text, value
};

inline bool valid_metric_name(const std::string& n) {
    // The casts matter because the ctype functions are undefined for a negative char.
    if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_' || n[0] == ':')) return false;
    for (char c : n) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':')) return false;
    }
    return true;
}

inline bool parse_prometheus(const std::string& text, std::vector<std::string>& order, std::map<std::string, PromFamily>& out,
                      std::string& why) {
    // Tested up front because getline returns a last line the same way with or without its line
    // feed.
    if (text.empty() || text.back() != '\n') {
        why = "must end with a line feed";
        return false;
    }
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("# HELP ", 0) == 0) {
            const std::string rest = line.substr(7);
            const size_t sp = rest.find(' ');
            // Without a space sp is npos and substr takes the whole rest; the test below rejects
            // that before sp + 1 is used.
            current = rest.substr(0, sp);
            if (!valid_metric_name(current) || out.count(current) || sp == std::string::npos) {
                why = "bad or repeated HELP: " + line;
                return false;
            }
            order.push_back(current);
            out[current].help = rest.substr(sp + 1);
        } else if (line.rfind("# TYPE ", 0) == 0) {
            const std::string rest = line.substr(7);
            const size_t sp = rest.find(' ');
            const std::string type = sp == std::string::npos ? "" : rest.substr(sp + 1);
            if (rest.substr(0, sp) != current || !out[current].type.empty() ||
                (type != "gauge" && type != "counter")) {
                why = "TYPE out of place: " + line;
                return false;
            }
            out[current].type = type;
        } else {
            // Splitting at the last space lets label values hold spaces: m{a="b c"} 1 gives m{a="b
            // c"} and 1. A blank line has no space and fails here.
            const size_t sp = line.rfind(' ');
            if (sp == std::string::npos || current.empty() || out[current].type.empty()) {
                why = "sample outside a family: " + line;
                return false;
            }
            std::string name = line.substr(0, sp), labels;
            if (const size_t brace = name.find('{'); brace != std::string::npos) {
                labels = name.substr(brace);
                name = name.substr(0, brace);
                // {key="value"(,key="value")*}
                size_t i = 1;
                // For {a="1",b="2"} i goes 1, 6 (the comma), 7, then 12, the closing brace and
                // last character. Empty braces or a trailing comma fail, as no '=' follows.
                for (;;) {
                    const size_t eq = labels.find('=', i);
                    if (eq == std::string::npos || !valid_metric_name(labels.substr(i, eq - i)) ||
                        labels[eq + 1] != '"') {
                        why = "bad labels: " + line;
                        return false;
                    }
                    const size_t close = labels.find('"', eq + 2);
                    if (close == std::string::npos) { why = "bad labels: " + line; return false; }
                    i = close + 1;
                    if (labels[i] == '}' && i + 1 == labels.size()) break;
                    if (labels[i] != ',') { why = "bad labels: " + line; return false; }
                    ++i;
                }
            }
            if (name != current) {
                why = "sample of another family: " + line;
                return false;
            }
            const std::string value = line.substr(sp + 1);
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            // An empty value needs its own test, since strtod then leaves end on the terminator.
            // NaN and infinities parse but are refused.
            if (value.empty() || *end != '\0' || !std::isfinite(v)) {
                why = "bad value: " + line;
                return false;
            }
            out[current].samples.emplace_back(labels, v);
        }
    }
    // Samples need a TYPE first, so this also catches a family that has HELP alone.
    for (const std::string& f : order) {
        if (out[f].samples.empty()) {
            why = "family without samples: " + f;
            return false;
        }
    }
    return true;
}

}  // namespace tw::testing
