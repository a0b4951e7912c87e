// Secure WebSocket connections against a TLS server in the test (OpenSSL's
// server side on a thread) with certificates the test makes with the openssl
// tool; the system trust store is replaced by the test's certificate through
// SSL_CERT_FILE. Also the certificate name rules on their own.
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "net_test_support.h"
#include "runtime/net/tls_stream.h"
#include "runtime/net/web_socket_client.h"
#include "runtime/net/web_socket_upgrade.h"
#include "ws_frames.h"

using namespace nettest;

namespace {

namespace fs = std::filesystem;

// Calls the matcher directly, with no certificate or connection, so a failing row points at the
// pattern rules alone.
TEST(TlsNames, PatternRules) {
  struct PatternCase {
    const char* pattern;
    const char* host;
    bool match;
  };
  // A star fills in within the leftmost label only: "*.q.r" takes "p.q.r" but not "x.p.q.r", and
  // "q.*.r" takes nothing here. "fo*o" needs at least the three letters around the star, so "fo"
  // is too short. The rows "*.r" and "xn--*.q.r" refuse the star as a wildcard but still match a
  // host spelled the same, whatever its case. One dot at the end of either side makes no
  // difference.
  const PatternCase cases[] = {
      {"*.q.r", "p.q.r", true},        {"*.q.r", "x.p.q.r", false},   {"*.q.r", "q.r", false},
      {"*.q.r", "127.0.0.1", false},   {"*.q.r", "::1", false},       {"f*.q.r", "foo.q.r", true},
      {"f*.q.r", "bar.q.r", false},    {"*o.q.r", "foo.q.r", true},   {"*.r", "p.r", false},
      {"*.r", "*.r", true},            {"xn--*.q.r", "xn--a.q.r", false}, {"xn--*.q.r", "XN--*.Q.R", true},
      {"P.Q.R.", "p.q.r", true},       {"p.q.r", "p.q.r.", true},     {"p.q.r", "p.q.s", false},
      {"", "p", false},                {"p", "", false},              {"fo*o.q.r", "fo.q.r", false},
      {"q.*.r", "q.p.r", false},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.host);
    EXPECT_EQ(TLS_MatchHostPattern(c.pattern, std::strlen(c.pattern), c.host, std::strlen(c.host)), c.match);
  }
}

// Owns a temporary directory for certificates and keys. The process id in its name keeps test
// processes running at the same time apart, and the destructor removes it with everything in it.
class TlsFiles {
 public:
  TlsFiles() : m_dir(fs::temp_directory_path() / ("orv_tls_" + std::to_string(getpid()))) {
    fs::create_directories(m_dir);
  }
  ~TlsFiles() { fs::remove_all(m_dir); }
  // A self-signed certificate and its key; false when the openssl tool failed.
  bool Make(const std::string& name, const std::string& subject, const std::string& altNames) {
    const std::string base = (m_dir / name).string();
    // The key is left without a passphrase so that the server can load it unattended. The parts
    // are joined into a shell command without quoting, so names and subjects must hold no spaces
    // or shell characters.
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " +
                          base + ".key -out " + base + ".pem -subj " + subject;
    // Empty alternative names leave the extension out altogether, which is what the "cnonly"
    // certificate needs.
    if (!altNames.empty()) command += " -addext subjectAltName=" + altNames;
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string Cert(const std::string& name) const { return (m_dir / (name + ".pem")).string(); }
  std::string Key(const std::string& name) const { return (m_dir / (name + ".key")).string(); }

 private:
  fs::path m_dir;
};

// How far the server goes: a full exchange of messages, an end right after the upgrade answer, or
// a TCP accept with no TLS handshake at all.
enum class Behaviour { kWebSocket, kCloseMidRecord, kSilent };

// One TLS connection served on a thread.
class TlsServer {
 public:
  TlsServer(const std::string& cert, const std::string& key, Behaviour behaviour) : m_behaviour(behaviour) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one and getsockname reads it back.
    // The socket listens before the constructor returns, so a test can connect at once even if the
    // thread has not run yet.
    bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listener, 1);
    socklen_t len = sizeof a;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    m_context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(m_context, cert.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM);
    // Started last, because Serve uses the listener and the context from its first steps.
    m_thread = std::thread([this] { Serve(); });
  }
  ~TlsServer() {
    // The flag has to come before the join, since the thread's waiting loops end on it. The
    // context and the listener are released only after the join, when the thread can no longer use
    // them.
    m_stop = true;
    m_thread.join();
    SSL_CTX_free(m_context);
    close(m_listener);
  }
  int port = 0;
  std::string received;  // the payload of the client's first frame

 private:
  void Serve() {
    pollfd p{m_listener, POLLIN, 0};
    // Waits in slices of 20 ms so that a test that never connects can still end the thread.
    while (!m_stop && poll(&p, 1, 20) == 0) {
    }
    if (m_stop) return;
    const int fd = accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    // SSL_accept reads from a blocking descriptor where the stop flag is not looked at. The
    // ten-second limit keeps a client that falls quiet from holding the thread, and with it the
    // destructor's join, for good.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The connection stays open and unanswered until the test ends, so the client has to run into
    // its own time-out and not into a close.
    if (m_behaviour == Behaviour::kSilent) {
      while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      close(fd);
      return;
    }
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, fd);
    // A client that breaks off the handshake, as over a certificate it does not trust, skips the
    // talk and goes straight to the clean-up.
    if (SSL_accept(ssl) == 1) Talk(ssl, fd);
    SSL_free(ssl);
    // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open and it is closed
    // here.
    close(fd);
  }
  // SSL_read once bytes are there; 0 when the test is over first.
  int ReadSome(SSL* ssl, int fd, char* buffer, int size) {
    pollfd p{fd, POLLIN, 0};
    // Bytes that SSL has already decrypted no longer show in poll. Without the SSL_pending test
    // the loop could wait for network data while the rest of a record lies ready.
    while (!m_stop && SSL_pending(ssl) == 0 && poll(&p, 1, 20) == 0) {
    }
    return m_stop ? 0 : SSL_read(ssl, buffer, size);
  }
  void Talk(SSL* ssl, int fd) {
    std::string request;
    char buffer[4096];
    // The request may come in several pieces, so they are gathered until the blank line that ends
    // the headers.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int got = ReadSome(ssl, fd, buffer, sizeof buffer);
      if (got <= 0) return;
      request.append(buffer, size_t(got));
    }
    // 19 is the length of "Sec-WebSocket-Key: ", so keyAt is the first character of the value,
    // which runs to the end of its line.
    const size_t keyAt = request.find("Sec-WebSocket-Key: ") + 19;
    const std::string key = request.substr(keyAt, request.find("\r\n", keyAt) - keyAt);
    const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Accept: " + WebSocket_AcceptValue(key.data(), key.size()) + "\r\n\r\n";
    SSL_write(ssl, answer.data(), int(answer.size()));
    if (m_behaviour == Behaviour::kCloseMidRecord) {
      // Half a record: a header announcing 200 bytes, 10 of them, then the end.
      const uint8_t partial[15] = {23, 3, 3, 0, 200, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
      // Written to the descriptor and not through SSL, so the bytes reach the client as they
      // stand. The shutdown then ends the stream without a TLS closing message.
      send(fd, partial, sizeof partial, MSG_NOSIGNAL);
      shutdown(fd, SHUT_RDWR);
      return;
    }
    const std::string hello = wstest::Frame(1, true, "hello over tls", 0);
    SSL_write(ssl, hello.data(), int(hello.size()));
    // Many records for one message, more than one read of the client takes.
    const std::string large = wstest::Frame(2, true, std::string(200000, 'L'), 0);
    SSL_write(ssl, large.data(), int(large.size()));
    std::string frame;
    // A client's frame is masked: two header bytes, four mask bytes, then the payload. For "reply"
    // the length bits give 5, so the loop runs until 11 bytes are there. The first test keeps
    // frame[1] from being read too early. Only payloads up to 125 bytes fit this short form.
    while (frame.size() < 6 || frame.size() < 6 + size_t(uint8_t(frame[1]) & 0x7F)) {
      const int got = ReadSome(ssl, fd, buffer, sizeof buffer);
      if (got <= 0) return;
      frame.append(buffer, size_t(got));
    }
    const size_t length = uint8_t(frame[1]) & 0x7F;
    // The four mask bytes repeat over the payload: byte 4 is frame[10] combined with frame[2]
    // again.
    for (size_t i = 0; i < length; ++i) received += char(frame[6 + i] ^ frame[2 + (i & 3)]);
    while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  Behaviour m_behaviour;
  int m_listener = -1;
  SSL_CTX* m_context = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

// The certificates are made once for the whole suite and shared through statics, while each test
// starts its own server and client socket.
class SecureWebSocket : public NetTest {
 protected:
  static void SetUpTestSuite() {
    s_files = new TlsFiles;
    // "good" names localhost as an alternative name, "other" only as its common name beside a
    // different alternative name, and "cnonly" has just the common name. The first failure stops
    // the chain and leaves s_made false.
    s_made = s_files->Make("good", "/CN=localhost", "DNS:localhost") &&
             s_files->Make("other", "/CN=localhost", "DNS:other.test") && s_files->Make("cnonly", "/CN=localhost", "") &&
             s_files->Make("ipv4", "/CN=address", "IP:127.0.0.1") && s_files->Make("ipv6", "/CN=address", "IP:::1");
  }
  static void TearDownTestSuite() {
    delete s_files;
    // The environment belongs to the process, so later suites would otherwise be pointed at a
    // certificate file that has just been removed.
    unsetenv("SSL_CERT_FILE");
  }
  void SetUp() override {
    NetTest::SetUp();
    if (!s_made) GTEST_SKIP() << "the openssl tool could not make the test certificates";
  }
  // The trusted file is set before the socket is made and connected. The port travels inside the
  // address, as in "localhost:4433/", and the port argument stays 0. Gives 0 on success and -1 on
  // failure, and leaves the socket's index in client.
  int Connect(int port, const std::string& trusted, const std::string& host = "localhost") {
    setenv("SSL_CERT_FILE", trusted.c_str(), 1);
    client = int32_t(Call("network_create_socket", {Real(7)}).Number());
    const std::string url = host + ":" + std::to_string(port) + "/";
    return int(Call("network_connect_raw", {Real(client), Str(url.c_str()), Real(0)}).Number());
  }
  static TlsFiles* s_files;
  static bool s_made;
  int32_t client = -1;
};
TlsFiles* SecureWebSocket::s_files = nullptr;
bool SecureWebSocket::s_made = false;

TEST_F(SecureWebSocket, TrustedServerExchangesMessages) {
  TlsServer server(s_files->Cert("good"), s_files->Key("good"), Behaviour::kWebSocket);
  EventLog log;
  ASSERT_EQ(Connect(server.port, s_files->Cert("good")), 0) << console.text;
  const std::vector<NetEvent> events = PollEvents(log, 2);
  ASSERT_EQ(events.size(), 2u) << console.text;
  EXPECT_EQ(events[0].data, "hello over tls");
  // A TLS record carries at most 16384 bytes, so this message spans at least 13 of them and must
  // still arrive as one event.
  EXPECT_EQ(events[1].data, std::string(200000, 'L'));
  EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("reply"), Real(5), Real(2)}).Number(), 5);
  EXPECT_TRUE(PollUntil([&] { return !server.received.empty(); }));
}

TEST_F(SecureWebSocket, RefusesCertificatesThatDoNotFit) {
  struct RefusalCase {
    const char* served;
    const char* trusted;
    const char* printed;
  };
  // In the second row the chain is trusted, so only the name can fail: the alternative name
  // other.test rules out the common name localhost.
  const RefusalCase cases[] = {
      {"good", "other", "SSL handshake failed."},  // a chain nothing trusts
      {"other", "other", "Server certificate did not match hostname."},  // its common name alone does not count
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.served);
    // Cleared so that text printed in the row before cannot satisfy this row's search.
    console.text.clear();
    TlsServer server(s_files->Cert(c.served), s_files->Key(c.served), Behaviour::kWebSocket);
    EXPECT_EQ(Connect(server.port, s_files->Cert(c.trusted)), -1);
    EXPECT_NE(console.text.find(c.printed), std::string::npos) << console.text;
    Call("network_destroy", {Real(client)});
  }
}

TEST_F(SecureWebSocket, CommonNameCountsWithoutAltNames) {
  TlsServer server(s_files->Cert("cnonly"), s_files->Key("cnonly"), Behaviour::kWebSocket);
  EventLog log;
  ASSERT_EQ(Connect(server.port, s_files->Cert("cnonly")), 0) << console.text;
  EXPECT_EQ(PollEvents(log, 2).size(), 2u);
}

TEST_F(SecureWebSocket, AddressLiteralsMatchTheCertificatesAddressNames) {
  struct AddressCase {
    const char* certificate;
    const char* host;
    int check;
  };
  // Addresses are compared by value and not by spelling: "0:0::0:1" matches a certificate made for
  // ::1.
  const AddressCase cases[] = {
      {"ipv4", "127.0.0.1", kTlsNameMatch},     {"ipv4", "127.0.0.2", kTlsNameMismatch},
      {"ipv4", "localhost", kTlsNameMismatch},  {"ipv6", "::1", kTlsNameMatch},
      {"ipv6", "0:0::0:1", kTlsNameMatch},      {"ipv6", "127.0.0.1", kTlsNameMismatch},
      {"good", "127.0.0.1", kTlsNameMismatch},  // a DNS name is no address
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(std::string(c.certificate) + " / " + c.host);
    FILE* file = std::fopen(s_files->Cert(c.certificate).c_str(), "r");
    ASSERT_NE(file, nullptr);
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(TLS_CheckHostName(c.host, certificate), c.check);
    X509_free(certificate);
  }
  // A connection to the address itself.
  TlsServer server(s_files->Cert("ipv4"), s_files->Key("ipv4"), Behaviour::kWebSocket);
  EventLog log;
  ASSERT_EQ(Connect(server.port, s_files->Cert("ipv4"), "127.0.0.1"), 0) << console.text;
  EXPECT_EQ(PollEvents(log, 2).size(), 2u);
}

TEST_F(SecureWebSocket, SilentServerFailsAfterTheConnectTimeOut) {
  g_network_connect_timeout = 300;
  TlsServer server(s_files->Cert("good"), s_files->Key("good"), Behaviour::kSilent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Connect(server.port, s_files->Cert("good")), -1);
  // An earlier failure would mean that something other than the time-out ended the attempt.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  // Asynchronously: one event, a failure, once the time is up.
  EventLog log;
  const std::string url = "localhost:" + std::to_string(server.port) + "/";
  // The server accepts a single connection. This second one is completed by the system and waits
  // in the listen queue, so it meets the same silence.
  const int32_t second = int32_t(Call("network_create_socket", {Real(7)}).Number());
  EXPECT_EQ(Call("network_connect_raw_async", {Real(second), Str(url.c_str()), Real(0)}).Number(), second);
  const std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["succeeded"], 0);
}

TEST_F(SecureWebSocket, PeerClosingMidRecordEndsTheConnection) {
  TlsServer server(s_files->Cert("good"), s_files->Key("good"), Behaviour::kCloseMidRecord);
  EventLog log;
  ASSERT_EQ(Connect(server.port, s_files->Cert("good")), 0) << console.text;
  // The connect succeeds because the upgrade is answered before the half record, so the close is
  // seen only by polling. The table entry stays, and the end raises no event.
  qkSocket* socket = SocketTable_Entry(client)->socket;
  EXPECT_TRUE(PollUntil([&] { return socket->m_wsClient != nullptr && socket->m_wsClient->IsClosed(); }))
      << console.text;
  EXPECT_TRUE(log.Take().empty());
}

}  // namespace
