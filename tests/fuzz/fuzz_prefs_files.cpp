// Fuzz target: the reader of the player file and the settings file (key=value
// lines, the player file behind its name and host lines). What is read once
// and written out must read back to the very same text: a value the reader
// takes is one the writer can give again. Text with a zero byte is read but
// not held to that: such a file is no text file, and setting it aside is
// the loader's part, before this reader.
// fuzz-links: tw_client_main
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/main/client_app.h"
#include "client/main/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > tw::kMaxPrefsFileBytes) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool is_text = text.find('\0') == std::string::npos;
    for (const bool header : {true, false}) {
        auto a = std::make_unique<tw::ClientApp>();
        std::vector<std::string> warnings;
        tw::read_prefs_text(*a, text, header, "settings.cfg", &warnings);
        const std::string once = tw::format_prefs(*a, header);
        if (!is_text) continue;
        auto b = std::make_unique<tw::ClientApp>();
        tw::read_prefs_text(*b, once, header, "settings.cfg", nullptr);
        if (tw::format_prefs(*b, header) != once) __builtin_trap();
    }
    return 0;
}
