// Inputs on the wire: the sender codes its unacknowledged inputs of one
// generation as a run against the last acknowledged input; the receiver
// decodes the run against the last input it holds and hands on the new ones.
// Both sides thus keep the same reference without retransmitting anything.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/rollback/lib/bit_coding.h"
#include "runtime/rollback/lib/network/udp_protocol.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

void UdpProtocol::SendInput(const GameInput& input) {
  if (_udp == nullptr || _current_state != Running || input.frame < _start_frame) return;
  _timesync.AdvanceFrame(input, _local_frame_advantage);
  _pending_output.push_back(input);
  SendPendingOutput();
}

void UdpProtocol::SendPendingOutput() {
  UdpMsg msg(UdpMsg::Input);
  auto& in = msg.u.input;
  in.ack_generation = _last_received_input.generation;
  in.ack_frame = _last_received_input.frame;
  if (!_pending_output.empty()) {
    const GameInput& first = _pending_output.front();
    const GameInput& last = _last_acked_input;
    const GameInput& first_pending = first;
    ROLLBACK_ASSERT(last.frame == -1 || last.generation != first_pending.generation || (last.frame + 1) == first_pending.frame);
    GameInput reference = _last_acked_input;
    if (reference.generation != first.generation) reference.Erase();
    BitWriter writer{in.bits, int64_t(sizeof in.bits) * 8, 0};
    for (const GameInput& input : _pending_output) {
      if (input.generation != first.generation) break;
      // A datagram carries fewer than MAX_COMPRESSED_BITS bits: what does not
      // fit waits for the acknowledgement of what does.
      const int32_t before = writer._offset;
      GameInput::WriteDelta(input, reference, &writer);
      if (writer._offset >= MAX_COMPRESSED_BITS) {
        writer._offset = before;
        break;
      }
      reference = input;
      _last_sent_input = input;
    }
    in.generation = first.generation;
    in.start_frame = first.frame;
    in.input_size = static_cast<uint8_t>(first.size);
    in.num_bits = static_cast<uint16_t>(writer._offset);
  }
  in.disconnect_requested = _current_state == Disconnected;
  if (_local_connect_status != nullptr) {
    for (int32_t i = 0; i < UDP_MSG_MAX_PLAYERS; i++) {
      in.peer_connect_status[i] = ConnectStatus_ToWire(_local_connect_status[i]);
    }
  } else {
    memset(in.peer_connect_status, 0, sizeof in.peer_connect_status);
  }
  SendMsg(msg);
}

bool UdpProtocol::OnInput(const UdpMsg& msg) {
  const auto& in = msg.u.input;
  if (in.disconnect_requested) {
    if (_current_state != Disconnected && !_disconnect_event_sent) {
      RollbackLog("Disconnecting endpoint on remote request.\n");
      Event event;
      event.type = Event::Disconnected;
      QueueEvent(event);
      _disconnect_event_sent = true;
    }
  } else {
    for (int32_t i = 0; i < UDP_MSG_MAX_PLAYERS; i++) {
      WireConnectStatus& mine = _peer_connect_status[i];
      const WireConnectStatus& theirs = in.peer_connect_status[i];
      const uint32_t oldWord = mine.word;
      const int32_t joinFrame = _join_frames != nullptr ? _join_frames[i] : 0;
      // A player there from the start that this side let go before any of
      // its inputs (silent before the start, or left out of it) is gone for
      // the peer too when it says so: otherwise its frame -1 would hold every
      // confirmation of a game of three or four for good.
      const bool goneHereFromTheStart = joinFrame <= 0 && _local_connect_status != nullptr &&
                                        _local_connect_status[i].disconnected;
      if (mine.last_frame >= joinFrame || goneHereFromTheStart) mine.word |= theirs.word & 1u;
      if (ConnectStatus_WordGeneration(oldWord) < ConnectStatus_WordGeneration(theirs.word)) {
        // A newer generation replaces what this side knew of the player.
        mine.word = (mine.word & 1u) | (theirs.word & ~1u);
        mine.last_frame = theirs.last_frame;
      } else {
        mine.last_frame = std::max(mine.last_frame, theirs.last_frame);
      }
    }
  }
  if (in.num_bits != 0) DecodeInputs(msg);
  ProcessAck(in.ack_generation, in.ack_frame);
  return true;
}

void UdpProtocol::DecodeInputs(const UdpMsg& msg) {
  const auto& in = msg.u.input;
  // The run must fit the stream this side holds: a size a record can carry,
  // nothing before the start frame, no gap after the last input received, and
  // every coded input well formed. Otherwise none of it is taken.
  const int32_t size = in.input_size;
  const bool frameInRange = in.start_frame >= 0 && in.start_frame <= INT32_MAX - MAX_COMPRESSED_BITS;
  if (size < 1 || size > kGameInputBytes || !frameInRange || in.start_frame < _start_frame) {
    RollbackLog("Ignoring inputs (%d, %d) of size %d (start frame %d).\n", in.generation, in.start_frame, size,
                _start_frame);
    return;
  }
  GameInput check = _last_received_input;
  check.size = size;
  if (in.generation != check.generation) {
    check.generation = in.generation;
    check.frame = in.start_frame - 1;
    check.Erase();
  }
  if (in.start_frame > check.frame + 1) {
    RollbackLog("Ignoring inputs from frame %d, next expected %d.\n", in.start_frame, check.frame + 1);
    return;
  }
  BitReader trial{in.bits, in.num_bits, 0};
  for (int32_t frame = in.start_frame; trial._offset < in.num_bits; frame++) {
    const bool apply = frame == check.frame + 1;
    if (!GameInput::ReadDelta(&check, &trial, apply)) {
      RollbackLog("Ignoring malformed inputs (%d, %d).\n", in.generation, in.start_frame);
      return;
    }
    if (apply) check.frame = frame;
  }

  GameInput& last = _last_received_input;
  last.size = size;
  if (in.generation != last.generation) {
    last.generation = in.generation;
    last.frame = in.start_frame - 1;
    last.Erase();
  }
  BitReader reader{in.bits, in.num_bits, 0};
  bool applied = false;
  const uint32_t now = Now();
  for (int32_t frame = in.start_frame; reader._offset < in.num_bits; frame++) {
    const bool apply = frame == last.frame + 1;
    GameInput::ReadDelta(&last, &reader, apply);
    if (!apply) {
      RollbackLog("Skipping past frame:(%d, %d) current is (%d, %d).\n", in.generation, frame, last.generation,
                  last.frame);
      continue;
    }
    last.frame = frame;
    applied = true;
    char description[512];
    last.Describe(description, sizeof description, true);
    RollbackLog("Sending frame (%d, %d) to queue %d (%s).\n", last.generation, last.frame, _queue, description);
    LastNewInputTime() = now;
    Event event;
    event.type = Event::Input;
    event.input = last;
    QueueEvent(event);
  }
  if (applied) _last_input_arrival_time = now;
}

void UdpProtocol::ProcessAck(int32_t generation, int32_t frame) {
  while (!_pending_output.empty()) {
    const GameInput& input = _pending_output.front();
    if (!(input.generation < generation || (input.generation == generation && input.frame <= frame))) break;
    RollbackLog("Throwing away acked pending output frame (%d, %d)\n", input.generation, input.frame);
    _last_acked_input = input;
    _pending_output.pop_front();
  }
}

void UdpProtocol::OnNewGeneration(int32_t generation) {
  RollbackLog("OnNewGeneration generation: %d.\n", generation);
  _last_acked_input.Erase();
  for (auto it = _pending_output.begin(); it != _pending_output.end();) {
    if (it->generation == generation) break;
    if (it->frame >= generation) {
      RollbackLog("Throwing away old generation pending output frame (%d, %d)\n", it->generation, it->frame);
      it = _pending_output.erase(it);
      continue;
    }
    ++it;
  }
}

}  // namespace Rollback
