// Items owed to backed warriors survive a restart: the hub writes what it owes
// as text that the sync worker keeps beside its journal, and reads it back as
// offline deliveries when the server starts again. What a backed warrior holds
// in its intake counts as owed too: leaving banks it or keeps it owed, and a
// crash must not do worse than leaving. A line is
//   <warrior key in hex> <category> <subtype> <target bone> <count> <definition id> <seed>
// so no key can break the line apart. The text is read as hostile: bounded
// fields, values in range, and a line that does not read is skipped whole.
#include <array>
#include <charconv>
#include <map>
#include <span>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

constexpr size_t kMaxOwedKeyBytes = 256;   // longer keys are not ours
constexpr size_t kOwedItemFields = 6;
constexpr const char* kHexDigits = "0123456789abcdef";

void append_owed_line(std::string& out, const std::string& key, const InventoryItem& it) {
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        out += kHexDigits[u >> 4];
        out += kHexDigits[u & 0x0F];
    }
    for (const unsigned v : {unsigned{it.category}, unsigned{it.subtype}, unsigned{it.targetBone}, unsigned{it.count},
                             unsigned{it.itemDefId}, unsigned{it.itemSeed}}) {
        out += ' ';
        out += std::to_string(v);
    }
    out += '\n';
}

int lower_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line into a key and an item; false (outputs unspecified) when it does not read.
bool parse_owed_line(std::string_view line, std::string& key, InventoryItem& item) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0 || space % 2 != 0 || space / 2 > kMaxOwedKeyBytes) return false;
    key.clear();
    for (size_t i = 0; i < space; i += 2) {
        const int hi = lower_hex_value(line[i]), lo = lower_hex_value(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        key += static_cast<char>(hi << 4 | lo);
    }
    static constexpr uint32_t kLimits[kOwedItemFields] = {kMaxItemCategory, 255, 255, 255, 65535, 65535};
    uint32_t values[kOwedItemFields] = {};
    const char* p = line.data() + space;
    const char* end = line.data() + line.size();
    for (size_t f = 0; f < kOwedItemFields; ++f) {
        if (p == end || *p != ' ') return false;
        ++p;
        const auto r = std::from_chars(p, end, values[f]);
        if (r.ec != std::errc() || r.ptr == p || values[f] > kLimits[f]) return false;
        p = r.ptr;
    }
    if (p != end || values[0] == 0) return false;
    item = InventoryItem{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
                         static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3]),
                         static_cast<uint16_t>(values[4]), static_cast<uint16_t>(values[5])};
    return true;
}

// FNV-1a over an intake's items, so a change of any place moves the mark.
uint64_t owed_intake_fingerprint(const std::array<InventoryItem, 10>& intake) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) {
            h ^= (v >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (const InventoryItem& it : intake) {
        mix(uint32_t{it.category} | uint32_t{it.subtype} << 8 | uint32_t{it.targetBone} << 16 |
            uint32_t{it.count} << 24);
        mix(uint32_t{it.itemDefId} | uint32_t{it.itemSeed} << 16);
    }
    return h;
}

}  // namespace

const std::array<InventoryItem, 10>* RegionManager::backed_session_intake(const PlayerSession& s) const {
    if (!s.vesk_backed || s.warrior_key.empty()) return nullptr;
    const auto r = regions.find(s.region_id);
    return r != regions.end() && r->second ? r->second->find_player_intake(s.player_id) : nullptr;
}

std::string RegionManager::export_owed_items() const {
    // Key order, then the order each list holds, so an unchanged debt gives the same text.
    std::map<std::string_view, std::vector<std::span<const InventoryItem>>> by_key;
    for (const auto& [key, items] : offline_warrior_intake) {
        if (!key.empty() && !items.empty()) by_key[key].push_back(items);
    }
    for (const auto& [id, s] : sessions) {
        if (s.vesk_backed && !s.warrior_key.empty() && !s.delivery_queue.empty())
            by_key[s.warrior_key].push_back(s.delivery_queue);
        if (const auto* intake = backed_session_intake(s)) by_key[s.warrior_key].push_back(*intake);
    }
    std::string out;
    for (const auto& [key, lists] : by_key) {
        if (key.size() > kMaxOwedKeyBytes) continue;
        const std::string k(key);
        for (const auto list : lists) {
            for (const InventoryItem& it : list) {
                if (it.category != 0) append_owed_line(out, k, it);
            }
        }
    }
    return out;
}

RegionManager::OwedItemsMark RegionManager::owed_items_mark() const {
    OwedItemsMark m;
    m.delivered = owed_items_delivered;
    for (const auto& [key, items] : offline_warrior_intake) m.held += items.size();
    for (const auto& [id, s] : sessions) {
        m.held += s.delivery_queue.size();
        // A sum, so the order the sessions are visited in does not matter.
        if (const auto* intake = backed_session_intake(s)) m.intake += owed_intake_fingerprint(*intake) ^ s.player_id;
    }
    return m;
}

size_t RegionManager::restore_owed_items(std::string_view text) {
    size_t queued = 0, skipped = 0;
    std::string key;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty()) continue;
        InventoryItem item{};
        if (!parse_owed_line(line, key, item)) {
            ++skipped;
            continue;
        }
        if (queue_offline_delivery(key, item)) ++queued;
    }
    if (skipped != 0) std::fprintf(stderr, "[hub] %zu owed item lines did not read and were skipped\n", skipped);
    return queued;
}

}  // namespace tw
