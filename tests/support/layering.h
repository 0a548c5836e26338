#pragma once
// The include-direction check over the source tree. Each area is one folder
// (shared/base, server/sim ...) that builds one library; a file of an area
// (and a test of that area, under tests/<same folder>) may include headers of
// its own area and of the areas its library builds on, directly or through
// others, and nothing else of the tree. No file anywhere is an interim form:
// a file whose path names "interim" (an interim_* file, an interim folder) or
// with a comment anywhere in it that begins with the word interim is an
// offence wherever it is.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tw::layering {

namespace fs = std::filesystem;

struct Area {
    std::string name;               // e.g. "sim"
    std::string dir;                // e.g. "server/sim"
    std::vector<std::string> deps;  // areas its library links directly
};

inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t at = s.find(sep, start);
        const size_t end = at == std::string::npos ? s.size() : at;
        if (end > start) out.push_back(s.substr(start, end - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// "name:dir:dep+dep,name:dir:,..." as the build writes it, lowest area first.
inline std::vector<Area> parse_areas(const std::string& graph) {
    std::vector<Area> out;
    for (const std::string& entry : split(graph, ',')) {
        const std::vector<std::string> f = split(entry + ":", ':');
        if (f.size() < 2) continue;
        out.push_back({f[0], f[1], f.size() > 2 ? split(f[2], '+') : std::vector<std::string>{}});
    }
    return out;
}

// A chain of areas "<top>/<name>", each building on the one before it.
inline std::vector<Area> chain(const std::string& top, const std::vector<std::string>& names) {
    std::vector<Area> out;
    for (size_t i = 0; i < names.size(); ++i) {
        out.push_back({names[i], top + "/" + names[i], {}});
        if (i > 0) out.back().deps.push_back(names[i - 1]);
    }
    return out;
}

// The path named by an #include line ("..." or <...>), or empty when the
// line is no include directive.
inline std::string included_path(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return {};
    const char close = line[i] == '"' ? '"' : '>';
    const size_t end = line.find(close, i + 1);
    if (end == std::string::npos) return {};
    return line.substr(i + 1, end - i - 1);
}

inline bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Index of the area holding a path relative to the tree ("tests/" first
// dropped), the deepest area folder first; -1 when none does.
inline int area_index(const std::vector<Area>& areas, std::string rel) {
    if (starts_with(rel, "tests/")) rel = rel.substr(6);
    int best = -1;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (!starts_with(rel, areas[i].dir + "/")) continue;
        if (best < 0 || areas[i].dir.size() > areas[static_cast<size_t>(best)].dir.size()) best = static_cast<int>(i);
    }
    return best;
}

// For each area, whether each other area lies below it (its library links it,
// directly or through another area).
inline std::vector<std::vector<bool>> builds_on(const std::vector<Area>& areas) {
    const size_t n = areas.size();
    std::vector<std::vector<bool>> below(n, std::vector<bool>(n, false));
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> todo{i};
        while (!todo.empty()) {
            const size_t a = todo.back();
            todo.pop_back();
            for (const std::string& d : areas[a].deps) {
                for (size_t j = 0; j < n; ++j) {
                    if (areas[j].name == d && !below[i][j]) {
                        below[i][j] = true;
                        todo.push_back(j);
                    }
                }
            }
        }
    }
    return below;
}

// The text of a line's first comment ("//" or "/*", not inside a string or
// character literal), without its opening marks and leading blanks; empty
// when the line has none.
inline std::string line_comment_text(const std::string& line) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '/' && i + 1 < line.size() && (line[i + 1] == '/' || line[i + 1] == '*')) {
            size_t k = i + 2;
            while (k < line.size() && (line[k] == '/' || line[k] == '*' || line[k] == ' ' || line[k] == '\t')) ++k;
            return line.substr(k);
        }
    }
    return {};
}

// True when any comment of the file, wherever it stands (the opening one, a
// later one or one after code), marks it interim: its text begins with the
// word in any letter case.
inline bool marked_interim(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        std::string text = line_comment_text(line);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (starts_with(text, "interim")) return true;
    }
    return false;
}

// True for a source file (a header, a unit or an included table).
inline bool source_file(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".inc";
}

// True when the file at `p` (`rel` relative to the tree) is an interim form:
// its path names "interim" in any case, or it is a source file marked so.
inline bool interim_form(const std::string& rel, const fs::path& p) {
    std::string lower = rel;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("interim") != std::string::npos || (source_file(p) && marked_interim(p));
}

// Every interim form in the given folders under root (any file, at any
// depth), as "file: an interim form" lines, sorted.
inline std::vector<std::string> interim_forms(const fs::path& root, const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            if (interim_form(rel, e.path())) out.push_back(rel + ": an interim form");
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The folders of the tree that hold code, its tests and its tools.
inline const std::vector<std::string>& code_folders() {
    static const std::vector<std::string> kFolders = {"client", "shared", "server", "tests", "bench", "tools"};
    return kFolders;
}

// Every include that breaks the direction, and every interim form (named or
// marked, reported alone), as "file: reason" lines. Scans <top>/ and
// tests/<top>/ under root for each top ("shared", "server", "client").
inline std::vector<std::string> violations(const fs::path& root, const std::vector<Area>& areas,
                                           const std::vector<std::string>& tops) {
    const std::vector<std::vector<bool>> below = builds_on(areas);
    std::vector<std::string> out;
    for (const std::string& top : tops) {
        for (const std::string& base : {top, "tests/" + top}) {
            const fs::path dir = root / base;
            if (!fs::is_directory(dir)) continue;
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
                if (!e.is_regular_file() || !source_file(e.path())) continue;
                const std::string rel = fs::relative(e.path(), root).generic_string();
                if (interim_form(rel, e.path())) {
                    out.push_back(rel + ": an interim form");
                    continue;
                }
                if (rel.find('/', base.size() + 1) == std::string::npos) continue;  // beside the area folders
                const int own = area_index(areas, rel);
                if (own < 0) {
                    out.push_back(rel + ": folder of no declared area");
                    continue;
                }
                const Area& a = areas[static_cast<size_t>(own)];
                std::ifstream in(e.path());
                std::string line;
                while (std::getline(in, line)) {
                    const std::string inc = included_path(line);
                    if (inc.empty()) continue;
                    const bool tree = starts_with(inc, "shared/") || starts_with(inc, "server/") ||
                                      starts_with(inc, "client/");
                    if (!tree) continue;
                    if (top == "shared" && !starts_with(inc, "shared/")) {
                        out.push_back(rel + ": includes " + inc + " (shared/ includes no program code)");
                        continue;
                    }
                    const int target = area_index(areas, inc);
                    if (target < 0) {
                        out.push_back(rel + ": includes " + inc + " of no declared area");
                    } else if (target != own && !below[static_cast<size_t>(own)][static_cast<size_t>(target)]) {
                        out.push_back(rel + ": " + a.name + " includes " + inc + " of the area " +
                                      areas[static_cast<size_t>(target)].name + " it does not build on");
                    }
                }
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The headers under each top, counted as the all-headers unit should hold them.
inline int header_count(const fs::path& root, const std::vector<std::string>& tops) {
    int n = 0;
    for (const std::string& top : tops) {
        if (!fs::is_directory(root / top)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
            if (e.is_regular_file() && e.path().extension() == ".h") ++n;
        }
    }
    return n;
}

// One case of the check's own tests: a file written alone into a scratch
// tree, and whether the check flags it.
struct Case {
    const char* name;
    const char* file;
    const char* text;
    bool flagged;
};

// A small tree written to a scratch folder for testing the check itself; the
// folder is emptied by reset() and removed with the object.
struct ScratchTree {
    explicit ScratchTree(const std::string& name) : root(fs::temp_directory_path() / name) { reset(); }
    ~ScratchTree() { fs::remove_all(root); }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;
    void reset() const {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void write(const std::string& rel, const std::string& text) const {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path root;
};

}  // namespace tw::layering
