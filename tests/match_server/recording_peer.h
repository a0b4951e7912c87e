// Test helper: a bare connection (raw_peer.h) that keeps every message the
// server sends it, for the match tests that read what each player heard.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/frame.h"
#include "tests/match_server/raw_peer.h"

namespace orvtest {

class RecordingPeer {
 public:
  // `reliable_only`: keeps the reliable channel's messages alone.
  explicit RecordingPeer(bool reliable_only = false) : m_reliableOnly(reliable_only) {}

  // Reads what has come, for at most `ms`.
  void Pump(int ms) {
    quelnet::FrameType type;
    quelnet::Bytes payload;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (left < 0 || !peer.frames().Next(&type, &payload, left)) return;
      quelnet::Channel channel;
      if (type == quelnet::FrameType::Reliable) channel = quelnet::Channel::Reliable;
      else if (type == quelnet::FrameType::Unreliable && !m_reliableOnly) channel = quelnet::Channel::Unreliable;
      else continue;
      quelnet::Message m;
      if (quelnet::Decode(quelnet::Direction::ToClient, channel, payload.data(), payload.size(), &m) ==
          quelnet::DecodeError::None)
        received.push_back(m);
    }
  }
  // Reads until `done` holds (true) or `seconds` pass; `tick` runs between reads.
  bool Until(const std::function<bool()>& done, double seconds, const std::function<void()>& tick = {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (tick) tick();
      Pump(15);
    }
    return true;
  }
  // The messages `id` heard, in the order they came.
  std::vector<quelnet::Message> Of(uint8_t id) const {
    std::vector<quelnet::Message> out;
    for (const quelnet::Message& m : received)
      if (m.id == id) out.push_back(m);
    return out;
  }

  RawPeer peer;
  std::vector<quelnet::Message> received;

 private:
  bool m_reliableOnly;
};

}  // namespace orvtest
