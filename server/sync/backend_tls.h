#pragma once
// TLS for a backend that is not on this machine: the internal secret and
// every player's state cross the network only inside a verified TLS session.
// The peer must present a certificate that chains to the system's trusted
// authorities (or the bundle SSL_CERT_FILE names) and that names the host we
// asked for; TLS 1.2 is the oldest version spoken.
#include <cstddef>
#include <string>

namespace tw {

struct TlsSession;

// Handshake over a connected blocking socket (its send and receive time-outs
// bound every step). Null when the handshake or the verification fails;
// `reason` says which.
TlsSession* tls_open(int fd, const std::string& host, std::string& reason);
// Bytes written or read; 0 or less on failure or when the peer closed.
long tls_send(TlsSession* s, const char* data, size_t len);
long tls_recv(TlsSession* s, char* data, size_t len);
void tls_close(TlsSession* s);

}  // namespace tw
