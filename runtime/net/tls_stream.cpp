/*
 * Runs a TLS client over a non-waiting socket by keeping OpenSSL away from the descriptor.
 * Encrypted bytes pass through a BIO pair: PumpIn carries them from the socket through m_in to
 * OpenSSL, and PumpOut carries OpenSSL's output through m_out to the socket. Handshake is called
 * repeatedly until it answers 1 for ready or 2 for failed, with 0 meaning call again; Read and
 * Write follow after that. The streams share one counted SSL_CTX. The host name is checked against
 * the certificate at the end of the handshake, by the matching functions at the bottom.
 */
#include "runtime/net/tls_stream.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/net/network_settings.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/web_socket_client.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

namespace {

constexpr size_t kQueueSize = 64 * 1024;

SSL_CTX* s_context = nullptr;
int s_contextUsers = 0;

int PrintError(const char* text, size_t, void*) {
  g_Console->Output("%s\n", text);
  return 1;
}

SSL_CTX* AcquireContext() {
  if (s_context == nullptr) {
    SSL_library_init();
    s_context = SSL_CTX_new(TLS_client_method());
    if (s_context == nullptr || SSL_CTX_set_default_verify_paths(s_context) != 1) {
      g_Console->Output("Unable to create SSL_CTX.\n");
      ERR_print_errors_cb(PrintError, nullptr);
      // SSL_CTX_free accepts null, so both failures end here. No user has been counted, and the
      // next connect tries from the beginning.
      SSL_CTX_free(s_context);
      s_context = nullptr;
      return nullptr;
    }
  }
  ++s_contextUsers;
  return s_context;
}

void ReleaseContext() {
  // Pairs with the count taken in Network_MakeTlsStream: the last stream to go frees the context,
  // and a later connect builds a new one.
  if (--s_contextUsers == 0) {
    SSL_CTX_free(s_context);
    s_context = nullptr;
  }
}

struct Queue {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kQueueSize);
  size_t length = 0;
  // Moves the rest to the front, so new bytes can be written at offset length; count must not
  // exceed length.
  void Drop(size_t count) {
    std::memmove(bytes.data(), bytes.data() + count, length - count);
    length -= count;
  }
};

class RawWebSocketClientSSLStream : public RawWebSocketClient::Stream {
 public:
  RawWebSocketClientSSLStream(qkSocket& socket, const char* host) : m_socket(socket), m_host(host) {}
  ~RawWebSocketClientSSLStream() override {
    // The stream owns this half of the pair. The other half was handed to the SSL by SSL_set_bio
    // and goes with SSL_free; both calls accept null, as after a failed SetUp.
    BIO_free(m_network);
    SSL_free(m_ssl);
    ReleaseContext();
  }
  RawWebSocketClientSSLStream(const RawWebSocketClientSSLStream&) = delete;
  RawWebSocketClientSSLStream& operator=(const RawWebSocketClientSSLStream&) = delete;

  int Handshake() override;
  int Read(uint8_t* bytes, int32_t size) override;
  bool HasPendingData() override;
  int Write(const uint8_t* bytes, int32_t count) override;

 private:
  // The message is itself the format, so it must hold exactly one %d, for the socket's index.
  int Fail(const char* message) {
    g_Console->Output(message, m_socket.m_index);
    return 2;
  }
  int SetUp();
  void PumpIn();
  void PumpOut();

  qkSocket& m_socket;
  std::string m_host;
  SSL* m_ssl = nullptr;
  BIO* m_network = nullptr;
  bool m_started = false;
  bool m_failed = false;
  Queue m_in;
  Queue m_out;
  int64_t m_start = 0;
};

int RawWebSocketClientSSLStream::SetUp() {
  m_started = true;
  m_start = Timing_GetMicroseconds();
  m_ssl = SSL_new(s_context);
  if (m_ssl == nullptr) return Fail("Socket(%d): Unable to create SSL instance.\n");
  if (SSL_set_tlsext_host_name(m_ssl, m_host.c_str()) != 1) {
    SSL_free(m_ssl);
    m_ssl = nullptr;
    return Fail("Socket(%d): Unable to set SSL connection hostname.\n");
  }
  // A certificate chain that does not verify makes SSL_connect fail. This does not compare the
  // host name, which Handshake does afterwards.
  SSL_set_verify(m_ssl, SSL_VERIFY_PEER, nullptr);
  // The client's send queue may grow between a refused write and its retry.
  SSL_set_mode(m_ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  BIO* internal = nullptr;
  if (BIO_new_bio_pair(&internal, kQueueSize, &m_network, kQueueSize) != 1) {
    SSL_free(m_ssl);
    m_ssl = nullptr;
    return Fail("Socket(%d): Unable to create BIO pair for SSL connection.\n");
  }
  SSL_set_bio(m_ssl, internal, internal);
  return 0;
}

// Leftovers from an earlier call go in first, which keeps the stream in order. Then the queue is
// filled from the socket and offered again, until the socket has no more or the pair is full; what
// the pair refuses stays in m_in for the next call.
void RawWebSocketClientSSLStream::PumpIn() {
  for (;;) {
    if (m_in.length > 0) {
      const int moved = BIO_write(m_network, m_in.bytes.data(), int(m_in.length));
      if (moved > 0) m_in.Drop(size_t(moved));
    }
    while (m_in.length < kQueueSize && m_socket.BytesAvailable() > 0) {
      const int got = m_socket.Recv(m_in.bytes.data() + m_in.length, int32_t(kQueueSize - m_in.length), 0);
      if (got <= 0) break;
      m_in.length += size_t(got);
    }
    if (m_in.length == 0) return;
    const int more = BIO_write(m_network, m_in.bytes.data(), int(m_in.length));
    if (more <= 0) return;
    m_in.Drop(size_t(more));
  }
}

void RawWebSocketClientSSLStream::PumpOut() {
  for (;;) {
    if (m_out.length > 0) {
      const int sent = m_socket.Send(m_out.bytes.data(), int32_t(m_out.length));
      if (sent <= 0) return;
      m_out.Drop(size_t(sent));
    }
    // There is room for at least one byte here: m_out is either empty or has just sent something.
    // New output lands behind the unsent rest, so the order holds.
    const int got = BIO_read(m_network, m_out.bytes.data() + m_out.length, int(kQueueSize - m_out.length));
    if (got <= 0) {
      if (m_out.length > 0) {
        const int sent = m_socket.Send(m_out.bytes.data(), int32_t(m_out.length));
        if (sent > 0) m_out.Drop(size_t(sent));
      }
      return;
    }
    m_out.length += size_t(got);
  }
}

int RawWebSocketClientSSLStream::Handshake() {
  if (m_failed) return 2;
  if (!m_started) {
    // The first call just builds the objects and answers 0 when that worked; SSL_connect starts
    // with the second.
    const int r = SetUp();
    m_failed = r == 2;
    return r;
  }
  const int64_t now = Timing_GetMicroseconds();
  // The setting is in milliseconds and the clock in microseconds: 4000 allows 4,000,000 from the
  // moment of SetUp.
  if (now - m_start > int64_t(g_network_connect_timeout) * 1000) {
    g_Console->Output("Socket(%d): SSL handshake expired (start=%lld, now=%lld).\n", m_socket.m_index,
                      static_cast<long long>(m_start), static_cast<long long>(now));
    m_failed = true;
    return 2;
  }
  PumpIn();
  // SSL_get_error also looks at the thread's error queue, where an entry left by earlier work
  // would turn a plain wait into a failure.
  ERR_clear_error();
  const int r = SSL_connect(m_ssl);
  if (r == 1) {
    // This takes a reference of its own, which the X509_free below gives back, on a null
    // certificate too.
    X509* certificate = SSL_get_peer_certificate(m_ssl);
    const char* problem = nullptr;
    if (certificate == nullptr) {
      problem = "Socket(%d): No SSL certificate provided by server.\n";
    } else if (TLS_CheckHostName(m_host.c_str(), certificate) != kTlsNameMatch) {
      problem = "Socket(%d): Server certificate did not match hostname.\n";
    }
    X509_free(certificate);
    if (problem == nullptr) return 1;
    SSL_free(m_ssl);
    m_ssl = nullptr;
    m_failed = true;
    return Fail(problem);
  }
  const int error = SSL_get_error(m_ssl, r);
  // A result of 0 means the peer ended the handshake in an orderly way, so just a negative result
  // can be a wait. PumpOut then sends what the handshake has produced so far.
  if (r < 0 && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)) {
    PumpOut();
    return 0;
  }
  g_Console->Output("Socket(%d): SSL handshake failed.\n", m_socket.m_index);
  ERR_print_errors_cb(PrintError, nullptr);
  m_failed = true;
  return 2;
}

int RawWebSocketClientSSLStream::Read(uint8_t* bytes, int32_t size) {
  if (m_ssl == nullptr) {
    g_Console->Output("RawWebSocketClientSSLStream::Read() called with null m_ssl - connection not ready?\n");
    return -1;
  }
  PumpIn();
  const int got = SSL_read(m_ssl, bytes, size);
  PumpOut();  // a read may owe the peer an answer (key updates, alerts)
  return got;
}

bool RawWebSocketClientSSLStream::HasPendingData() {
  if (m_ssl == nullptr) return false;
  PumpIn();
  if (SSL_pending(m_ssl) > 0) return true;
  uint8_t peek[4];
  // SSL_pending counts bytes already decrypted, so a record that has arrived but is unopened shows
  // as 0. Peeking opens it without consuming anything.
  const int r = SSL_peek(m_ssl, peek, sizeof peek);
  if (SSL_pending(m_ssl) > 0) return true;
  // A closed connection or a broken record must be read to be seen.
  if (r <= 0) {
    const int error = SSL_get_error(m_ssl, r);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return true;
    ERR_clear_error();
    // No whole record is ready. If the peer has closed and m_in is empty, nothing can complete
    // one, so the caller is told to read.
    return m_socket.PeerClosed() && m_in.length == 0;
  }
  return true;
}

int RawWebSocketClientSSLStream::Write(const uint8_t* bytes, int32_t count) {
  if (m_ssl == nullptr) return -1;
  // Makes room in the pair first, and sends handshake bytes still held there, since Handshake
  // answers 1 without pumping.
  PumpOut();
  const int wrote = SSL_write(m_ssl, bytes, count);
  if (wrote > 0) PumpOut();
  // Counts plain bytes OpenSSL accepted, which may be fewer than count and may still wait in
  // m_out. After a refusal the caller must offer the same bytes again, though their address may
  // differ.
  return wrote;
}

bool EqualIgnoringCase(const char* a, const char* b, size_t length) { return strncasecmp(a, b, length) == 0; }

// The bytes of an IPv4 (4) or IPv6 (16) address literal; 0 for a name.
size_t AddressLiteral(const char* host, uint8_t address[16]) {
  if (inet_pton(AF_INET, host, address) == 1) return 4;
  if (inet_pton(AF_INET6, host, address) == 1) return 16;
  return 0;
}

bool IsAddressLiteral(const std::string& host) {
  uint8_t address[16];
  return AddressLiteral(host.c_str(), address) != 0;
}

}  // namespace

std::unique_ptr<RawWebSocketClient::Stream> Network_MakeTlsStream(qkSocket& socket, const char* host) {
  // The user counted here is given back by the stream's destructor.
  if (AcquireContext() == nullptr) return nullptr;  // only this connect fails
  return std::make_unique<RawWebSocketClientSSLStream>(socket, host);
}

// Compares without regard to case and ignores one trailing dot on either side. A star stands for
// one or more characters of the first label: "f*r.example.com" fits "foobar.example.com", with "f"
// and "r" compared at the label's two ends.
bool TLS_MatchHostPattern(const char* patternText, size_t patternLength, const char* hostText, size_t hostLength) {
  if (patternLength == 0 || hostLength == 0) return false;
  if (patternText[patternLength - 1] == '.') --patternLength;
  if (hostText[hostLength - 1] == '.') --hostLength;
  const std::string pattern(patternText, patternLength);
  const std::string host(hostText, hostLength);
  if (pattern.empty() || host.empty()) return false;
  const auto literal = [&]() { return pattern.size() == host.size() && EqualIgnoringCase(pattern.data(), host.data(), host.size()); };
  const size_t star = pattern.find('*');
  if (star == std::string::npos) return literal();
  if (IsAddressLiteral(host)) return false;
  const size_t patternDot = pattern.find('.');
  const bool twoDots = patternDot != std::string::npos && pattern.find('.', patternDot + 1) != std::string::npos;
  // The star is expanded just in patterns with two dots or more, so "*.com" is compared as plain
  // text, as is a pattern beginning with "xn--".
  if (!twoDots || EqualIgnoringCase(pattern.data(), "xn--", pattern.size() < 4 ? pattern.size() : 4)) return literal();
  // The '*' counts only inside the first label.
  if (star > patternDot) return literal();
  const size_t hostDot = host.find('.');
  if (hostDot == std::string::npos) return false;
  const std::string patternRest = pattern.substr(patternDot);
  const std::string hostRest = host.substr(hostDot);
  if (patternRest.size() != hostRest.size() || !EqualIgnoringCase(patternRest.data(), hostRest.data(), hostRest.size()))
    return false;
  // A shorter host label would leave the star nothing to stand for: "f*r" has three characters, so
  // "fr" fails and "for" passes.
  if (hostDot < patternDot) return false;
  const size_t before = star;
  const size_t after = patternDot - star - 1;
  if (hostDot < before + after) return false;
  return EqualIgnoringCase(pattern.data(), host.data(), before) &&
         EqualIgnoringCase(pattern.data() + star + 1, host.data() + hostDot - after, after);
}

int TLS_CheckHostName(const char* host, X509* certificate) {
  if (host == nullptr || certificate == nullptr) return kTlsNameMissing;
  const size_t hostLength = std::strlen(host);
  uint8_t address[16];
  const size_t addressLength = AddressLiteral(host, address);
  // When the certificate has this list, its answer is final and the common name is not consulted.
  // The decoded list belongs to this function and is freed below.
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  if (names != nullptr) {
    int answer = kTlsNameMismatch;
    for (int i = 0; i < sk_GENERAL_NAME_num(names) && answer == kTlsNameMismatch; ++i) {
      const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
      // A certificate for an address names it by its bytes, not as a DNS name.
      if (name->type == GEN_IPADD && addressLength != 0) {
        const ASN1_OCTET_STRING* bytes = name->d.iPAddress;
        if (size_t(ASN1_STRING_length(bytes)) == addressLength &&
            std::memcmp(ASN1_STRING_get0_data(bytes), address, addressLength) == 0)
          answer = kTlsNameMatch;
        continue;
      }
      if (name->type != GEN_DNS) continue;
      const auto* text = reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName));
      const size_t length = size_t(ASN1_STRING_length(name->d.dNSName));
      // A zero byte inside the name makes strlen stop short of the stored length. Such a name ends
      // the search as malformed, even if a later entry would match.
      if (std::strlen(text) != length) {
        answer = kTlsNameMalformed;
      } else if (TLS_MatchHostPattern(text, length, host, hostLength)) {
        answer = kTlsNameMatch;
      }
    }
    sk_GENERAL_NAME_pop_free(names, GENERAL_NAME_free);
    return answer;
  }
  X509_NAME* subject = X509_get_subject_name(certificate);
  // Starting from -1 finds the first common name in the subject. The subject, entry and value
  // still belong to the certificate and are not freed here.
  const int index = subject != nullptr ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
  if (index < 0) return kTlsNameMissing;
  X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, index);
  ASN1_STRING* value = entry != nullptr ? X509_NAME_ENTRY_get_data(entry) : nullptr;
  if (value == nullptr) return kTlsNameMissing;
  const auto* text = reinterpret_cast<const char*>(ASN1_STRING_get0_data(value));
  const size_t length = size_t(ASN1_STRING_length(value));
  if (std::strlen(text) != length) return kTlsNameMalformed;
  return TLS_MatchHostPattern(text, length, host, hostLength) ? kTlsNameMatch : kTlsNameMismatch;
}
