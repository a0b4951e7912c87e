// The server's log: one line per state change, stamped with seconds since start;
// and the record of received messages that tests read.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "extensions/quelnet/protocol/codec.h"

namespace matchserver {

// A text from outside (a nickname, a chat line) as the log and the record show it: in
// double quotes, with quotes and backslashes escaped and every control byte written
// as \xNN, so no text can end a line early or forge one.
std::string Quoted(std::string_view text);

class ServerLog {
 public:
  ServerLog() = default;
  ~ServerLog();
  // Empty path: standard output. False when the file cannot be opened.
  bool Open(const std::string& path, bool quiet);
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* m_file = nullptr;
  bool m_own = false;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Every message a client sent, in arrival order, one tab-separated line each:
//   milliseconds  peer  nid  phase  R|U  id  verdict  fields...
// The verdict is "ok" or why the message was dropped; fields are its decoded values
// (texts quoted), except the identity's device id, which is not kept.
class MessageRecord {
 public:
  ~MessageRecord();
  bool Open(const std::string& path);
  bool active() const { return m_file != nullptr; }
  void Add(uint32_t peer, uint16_t nid, const char* phase, quelnet::Channel channel, int id, const char* verdict,
           const quelnet::Message* message);

 private:
  std::FILE* m_file = nullptr;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace matchserver
