// A small HTTP/1.1 server on 127.0.0.1 for tests: one connection at a time on
// its own thread, a reply chosen per request by the test, and every request it
// received kept for inspection. A reply may also stall (send nothing until the
// server stops) or send its head and then stall.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/free_port.h"

namespace testsupport {

struct HttpSeen {
  std::string method;
  std::string path;
  std::vector<std::string> headerLines;  // as received, without CR LF
  std::string body;
  // The value of the first header of the name (any case), "" when absent.
  std::string Header(const std::string& name) const {
    // Lines are tried in arrival order, so a repeated header yields its first value.
    for (const std::string& line : headerLines) {
      const size_t colon = line.find(':');
      // The colon has to sit exactly at the name's length, so a header that merely starts with the
      // name is passed over: for "Content", the line "Content-Length: 5" has its colon at 14, not
      // 7.
      if (colon == std::string::npos || colon != name.size()) continue;
      if (strncasecmp(line.c_str(), name.c_str(), name.size()) != 0) continue;
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      return line.substr(v);
    }
    return "";
  }
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool stallBeforeHead = false;  // accept, read the request, answer nothing
  bool stallAfterHead = false;   // send the head with a Content-Length, then nothing
};

// The handler runs on the server's thread, so whatever it shares with the test needs its own
// locking. A stalled reply occupies that one thread until its client leaves or the server stops.
class LocalHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpSeen&)>;

  explicit LocalHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listen, 16) != 0) {
      close(m_listen);
      // Keeps the destructor from closing the descriptor twice. The port stays 0, so Ok() is false
      // and no thread runs.
      m_listen = -1;
      return;
    }
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, since Serve() uses the listening socket at once.
    m_thread = std::thread([this] { Serve(); });
  }

  // The order matters: the flag ends the waits, the join lets a running handler finish, and only
  // then is the socket closed that the thread was polling.
  ~LocalHttpServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) close(m_listen);
  }

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool Ok() const { return m_port != 0; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  // Returns a copy taken under the lock, because the server thread may be appending meanwhile.
  std::vector<HttpSeen> Seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }

  // A port on 127.0.0.1 that nothing listens on (bound, then released).
  static int UnusedPort() { return FreeLoopbackPort(); }

 private:
  // Waits until the socket is readable, or false when the server stops.
  bool WaitReadable(int fd) {
    while (!m_stop) {
      pollfd p{fd, POLLIN, 0};
      // Waiting in slices of 50 ms lets a raised stop flag be noticed even when no data comes. A
      // hang-up also counts as readable, and recv then reports it.
      if (poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void HoldUntilStop(int fd) {
    char scratch[4096];
    while (WaitReadable(fd)) {
      if (recv(fd, scratch, sizeof scratch, 0) <= 0) return;  // the client gave up
    }
  }

  static void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
      // an error return instead of a SIGPIPE that would end the test program.
      const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += size_t(n);
    }
  }

  bool ReadRequest(int fd, HttpSeen* seen) {
    std::string buffer;
    char chunk[4096];
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!WaitReadable(fd)) return false;
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, size_t(n));
    }
    const std::string head = buffer.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    seen->method = requestLine.substr(0, space1);
    seen->path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    // A request without headers has no line break left in its head, so the loop below is skipped.
    size_t start = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (start < head.size()) {
      size_t end = head.find("\r\n", start);
      if (end == std::string::npos) end = head.size();
      seen->headerLines.push_back(head.substr(start, end - start));
      start = end + 2;
    }
    // Without the header, atoll reads "" as 0 and no further body is awaited.
    const size_t length = size_t(std::atoll(seen->Header("Content-Length").c_str()));
    // The read that completed the head may already hold body bytes. With headEnd 60 and 100 bytes
    // received, 36 belong to the body; a length of 50 then needs 14 more.
    seen->body = buffer.substr(headEnd + 4);
    while (seen->body.size() < length) {
      if (!WaitReadable(fd)) return false;
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      seen->body.append(chunk, size_t(n));
    }
    return true;
  }

  void Serve() {
    while (WaitReadable(m_listen)) {
      const int fd = accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      HttpSeen seen;
      if (ReadRequest(fd, &seen)) {
        {
          // Recorded before the reply, so a client that has its answer finds its request in
          // Seen(). The lock ends before the handler runs, which may therefore call Seen() itself.
          std::lock_guard<std::mutex> lock(m_mutex);
          m_seen.push_back(seen);
        }
        const HttpReply reply = m_handler(seen);
        if (reply.stallBeforeHead) {
          HoldUntilStop(fd);
        } else {
          std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\n";
          for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
          // The full body size is announced even when the body is withheld, which leaves the
          // client waiting for it.
          head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
          SendAll(fd, head);
          if (reply.stallAfterHead) {
            HoldUntilStop(fd);
          } else {
            SendAll(fd, reply.body);
          }
        }
      }
      close(fd);
    }
  }

  Handler m_handler;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<HttpSeen> m_seen;
};

}  // namespace testsupport
