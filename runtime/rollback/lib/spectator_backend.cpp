/*
 * Turns the host's messages into session events and an ordered stream of inputs. Polling services
 * the socket and the endpoint, then drains the endpoint's events: connection changes go to the
 * listener, while inputs go into the ring. SyncInput takes them out one frame at a time, and its
 * counter moves on only when a copy succeeds.
 */
#include "runtime/rollback/lib/spectator_backend.h"

#include <cstring>
#include <string>

#include "runtime/rollback/lib/network/address.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

SpectatorBackend::SpectatorBackend(SessionListener* listener, uint16_t localPort, int32_t numPlayers,
                                   int32_t inputSize, const char* hostAddress, uint16_t hostPort)
    : _listener(listener), _num_players(numPlayers), _input_size(inputSize) {
  for (GameInput& input : _inputs) input.frame = GameInput::NullFrame;
  _udp.Init(localPort, &_poll_sinks, this);
  const std::string host = hostAddress != nullptr ? hostAddress : "";
  uint32_t address = 0;
  if (!ParseAddress(host, &address)) RollbackLog("Failed to parse host address %s\n", host.c_str());
  _host.Init(&_udp, &_poll_sinks, 0, address, hostPort, nullptr, nullptr, 0);
  _host.Synchronize();
}

int32_t SpectatorBackend::Poll() {
  _poll_sinks.Service();
  DrainHostEvents();
  return kResultOk;
}

void SpectatorBackend::DrainHostEvents() {
  UdpProtocol::Event event;
  while (_host.GetEvent(&event)) OnHostEvent(event);
}

void SpectatorBackend::OnHostEvent(const UdpProtocol::Event& event) {
  SessionEvent out;
  switch (event.type) {
    case UdpProtocol::Event::Connected:
      out = MakeEvent(kEventConnected);
      out.u.connected.player = 0;
      _listener->OnEvent(out);
      break;
    case UdpProtocol::Event::Synchronizing:
      out = MakeEvent(kEventSynchronizing);
      out.u.synchronizing.player = 0;
      out.u.synchronizing.count = event.count;
      out.u.synchronizing.total = event.total;
      _listener->OnEvent(out);
      break;
    case UdpProtocol::Event::Synchronized:
      // A repeated event is ignored, so the running event goes out once. Clearing the flag
      // afterwards opens SyncInput.
      if (!_synchronizing) break;
      out = MakeEvent(kEventSynchronized);
      out.u.synchronized.player = 0;
      _listener->OnEvent(out);
      _listener->OnEvent(MakeEvent(kEventRunning));
      _synchronizing = false;
      break;
    case UdpProtocol::Event::Input:
      // The acknowledgement goes out for every input event, even one whose frame is discarded just
      // below.
      _host.SendInputAck();
      // The host's frames start at 0; anything else is not a frame of the game.
      if (event.input.frame < 0) break;
      // Frame 70 lands in slot 6 and replaces frame 6, whether or not that one was read.
      _inputs[size_t(event.input.frame % kInputRing)] = event.input;
      break;
    case UdpProtocol::Event::Disconnected:
      out = MakeEvent(kEventDisconnected);
      out.u.disconnected.player = 0;
      _listener->OnEvent(out);
      break;
    case UdpProtocol::Event::NetworkInterrupted:
      out = MakeEvent(kEventInterrupted);
      out.u.interrupted.player = 0;
      out.u.interrupted.msLeft = event.disconnect_timeout;
      _listener->OnEvent(out);
      break;
    case UdpProtocol::Event::NetworkResumed:
      out = MakeEvent(kEventResumed);
      out.u.resumed.player = 0;
      _listener->OnEvent(out);
      break;
    default: break;
  }
}

int32_t SpectatorBackend::SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) {
  if (_synchronizing) return kResultSynchronizing;
  // The frame number stored in the slot tells three cases apart. When frame 70 is wanted, a 6 in
  // slot 6 means it has not arrived, 70 is a match, and 134 means it is gone for good.
  const GameInput& input = _inputs[size_t(_next_input_to_send % kInputRing)];
  if (input.frame < _next_input_to_send) return kResultPredictionBarrier;  // not here yet
  if (input.frame > _next_input_to_send) return kResultFailure;           // overwritten: 64 frames behind
  const int32_t bytes = _input_size * _num_players;
  // All players' inputs are packed together and copied whole or not at all. A refusal leaves the
  // counter alone, so a retry with a larger buffer gets the same frame.
  if (size < bytes || bytes > kGameInputBytes) return kResultInvalidRequest;
  memcpy(buffer, input.bits, size_t(bytes));
  if (disconnectFlags != nullptr) *disconnectFlags = 0;
  _next_input_to_send++;
  return kResultOk;
}

int32_t SpectatorBackend::AdvanceFrame() {
  // SyncInput has already moved the counter on, so the frame just ended is one less.
  RollbackLog("End of frame (%d)...\n", _next_input_to_send - 1);
  Poll();
  DrainHostEvents();
  return kResultOk;
}

void SpectatorBackend::OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) {
  if (_host.HandlesMsg(from, msg, length)) _host.OnMsg(msg, length);
}

}  // namespace Rollback
