// Zip archives of stored (uncompressed) members as a zip tool writes them,
// for the updater's tests: local headers, the central directory with Unix
// modes (a symbolic link is a member whose data is its target), the end
// record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::test {

struct ZipTestMember {
    std::string name;
    std::string data;
    bool link = false;  // a symbolic link to `data`
};

inline uint32_t zip_test_crc32(const std::string& s) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (const char ch : s) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xffu] ^ (c >> 8);
    return ~c;
}

inline std::string zip_archive(const std::vector<ZipTestMember>& members) {
    const auto u16 = [](std::string& o, uint32_t v) {
        o += static_cast<char>(v & 0xff);
        o += static_cast<char>((v >> 8) & 0xff);
    };
    const auto u32 = [&u16](std::string& o, uint32_t v) {
        u16(o, v & 0xffff);
        u16(o, v >> 16);
    };
    std::string out, dir;
    for (const ZipTestMember& m : members) {
        const uint32_t crc = zip_test_crc32(m.data), size = static_cast<uint32_t>(m.data.size());
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const bool folder = !m.name.empty() && m.name.back() == '/';
        const uint32_t mode = m.link ? 0120777u : folder ? 040755u : 0100755u;
        u32(out, 0x04034b50);
        u16(out, 10);  // version needed
        u16(out, 0);   // flags
        u16(out, 0);   // stored
        u32(out, 0);   // time and date
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, static_cast<uint32_t>(m.name.size()));
        u16(out, 0);
        out += m.name + m.data;
        u32(dir, 0x02014b50);
        u16(dir, (3u << 8) | 30u);  // made by Unix
        u16(dir, 10);
        u16(dir, 0);
        u16(dir, 0);
        u32(dir, 0);
        u32(dir, crc);
        u32(dir, size);
        u32(dir, size);
        u16(dir, static_cast<uint32_t>(m.name.size()));
        u16(dir, 0);  // extra
        u16(dir, 0);  // comment
        u16(dir, 0);  // disk
        u16(dir, 0);  // internal attributes
        u32(dir, mode << 16);
        u32(dir, offset);
        dir += m.name;
    }
    const uint32_t dir_at = static_cast<uint32_t>(out.size());
    out += dir;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<uint32_t>(members.size()));
    u16(out, static_cast<uint32_t>(members.size()));
    u32(out, static_cast<uint32_t>(dir.size()));
    u32(out, dir_at);
    u16(out, 0);
    return out;
}

}  // namespace tw::test
