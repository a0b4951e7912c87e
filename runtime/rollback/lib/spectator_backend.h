// Watches a game run by a peer-to-peer host: one endpoint talks directly to
// the host's address, receives the confirmed inputs of every player frame by
// frame and hands them to the engine in order. It never predicts and never
// rolls back; it only falls behind when inputs are late. A frame lives in slot
// frame mod 64 of the input ring: a spectator 64 frames behind has lost it.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_protocol.h"
#include "runtime/rollback/lib/poll_sinks.h"

namespace Rollback {

class SpectatorBackend : public Backend, public Udp::Callbacks {
 public:
  static constexpr int32_t kInputRing = 64;

  SpectatorBackend(SessionListener* listener, uint16_t localPort, int32_t numPlayers, int32_t inputSize,
                   const char* hostAddress, uint16_t hostPort);
  ~SpectatorBackend() override = default;
  SpectatorBackend(const SpectatorBackend&) = delete;
  SpectatorBackend& operator=(const SpectatorBackend&) = delete;

  int32_t Poll() override;
  int32_t AddPlayer(const BackendPlayer&, int32_t*) override { return kResultUnsupported; }
  int32_t AddLocalInput(int32_t, const uint8_t*, int32_t) override { return kResultOk; }
  int32_t SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) override;
  int32_t AdvanceFrame() override;
  int32_t GetConfirmedFrame() override { return -1; }

  void OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) override;
  void OnRelayMsg(const sockaddr_in&, const UdpRelayMsg&, int32_t) override {}

  uint16_t LocalPort() const { return _udp.BoundPort(); }
  int32_t NextFrame() const { return _next_input_to_send; }

 private:
  void OnHostEvent(const UdpProtocol::Event& event);
  void DrainHostEvents();

  SessionListener* _listener;
  PollSinks _poll_sinks;
  Udp _udp;
  UdpProtocol _host;
  bool _synchronizing = true;
  int32_t _num_players;
  int32_t _input_size;
  int32_t _next_input_to_send = 0;
  std::array<GameInput, kInputRing> _inputs;
};

}  // namespace Rollback
