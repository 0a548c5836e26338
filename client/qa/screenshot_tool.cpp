/*
 * Decides where a screenshot may be written, writes it without following links, and answers parked
 * capture requests. A path is resolved into an allowed root and a part below it, and both the
 * check and the writer start from that resolved form. The writer then opens the path again one
 * component at a time, because the directories may have changed since the check. The capture step
 * reads the frame back once for all waiting clients, then encodes, writes, replies and closes the
 * connection for each.
 */
#include "client/qa/screenshot_tool.h"

#include "client/qa/agent_json.h"
#include "client/qa/agent_endpoint.h"
#include "client/qa/agent_rpc.h"
#include "client/platform/png_encode.h"
#include "client/world/capture_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace tw::qa {

namespace fs = std::filesystem;

namespace {

// Used only when the file is created, and narrowed by the process's umask; an existing file keeps
// its mode.
constexpr mode_t kScreenshotFileMode = 0644;
constexpr nlink_t kMaxScreenshotLinks = 1;

// lstat looks at the entry itself, not at a link's target. A missing entry gives false, so a file
// still to be created passes.
bool link_at(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The normalised root/relative path when the path resolves.
bool resolved_full(const std::string& path, fs::path& full) {
    fs::path root, relative;
    if (!resolve_safe_screenshot_target(path, root, relative)) return false;
    full = (root / relative).lexically_normal();
    return full.has_root_directory() && full.has_filename();
}

bool plain_component(const fs::path& c) { return !c.empty() && c != "." && c != ".."; }

}  // namespace

// Without a HOME, or with an empty one, only the three fixed roots remain.
std::vector<fs::path> allowed_screenshot_roots() {
    std::vector<fs::path> roots = {"/private/tmp", "/tmp", "/private/var/folders"};
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        roots.push_back((fs::path(home) / ".gemini" / "antigravity" / "brain").lexically_normal());
    return roots;
}

bool resolve_safe_screenshot_target(const std::string& path, fs::path& root, fs::path& relative) {
    constexpr std::string_view kPng = ".png";
    // A zero byte would end the name early in the system calls, so the file opened would not be
    // the one checked here. Two dots are refused anywhere, even inside a name such as a..b.png.
    if (path.empty() || path.find('\0') != std::string::npos || path.find("..") != std::string::npos) return false;
    if (path.size() < kPng.size() + 1 || !path.ends_with(kPng)) return false;
    std::string text = path;
#if defined(__APPLE__)
    // There /tmp and /var are links into /private.
    if (text.starts_with("/tmp/") || text.starts_with("/var/")) text = "/private" + text;
#endif
    // Folds forms such as /tmp/./a.png into /tmp/a.png before the roots are compared. A relative
    // path has no root directory and is refused.
    const fs::path normal = fs::path(text).lexically_normal();
    if (!normal.has_root_directory() || !normal.has_filename() || normal.string().find("..") != std::string::npos)
        return false;
    for (const fs::path& r : allowed_screenshot_roots()) {
        std::string prefix = r.string();
        // The closing slash makes the match end at a whole component: /tmp must not accept
        // /tmpx/a.png.
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
        if (!normal.string().starts_with(prefix)) continue;
        const fs::path rel = normal.lexically_relative(r);
        if (rel.empty() || rel.string().find("..") != std::string::npos) continue;
        // The outputs are set only on success. For /tmp/qa/a.png under the root /tmp, the relative
        // part is qa/a.png.
        root = r;
        relative = rel;
        return true;
    }
    return false;
}

// Walks from the filesystem root and fails on the first component that is a link, above the
// allowed root as well as below it.
bool is_safe_screenshot_path(const std::string& path) {
    fs::path full;
    if (!resolved_full(path, full)) return false;
    fs::path at = full.root_path();
    const fs::path rel = full.relative_path();
    for (const fs::path& c : rel) {
        if (!plain_component(c)) return false;
        at /= c;
        if (link_at(at)) return false;
    }
    return true;
}

// Creates the file but no directories, so a missing parent makes it return false.
bool write_bytes_nofollow(const std::string& path, const uint8_t* data, size_t n) {
    fs::path full;
    if (!resolved_full(path, full)) return false;
    const fs::path rel = full.relative_path();
    const std::vector<fs::path> parts(rel.begin(), rel.end());
    if (parts.empty() || !plain_component(parts.back())) return false;
    int dir = ::open(full.root_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    // O_NOFOLLOW guards only the last component of a path, so each directory is opened separately,
    // relative to the descriptor already held. The old descriptor is closed before the result is
    // tested, so a failure leaks nothing.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = plain_component(parts[i])
                             ? ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        ::close(dir);
        if (next < 0) return false;
        dir = next;
    }
    // There is no O_TRUNC, since an existing file must pass the checks below before it is emptied.
    // O_NONBLOCK keeps the open from hanging on a pipe that has no reader.
    const int fd = ::openat(dir, parts.back().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            kScreenshotFileMode);
    ::close(dir);
    if (fd < 0) return false;
    // A second hard link may be another name of a file outside the root:
    // such a file is never cut or written.
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink <= kMaxScreenshotLinks;
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        // Blocking mode is restored before the data is written, and the cut comes last, once
        // nothing else can refuse the file.
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && ::ftruncate(fd, 0) == 0;
    }
    // A write may take fewer bytes than asked, so the loop goes on from sent. An interrupted call
    // is repeated, and a result of zero counts as failure.
    for (size_t sent = 0; ok && sent < n;) {
        const ssize_t w = ::write(fd, data + sent, n - sent);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else sent += static_cast<size_t>(w);
    }
    // The close stands first so that it runs even when ok is already false; its own failure also
    // fails the write.
    return ::close(fd) == 0 && ok;
}

void run_capture_step(QaHttpServer& srv, int width, int height, ReadBackFn read_back) {
    const bool waiting = std::any_of(srv.clients.begin(), srv.clients.end(),
                                     [](const QaHttpServer::ClientConn& c) { return c.capture_pending; });
    if (!waiting) return;
    const int w = std::max(width, 1), h = std::max(height, 1);
    const bool read = read_back(w, h, srv.readback);
    if (!read) {
        // The next frame tries again until a parked request has waited long enough.
        bool wait_more = false;
        for (QaHttpServer::ClientConn& c : srv.clients) {
            // The loop has no early exit, so every parked request has its attempt counted. While
            // one has attempts left all of them wait; after that all get the failure reply
            // together.
            if (c.capture_pending && c.idle_polls++ < kCaptureAttempts) wait_more = true;
        }
        if (wait_more) return;
    }
    // Erasing moves the next client into slot i, so the index advances only past clients that are
    // not waiting.
    for (size_t i = 0; i < srv.clients.size();) {
        QaHttpServer::ClientConn& c = srv.clients[i];
        if (!c.capture_pending) {
            ++i;
            continue;
        }
        std::string text = capture_failure_reply();
        bool failed = true;
        if (read) {
            // The path was checked when the request arrived; the writer
            // checks every component again as it opens it.
            std::vector<uint8_t> png;
            if (encode_rgba8_png_bytes(srv.readback.data(), w, h, png) &&
                write_bytes_nofollow(c.capture_path, png.data(), png.size())) {
                text = capture_success_reply(c.capture_path, w, h, png.size());
                failed = false;
            }
        }
        // A failed capture also answers with HTTP 200; the failure travels in the tool result. The
        // reply uses c, so it must be sent before the close and the erase.
        QaHttpServer::send_http_response(c.fd, 200, "OK", make_rpc_tool_result(c.rpc_id, text, failed),
                                         "application/json");
        ::close(c.fd);
        srv.clients.erase(srv.clients.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace tw::qa
