/*
 * Runs one blocking HTTP or HTTPS request through libcurl and turns whatever happens into a result
 * with either a status and body or a failure kind and text. http_call checks the URL, method and
 * headers, loads the CA file if one is named, then sets up and drives a single transfer, looking
 * at a stop flag between steps. Two callbacks run inside libcurl: on_body fills the size-capped
 * Sink, and set_up_trust chooses the TLS roots. Both work on locals of http_call, which must stay
 * alive until the transfer ends. pocket_http_request builds on this for JSON calls with a bearer
 * token and world id.
 */
#include "shared/net/http_request.h"

#include "shared/base/utf8_text.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace tw::net {

namespace {

void global_init_once() {
    // Calls may start on several threads at once; call_once lets one of them initialise libcurl
    // while the others wait for it to finish.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Works on ASCII alone, so the process locale cannot change how schemes, hosts and header names
// compare.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_header_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool method_ok(std::string_view m) {
    // An empty method passes and is sent as GET; lower-case names such as "get" are refused, not
    // converted.
    if (m.size() > 16) return false;
    for (const char c : m)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

bool header_ok(const HttpHeader& h) {
    if (h.name.empty()) return false;
    for (const char ch : h.name) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative
        // and count as a control character.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || c == ':') return false;
    }
    for (const char ch : h.value) {
        const auto c = static_cast<unsigned char>(ch);
        // Refusing CR and LF keeps one value from turning into further header lines. Tab and bytes
        // from 0x80 up are allowed here, though not in names.
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

// --- Trust anchors from a PEM file -----------------------------------------

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Characters outside the alphabet (line breaks, spaces, padding) are skipped.
std::string base64_decode(std::string_view text) {
    std::string out;
    // acc gathers six bits per character and bits counts those not yet written. "TWFu" has the
    // values 19, 22, 5, 46: after W there are 12 bits, the top 8 give 77 ('M') and 4 stay; F makes
    // 10 and gives 97 ('a'). Older bits shift out of the top of acc harmlessly, as the mask keeps
    // one byte. Fewer than 8 bits left at the end are dropped, which is what padded input needs.
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = base64_value(c);
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

bool read_capped_file(const std::string& path, size_t cap, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char chunk[4096];
    bool fits = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n == 0) break;
        // Tested before appending, so the text never grows past cap; a file of exactly cap bytes
        // still loads.
        if (text.size() + n > cap) {
            fits = false;
            break;
        }
        text.append(chunk, n);
    }
    // fread returns 0 both at the end and on an error. Only ferror tells them apart, and it has to
    // be asked before fclose.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (!fits || failed) return false;
    // out is written on success only; a failed read leaves it as it was.
    out = std::move(text);
    return true;
}

// Every certificate block of the file that decodes; a damaged block is
// skipped, the rest still count. A file that is not UTF-8 loads nothing.
std::vector<X509Ptr> load_anchors(const std::string& path) {
    constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    std::vector<X509Ptr> out;
    std::string text;
    // The file is UTF-8 text; one that is not is no CA file of ours at all.
    if (!read_capped_file(path, kHttpMaxCaFileBytes, text) || !utf8_valid(text)) return out;
    size_t at = 0;
    for (;;) {
        const size_t b = text.find(kBegin, at);
        if (b == std::string::npos) break;
        const size_t e = text.find(kEnd, b + kBegin.size());
        if (e == std::string::npos) break;
        const std::string der = base64_decode(std::string_view(text).substr(b + kBegin.size(), e - b - kBegin.size()));
        // Moves past this block before decoding it, so a block that fails is skipped and the
        // search still advances.
        at = e + kEnd.size();
        if (der.empty()) continue;
        // d2i_X509 advances the pointer it is given, hence a separate variable and not the
        // string's own data pointer.
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (cert) out.emplace_back(cert);
    }
    return out;
}

// Runs inside libcurl's TLS set-up: the anchors replace every other root, or,
// without anchors, the system's default authorities are loaded.
CURLcode set_up_trust(CURL*, void* ssl_ctx, void* parm) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    const auto* anchors = static_cast<const std::vector<X509Ptr>*>(parm);
    // An empty list here means that no CA file was named: http_call refuses a named file that
    // yields no certificate before it gets this far.
    if (anchors->empty()) return SSL_CTX_set_default_verify_paths(ctx) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
    X509_STORE* store = X509_STORE_new();
    if (!store) return CURLE_OUT_OF_MEMORY;
    // The store takes its own reference to each certificate, so the vector still frees its own.
    for (const X509Ptr& c : *anchors) X509_STORE_add_cert(store, c.get());
    // An anchor counts even when it is not a self-signed root.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    SSL_CTX_set_cert_store(ctx, store);  // takes the store
    return CURLE_OK;
}

// --- The exchange ------------------------------------------------------------

struct Sink {
    size_t cap = 0;
    // When false the body is counted against the cap but not stored.
    bool keep = true;
    size_t received = 0;
    bool too_large = false;
    std::string body;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    const size_t len = size * n;
    // received never exceeds cap, so the subtraction cannot wrap, while adding len to received
    // could. With cap 10 and 8 received, a chunk of 3 exceeds the remaining 2 and is refused
    // whole.
    if (len > s->cap - s->received) {
        // libcurl reports the short count only as a write error; this flag lets http_call name the
        // real cause.
        s->too_large = true;
        return 0;  // ends the transfer
    }
    s->received += len;
    if (s->keep) s->body.append(data, len);
    return len;
}

struct CurlEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlMultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct CurlListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The host as the URL's text writes it: after "scheme://", up to the first
// "/", "?" or "#", without user info and port. Empty when the text has none,
// which the URL parser would otherwise read from what follows ("http:///api"
// is not the host "api").
std::string_view written_host(std::string_view url) {
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    std::string_view auth = url.substr(sep + 3);
    // Cut the path first, so an "@" or ":" later in the URL is not taken for user info or a port.
    // "user:pw@host:8443/x" becomes "user:pw@host:8443", then "host:8443", then "host".
    auth = auth.substr(0, auth.find_first_of("/?#"));
    if (const size_t at = auth.rfind('@'); at != std::string_view::npos) auth.remove_prefix(at + 1);
    // The colons inside the brackets are not port separators. Without a closing bracket, find
    // gives npos, npos + 1 wraps to 0 and the host comes out empty, which check_url refuses.
    if (!auth.empty() && auth.front() == '[') return auth.substr(0, auth.find(']') + 1);  // an IPv6 literal
    return auth.substr(0, auth.find(':'));
}

// Step 1: the URL parses, has a scheme and a host, and the scheme is http
// or https (compared lower-cased). `host` is the host as written.
HttpFailure check_url(const std::string& url, std::string& host) {
    if (written_host(url).empty()) return HttpFailure::BadUrl;
    std::unique_ptr<CURLU, CurlUrlFree> u(curl_url());
    // The flag lets the parser accept schemes libcurl does not know, so they end as BadScheme
    // below and not as BadUrl.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return HttpFailure::BadUrl;
    char* scheme = nullptr;
    char* h = nullptr;
    const bool has_scheme = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme && *scheme;
    const bool has_host = curl_url_get(u.get(), CURLUPART_HOST, &h, 0) == CURLUE_OK && h && *h;
    // Both strings belong to libcurl: copy them, then free them on every path, including the
    // refusal below.
    std::string s = scheme ? scheme : "";
    host = h ? h : "";
    curl_free(scheme);
    curl_free(h);
    if (!has_scheme || !has_host) return HttpFailure::BadUrl;
    for (char& c : s) c = ascii_lower(c);
    return s == "http" || s == "https" ? HttpFailure::None : HttpFailure::BadScheme;
}

HttpResult refuse(HttpFailure f, const char* text) {
    HttpResult r;
    r.failure = f;
    r.error = text;
    return r;
}

// Step 3: every option of the one transfer.
void configure(CURL* e, const HttpCall& call, const std::string& host, curl_slist* headers, Sink& sink,
               std::vector<X509Ptr>& anchors, char* errbuf) {
    curl_easy_setopt(e, CURLOPT_URL, call.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is handed back as an ordinary result with its 3xx status; the headers, a bearer
    // token among them, are not sent on to another address.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    // A declared length past the cap is refused before any byte of the body.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.cap));
    const std::string method = call.method.empty() ? std::string("GET") : call.method;
    if (!call.body.empty() || method == "POST") {
        // The explicit size lets a body hold NUL bytes and lets an empty POST go out with length
        // 0. libcurl does not copy the data, so call.body must outlive the transfer.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, call.body.data());
        // POSTFIELDS makes the request a POST; another method with a body, such as PUT, only
        // replaces the word on the request line.
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // Zero or less leaves libcurl's default, which sets no limit on the whole transfer.
    if (call.total_timeout_ms > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(call.total_timeout_ms));
    if (call.connect_timeout_ms > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(call.connect_timeout_ms));
    if (call.idle_timeout_s > 0) {
        // Less than 1 byte a second for idle_timeout_s seconds ends the transfer, so a slow but
        // moving download survives where a stalled one does not.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(call.idle_timeout_s));
    }
    // An empty string, unlike leaving the option unset, also turns off proxies taken from the
    // environment. Loopback hosts go direct whatever system_proxy says.
    if (!call.system_proxy || is_loopback_http_host(host)) curl_easy_setopt(e, CURLOPT_PROXY, "");
    // TLS: verified peer and name, TLS 1.2 or later, roots set in set_up_trust.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Clears libcurl's built-in CA locations, so the roots come from set_up_trust alone.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, set_up_trust);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &anchors);
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
}

}  // namespace

// Exact forms only: other addresses of the loopback range do not match. IPv6 is accepted with and
// without brackets, since a URL's host carries them.
bool is_loopback_http_host(std::string_view host) {
    if (host.size() == 9) {
        std::string lower(host);
        for (char& c : lower) c = ascii_lower(c);
        if (lower == "localhost") return true;
    }
    return host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

HttpResult http_call(const HttpCall& call) {
    global_init_once();
    // 1. What can be refused before anything is sent.
    std::string host;
    if (const HttpFailure f = check_url(call.url, host); f != HttpFailure::None)
        return refuse(f, f == HttpFailure::BadUrl ? kHttpErrorInvalidUrl : kHttpErrorScheme);
    if (!method_ok(call.method)) return refuse(HttpFailure::BadRequest, kHttpErrorBadRequest);
    std::unique_ptr<curl_slist, CurlListFree> headers;
    for (const HttpHeader& h : call.headers) {
        if (!header_ok(h)) return refuse(HttpFailure::BadRequest, kHttpErrorBadRequest);
        const std::string line = h.name + ": " + h.value;
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        // A failed append leaves the old list intact and still owned by headers, which frees it on
        // return.
        if (!next) return refuse(HttpFailure::Transport, kHttpErrorTransport);
        (void)headers.release();
        // Append returns the same head for a list that is not empty. Without the release before
        // it, reset would free the very list it is about to hold.
        headers.reset(next);
    }
    // libcurl's "Expect: 100-continue" would stall a body on servers that
    // never answer it; and it names a form content type for every POST,
    // where a request without a body has no content to type.
    const bool typed = std::any_of(call.headers.begin(), call.headers.end(),
                                   [](const HttpHeader& h) { return same_header_name(h.name, "Content-Type"); });
    // A name with nothing after the colon tells libcurl to leave that header out.
    std::vector<const char*> dropped = {"Expect:"};
    if (call.body.empty() && !typed) dropped.push_back("Content-Type:");
    for (const char* drop : dropped) {
        // Failure is tolerated here: libcurl then sends its own header and the request still goes
        // out.
        if (curl_slist* next = curl_slist_append(headers.get(), drop)) {
            (void)headers.release();
            headers.reset(next);
        }
    }
    std::vector<X509Ptr> anchors;
    if (!call.ca_cert_path.empty()) {
        anchors = load_anchors(call.ca_cert_path);
        // Falling through with an empty list would make set_up_trust load the system's authorities
        // in place of the file the caller named.
        if (anchors.empty()) return refuse(HttpFailure::CaFile, kHttpErrorCaFile);
    }
    // 2. One transfer on its own multi handle, so the stop flag and the
    // back-stop are looked at while it runs.
    std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
    std::unique_ptr<CURLM, CurlMultiFree> multi(curl_multi_init());
    if (!easy || !multi) return refuse(HttpFailure::Transport, kHttpErrorTransport);
    Sink sink;
    sink.cap = call.max_body_bytes;
    sink.keep = call.keep_body;
    char errbuf[CURL_ERROR_SIZE] = {};
    // 3. Its options.
    configure(easy.get(), call, host, headers.get(), sink, anchors, errbuf);
    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
        return refuse(HttpFailure::Transport, kHttpErrorTransport);
    // 4. Run it.
    using Clock = std::chrono::steady_clock;
    const bool bounded = call.total_timeout_ms > 0;
    // Lies kHttpBackstopSlack_ms after libcurl's own timeout, so that one normally fires first. It
    // then arrives as a Transport failure with libcurl's text; TimedOut comes from this back-stop
    // alone.
    const Clock::time_point backstop =
        Clock::now() + std::chrono::milliseconds(bounded ? call.total_timeout_ms + kHttpBackstopSlack_ms : 0);
    HttpFailure early = HttpFailure::None;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            early = HttpFailure::Transport;
            break;
        }
        // Looked at before the stop flag and the deadline, so a transfer that has just finished
        // keeps its outcome.
        if (running == 0) break;
        if (call.stop && call.stop->load(std::memory_order_acquire)) {
            early = HttpFailure::Stopped;
            break;
        }
        if (bounded && Clock::now() >= backstop) {
            early = HttpFailure::TimedOut;
            break;
        }
        // Sleeps until there is socket activity or kHttpStopPoll_ms has passed, which bounds how
        // long a raised stop flag waits to be noticed.
        curl_multi_poll(multi.get(), nullptr, 0, kHttpStopPoll_ms, nullptr);
    }
    CURLcode code = CURLE_OK;
    bool done = false;
    int left = 0;
    // Read before the handle is removed below, as removal invalidates the messages. After an early
    // break there may be none, and done stays false.
    while (CURLMsg* m = curl_multi_info_read(multi.get(), &left)) {
        if (m->msg == CURLMSG_DONE) {
            code = m->data.result;
            done = true;
        }
    }
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi.get(), easy.get());
    // 5. The outcome.
    if (early == HttpFailure::Stopped) return refuse(early, kHttpErrorStopped);
    if (early == HttpFailure::TimedOut) return refuse(early, kHttpErrorTimedOut);
    // Two ways to be too large: on_body met the cap while receiving, or the declared length was
    // already past it. This comes before the general error check, which would report both as
    // Transport.
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        HttpResult r = refuse(HttpFailure::TooLarge, kHttpErrorTooLarge);
        r.refused_status = status > 0 ? static_cast<int32_t>(status) : 0;
        return r;
    }
    if (early != HttpFailure::None || !done || code != CURLE_OK) {
        HttpResult r = refuse(HttpFailure::Transport, kHttpErrorTransport);
        // The most specific text wins: libcurl's detail for this transfer, then its general text
        // for the code, else the fixed one from refuse.
        if (errbuf[0] != '\0') r.error = errbuf;
        else if (done) r.error = curl_easy_strerror(code);
        return r;
    }
    if (status <= 0) return refuse(HttpFailure::Transport, kHttpErrorTransport);
    HttpResult r;
    // ok means that an exchange was completed, not that the server agreed: a 404 is ok with status
    // 404.
    r.ok = true;
    r.status = static_cast<int32_t>(status);
    r.body = std::move(sink.body);
    return r;
}

}  // namespace tw::net

namespace tw {

// Joins with exactly one added or kept slash: base "b//" and path "v1" give "b/v1", and an empty
// path gives "b/". A base of slashes alone leaves no host, which http_call refuses.
std::string pocket_http_url(const PocketHttpRequest& r) {
    std::string base = r.base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string path = r.path;
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return base + path;
}

int32_t pocket_http_timeout_ms(int32_t timeout_ms) {
    // A value at or below the minimum is replaced by the default, not raised to the minimum.
    return timeout_ms > kPocketHttpMinTimeout_ms ? timeout_ms : kPocketHttpDefaultTimeout_ms;
}

// Blocks the calling thread until the exchange ends or stop, which may be null, is raised. A
// control character in the token or world id fails the whole request in header_ok before anything
// is sent.
platform::UpdateHttpResponse pocket_http_request(const PocketHttpRequest& r, const std::atomic<bool>* stop,
                                                 size_t max_body_bytes) {
    net::HttpCall call;
    call.method = r.method.empty() ? std::string("GET") : r.method;
    call.url = pocket_http_url(r);
    call.headers.push_back({"Accept", "application/json"});
    if (!r.bearer_token.empty()) call.headers.push_back({"Authorization", "Bearer " + r.bearer_token});
    if (!r.world_id.empty()) call.headers.push_back({"X-World-Id", r.world_id});
    call.body = std::string(r.body.c_str());  // up to the first NUL
    // Tested after the cut at the NUL, so a body that starts with one counts as empty and gets no
    // content type.
    if (!call.body.empty()) call.headers.push_back({"Content-Type", "application/json"});
    call.ca_cert_path = r.ca_cert_path;
    call.total_timeout_ms = pocket_http_timeout_ms(r.timeout_ms);
    call.max_body_bytes = max_body_bytes;
    call.stop = stop;
    net::HttpResult got = net::http_call(call);
    // The failure kind and refused_status are not passed on; the caller has ok and the error text
    // to go by.
    platform::UpdateHttpResponse out;
    out.ok = got.ok;
    out.status = got.status;
    out.body = std::move(got.body);
    out.error = std::move(got.error);
    return out;
}

}  // namespace tw
