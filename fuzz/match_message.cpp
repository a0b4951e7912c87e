// What a client sends the match server is outside input. The bytes are read as the
// server reads a connection's stream: frames cut out, game messages checked against
// the message tables, and every one that passes handed to a live session (with
// virtual players and short phases, so vote, select and match are reachable). A ping
// frame stands for session steps (its first byte says how many). The same bytes are
// also checked as a single message in every direction and channel.
#include <cstdint>
#include <cstring>

#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/frame.h"
#include "tools/match-server/session.h"

namespace {

matchserver::ServerOptions FuzzOptions() {
  matchserver::ServerOptions o;
  o.quiet = true;
  o.bots = 2;
  o.seed = 1;
  o.countdown_s = 0.1;
  o.vote_s = 0.2;
  o.select_s = 0.2;
  o.load_timeout_s = 0.2;
  o.match_s = 1;
  o.exit_s = 0.5;
  o.end_pause_s = 0.1;
  o.results_s = 0.1;
  o.rings = 4;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quelnet::Channel;
  using quelnet::Direction;
  for (Direction d : {Direction::ToServer, Direction::ToClient})
    for (Channel c : {Channel::Reliable, Channel::Unreliable}) {
      quelnet::Message m;
      quelnet::Decode(d, c, data, size, &m);
    }

  static const matchserver::ServerOptions options = FuzzOptions();
  // An unopened transport: what the session sends goes nowhere.
  matchserver::Transport transport;
  matchserver::ServerLog log;
  log.Open("", true);
  matchserver::MessageRecord record;
  matchserver::Session session(options, transport, log, record);
  session.Start();
  session.OnJoin(1);
  quelnet::FrameReader reader;
  reader.Feed(data, size, [&](const quelnet::Frame& f) {
    if (f.type == quelnet::FrameType::Ping) {
      int steps = f.size > 0 ? f.payload[0] : 1;
      for (int i = 0; i < steps; ++i) session.Step();
      return true;
    }
    if (f.type != quelnet::FrameType::Reliable && f.type != quelnet::FrameType::Unreliable) return false;
    Channel channel = f.type == quelnet::FrameType::Reliable ? Channel::Reliable : Channel::Unreliable;
    if (f.size > quelnet::kMaxMessage) {
      session.OnRefused(1, channel, f.payload, f.size, matchserver::Refusal::Oversize, quelnet::DecodeError::Size);
      return true;
    }
    quelnet::Message m;
    quelnet::DecodeError e = quelnet::Decode(Direction::ToServer, channel, f.payload, f.size, &m);
    if (e == quelnet::DecodeError::None)
      session.OnMessage(1, m, f.payload, f.size);
    else
      session.OnRefused(1, channel, f.payload, f.size, matchserver::Refusal::Malformed, e);
    return true;
  });
  session.OnLeave(1, "end of input");
  session.Step();
  return 0;
}
