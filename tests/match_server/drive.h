// Shared pieces of the match-server tests: the extension library as the scripted
// client's transport, a 60-steps-per-second driver, and an ordered-subsequence check.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/quelnet_library.h"
#include "tools/match-server/client/scripted_client.h"

namespace orvtest {

// The built extension, called the way the runner calls it.
class LibraryTransport : public matchclient::IGameTransport {
 public:
  LibraryTransport() : m_lib(QuelnetLibrary::Get()) {
    m_lib.reset();
    m_lib.set_option("datagrams", 0);
  }
  ~LibraryTransport() override { m_lib.reset(); }
  bool Connect(const char* host, double port) override { return m_lib.connect(host, port) > 0.5; }
  void Send(const uint8_t* data, size_t size, bool reliable) override {
    m_lib.send(reinterpret_cast<const char*>(data), double(size), reliable ? 1 : 0);
  }
  int Poll(uint8_t* buffer) override { return int(m_lib.poll(reinterpret_cast<const char*>(buffer))); }
  void Reset() override { m_lib.reset(); }
  QuelnetLibrary& lib() { return m_lib; }

 private:
  QuelnetLibrary& m_lib;
};

// Steps every client once per 1/60 s until `done` holds or the time runs out; true
// when `done` held.
inline bool StepUntil(const std::vector<matchclient::ScriptedClient*>& clients, const std::function<bool()>& done,
                      double seconds) {
  using Clock = std::chrono::steady_clock;
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  auto next = Clock::now();
  while (Clock::now() < until) {
    for (matchclient::ScriptedClient* c : clients) c->Step();
    if (done()) return true;
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  return false;
}

// True when `expected` appears in `actual` in order (other items may come between).
inline bool InOrder(const std::vector<int>& expected, const std::vector<int>& actual) {
  size_t i = 0;
  for (int a : actual)
    if (i < expected.size() && a == expected[i]) ++i;
  return i == expected.size();
}

inline std::string Join(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

}  // namespace orvtest
