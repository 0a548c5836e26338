// Uncompressed ustar archives as a tar tool writes them, for the updater's
// tests: headers with checksums, data padded to 512-byte blocks, two zero
// blocks at the end.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tw::test {

struct UstarMember {
    std::string name;
    char type = '0';  // '0' file, '5' folder, '1' hard link, '2' symbolic link
    std::string data;
};

inline std::string ustar_archive(const std::vector<UstarMember>& members) {
    std::string out;
    for (const UstarMember& m : members) {
        char h[512] = {};
        std::snprintf(h, 100, "%s", m.name.c_str());
        std::snprintf(h + 100, 8, "%07o", 0755);
        std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(m.data.size()));
        h[156] = m.type;
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (const char c : h) sum += static_cast<unsigned char>(c);
        std::snprintf(h + 148, 8, "%06o", sum);
        out.append(h, sizeof h);
        out += m.data;
        out.append((512 - m.data.size() % 512) % 512, '\0');
    }
    out.append(1024, '\0');
    return out;
}

}  // namespace tw::test
