// Clients and their limits, the dispatch of datagrams, reliable delivery and
// the forwarding of peer datagrams. The room conversation is relay_rooms.cpp.
#include "tools/relay/relay_core.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace relay {

using Rollback::UdpRelayMsg;

std::string Address::Text() const {
  in_addr a{};
  a.s_addr = ip;
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a, text, sizeof text);
  return std::string(text) + ":" + std::to_string(port);
}

RelayCore::RelayCore(const RelayOptions& options, SendFn send, LogFn log)
    : options_(options), send_(std::move(send)), log_(std::move(log)), random_(options.seed) {
  check_.SetWindow(uint32_t(options_.check_ms));
}

RelayCore::RelayCore(const RelayOptions& options, SendFn send, LogFn log, const AddressCheck& check)
    : options_(options), send_(std::move(send)), log_(std::move(log)), random_(options.seed), check_(check) {
  check_.SetWindow(uint32_t(options_.check_ms));
}

// Whether an address of this host may become a client: its host has a slot
// left (one host cannot take every slot by sending from many ports), and the
// table has one or a host holding more than this one might give one up; or
// the host has a client gone silent, which gives way to it (a player whose
// first try died comes back from the same address). Said in a few lookups:
// hostile ports of full hosts ask again and again.
bool RelayCore::MayBecomeClient(uint32_t ip, uint32_t now) const {
  const size_t own = ClientsOfHost(ip);
  if (own < size_t(options_.max_per_host) && ClientsOfNet(ip) < size_t(options_.max_per_net) &&
      (clients_.size() < size_t(options_.max_clients) || MostOfAnyHost() > own))
    return true;
  return own > 0 && StaleClientOf(ip, now) != nullptr;
}

// The host's client silent longest, when that is past the idle rule for seats.
const RelayCore::Client* RelayCore::StaleClientOf(uint32_t ip, uint32_t now) const {
  const Client* stale = nullptr;
  for (auto it = clients_.lower_bound(Address{ip, 0}); it != clients_.end() && it->first.ip == ip; ++it) {
    const Client& c = it->second;
    if (now - c.lastHeard < uint32_t(options_.idle_seat_ms)) continue;
    if (stale == nullptr || int32_t(c.lastHeard - stale->lastHeard) < 0) stale = &c;
  }
  return stale;
}

// A proven address becomes a client when it may and the table has a slot, or
// one can be made: first that of a client of its own host gone silent.
RelayCore::Client* RelayCore::NewClient(const Address& from, uint32_t now) {
  if (!MayBecomeClient(from.ip, now)) return nullptr;
  const bool full = clients_.size() >= size_t(options_.max_clients);
  // A network holding all it may is full for each of its hosts.
  const bool hostFull = ClientsOfHost(from.ip) >= size_t(options_.max_per_host) ||
                        ClientsOfNet(from.ip) >= size_t(options_.max_per_net);
  if (full || hostFull) {
    if (const Client* stale = StaleClientOf(from.ip, now)) {
      Drop(stale->addr, "a newcomer of its host came and it was silent for a while", now);
    } else if (hostFull || !MakeRoomFor(from.ip, now)) {
      return nullptr;
    }
  }
  Client& client = clients_[from];
  CountHost(from.ip, true);
  client.addr = from;
  client.firstHeard = now;
  client.lastHeard = now;
  client.tokens = options_.burst;
  client.tokenTime = now;
  client.resendMs = uint32_t(options_.resend_ms);
  client.ackClock = now;
  client.lastPlayed = now;
  // Ids nobody can tell from the check: whoever replays one cannot
  // acknowledge what the address is sent.
  client.nextId = check_.FreshId(from.ip, from.port, now);
  return &client;
}

// A full table gives up a slot of the host holding the most, when that host
// would still hold more than the newcomer's host then does: hosts end with even
// shares, and hosts at even shares do not push each other out. The slot given
// up is one without a seat, else one in a room not started, else the one heard
// from least lately.
bool RelayCore::MakeRoomFor(uint32_t ip, uint32_t now) {
  const size_t most = MostOfAnyHost();
  if (most < ClientsOfHost(ip) + 2) return MakeRoomFromIdle(ip, now);
  uint32_t fullest = 0;
  for (const auto& [host, count] : hostClients_) {
    if (count == most) {
      fullest = host;
      break;
    }
  }
  const Client* victim = nullptr;
  auto rank = [this](const Client& c) {
    if (c.seat < 0) return 0;
    auto room = rooms_.find(c.roomTag);
    return room != rooms_.end() && room->second.started ? 2 : 1;
  };
  for (auto it = clients_.lower_bound(Address{fullest, 0}); it != clients_.end() && it->first.ip == fullest; ++it) {
    const Client& c = it->second;
    if (victim == nullptr || rank(c) < rank(*victim) ||
        (rank(c) == rank(*victim) && int32_t(c.lastHeard - victim->lastHeard) < 0)) {
      victim = &c;
    }
  }
  Drop(victim->addr, "its host holds the most slots and another host needs one", now);
  return true;
}

// Every host holds an even share (one address each, say): the slot of the
// client that has forwarded nothing the longest goes, once that is long enough,
// from a host holding more than the newcomer's. Clients playing stay.
bool RelayCore::MakeRoomFromIdle(uint32_t ip, uint32_t now) {
  const size_t own = ClientsOfHost(ip);
  const Client* victim = nullptr;
  uint32_t longest = 0;
  for (const auto& [addr, c] : clients_) {
    const uint32_t idle = now - c.lastPlayed;
    if (idle < uint32_t(options_.idle_seat_ms) || ClientsOfHost(addr.ip) <= own) continue;
    if (victim == nullptr || idle > longest) victim = &c, longest = idle;
  }
  if (victim == nullptr) return false;
  Drop(victim->addr, "the relay is full and it forwarded nothing for a while", now);
  return true;
}

// Keeps the clients of each host and the number of hosts holding each count.
void RelayCore::CountHost(uint32_t ip, bool added) {
  size_t& inNet = netClients_[NetOf(ip)];
  if (added) {
    inNet++;
  } else if (inNet > 0) {
    inNet--;
  }
  if (inNet == 0) netClients_.erase(NetOf(ip));
  size_t& count = hostClients_[ip];
  if (count > 0 && --hostsHolding_[count] == 0) hostsHolding_.erase(count);
  if (added) {
    count++;
  } else if (count > 0) {
    count--;
  }
  if (count > 0) {
    hostsHolding_[count]++;
  } else {
    hostClients_.erase(ip);
  }
}

size_t RelayCore::MostOfAnyHost() const { return hostsHolding_.empty() ? 0 : hostsHolding_.rbegin()->first; }

size_t RelayCore::ClientsOfNet(uint32_t ip) const {
  const auto found = netClients_.find(NetOf(ip));
  return found != netClients_.end() ? found->second : 0;
}

size_t RelayCore::ClientsOfHost(uint32_t ip) const {
  const auto found = hostClients_.find(ip);
  return found != hostClients_.end() ? found->second : 0;
}

// A token bucket per client; a client that keeps sending into an empty bucket
// (a whole burst beyond its allowance) is flooding and goes.
bool RelayCore::Admit(Client& client, uint32_t now) {
  const uint32_t elapsed = now - client.tokenTime;
  client.tokenTime = now;
  client.tokens = std::min<double>(options_.burst, client.tokens + double(elapsed) * options_.rate / 1000.0);
  if (client.tokens >= 1) {
    client.tokens -= 1;
    if (client.tokens > options_.burst / 2.0) client.over = 0;
    return true;
  }
  if (++client.over >= options_.burst) Drop(client.addr, "flooding", now);
  return false;
}

void RelayCore::OnDatagram(const Address& from, const uint8_t* data, int32_t length, uint32_t now) {
  if (length <= 0) return;
  auto it = clients_.find(from);
  if (it == clients_.end()) {
    OnStranger(from, data, length, now);
    return;
  }
  Client& client = it->second;
  if (!Admit(client, now)) return;
  client.lastHeard = now;
  if (Rollback::UdpRelayMsg_HasMarker(data, length)) {
    OnRecord(client, data, length, now);
  } else {
    OnPeerDatagram(client, data, length, now);
  }
}

// An address that is no client yet. Its pings are answered (a client measures
// its round trip before it asks for a seat); its request for a seat brings the
// address check, a record the client acknowledges like any other, whose id is
// the check's value; that acknowledgement makes it a client, and its request,
// sent again until acknowledged, is then acted on. Nothing else is answered,
// and nothing at all while the address may not become a client: it asks again
// anyway, and hostile ports of full hosts are most of what a full relay hears.
void RelayCore::OnStranger(const Address& from, const uint8_t* data, int32_t length, uint32_t now) {
  if (!Rollback::UdpRelayMsg_HasMarker(data, length) || length < Rollback::kRelayHeaderBytes) return;
  Msg msg;
  Rollback::UdpRelayMsg_Read(data, length, &msg);
  switch (msg.hdr.type) {
    case UdpRelayMsg::Ping: {
      if (!MayBecomeClient(from.ip, now)) return;
      Msg pong(UdpRelayMsg::Pong);
      pong.u.ping.timestamp = msg.u.ping.timestamp;
      AnswerStranger(from, pong, length);
      return;
    }
    case UdpRelayMsg::RequestInfo: {
      if (!MayBecomeClient(from.ip, now)) return;
      Msg ask(UdpRelayMsg::RequestInfo);
      ask.hdr.message_id = check_.ValueFor(from.ip, from.port, now);
      AnswerStranger(from, ask, length);
      return;
    }
    case UdpRelayMsg::MsgAck:
      if (check_.Proves(from.ip, from.port, msg.u.msg_ack.acked_id, now)) NewClient(from, now);
      return;
    default: return;
  }
}

void RelayCore::AnswerStranger(const Address& to, const Msg& msg, int32_t receivedLength) {
  uint8_t buffer[1200];
  const int32_t length = Rollback::UdpRelayMsg_Write(msg, buffer, sizeof buffer);
  if (length <= receivedLength) send_(to, buffer, length);
}

RelayCore::Room* RelayCore::RoomOf(const Client& client) {
  if (client.seat < 0) return nullptr;
  auto it = rooms_.find(client.roomTag);
  return it != rooms_.end() ? &it->second : nullptr;
}

RelayCore::Client* RelayCore::SeatClient(Room& room, int32_t seat) {
  if (seat < 0 || seat >= room.size || !room.seats[seat].taken) return nullptr;
  auto it = clients_.find(room.seats[seat].addr);
  return it != clients_.end() ? &it->second : nullptr;
}

void RelayCore::OnRecord(Client& client, const uint8_t* data, int32_t length, uint32_t now) {
  if (length < Rollback::kRelayHeaderBytes) return;
  Msg msg;
  Rollback::UdpRelayMsg_Read(data, length, &msg);
  switch (msg.hdr.type) {
    case UdpRelayMsg::Ping: {
      Msg pong(UdpRelayMsg::Pong);
      pong.u.ping.timestamp = msg.u.ping.timestamp;
      SendNow(client.addr, pong);
      return;
    }
    case UdpRelayMsg::MsgAck:
      OnAck(client, msg.u.msg_ack.acked_id, now);
      return;
    case UdpRelayMsg::FrameReport: {
      Room* room = RoomOf(client);
      const int32_t frame = msg.u.frame.frame;
      if (room != nullptr && frame >= 0 && frame <= kMaxReportedFrame) {
        Seat& seat = room->seats[client.seat];
        seat.lastFrame = std::max(seat.lastFrame, frame);
      }
      return;
    }
    case UdpRelayMsg::RequestInfo:
    case UdpRelayMsg::StartGameRequest:
    case UdpRelayMsg::ChecksumReport:
    case UdpRelayMsg::ChatMsg:
    case UdpRelayMsg::PlayerPrefsMsg:
    case UdpRelayMsg::PlayerDropped:
    case UdpRelayMsg::StateRequested:
    case UdpRelayMsg::StateResponse: break;
    default: return;  // what only a relay sends
  }
  // Reliable records: acknowledged every time, acted on once. Ids grow from 0;
  // those far behind the newest count as seen.
  Msg ack(UdpRelayMsg::MsgAck);
  ack.u.msg_ack.acked_id = msg.hdr.message_id;
  SendNow(client.addr, ack);
  const uint32_t id = msg.hdr.message_id;
  if (!client.seen.empty() && id + 4096 < *client.seen.rbegin()) return;
  if (!client.seen.insert(id).second) return;
  while (client.seen.size() > 4096) client.seen.erase(client.seen.begin());

  if (msg.IsKind(UdpRelayMsg::RequestInfo)) {
    OnRequestInfo(client, msg, now);
    return;
  }
  Room* room = RoomOf(client);
  if (room == nullptr) return;
  switch (msg.hdr.type) {
    case UdpRelayMsg::StartGameRequest: OnStartRequest(client, *room, msg, now); break;
    case UdpRelayMsg::ChatMsg: OnChat(client, *room, msg, now); break;
    case UdpRelayMsg::PlayerPrefsMsg: OnPrefs(client, *room, msg, now); break;
    case UdpRelayMsg::ChecksumReport: OnChecksum(client, *room, msg); break;
    case UdpRelayMsg::StateResponse: OnStateSlice(client, *room, msg, now); break;
    case UdpRelayMsg::StateRequested: OnStateAskedAgain(client, *room, msg, now); break;
    case UdpRelayMsg::PlayerDropped: OnPlayerDropped(client, *room, msg, now); break;
    default: break;
  }
}

void RelayCore::OnPeerDatagram(Client& client, const uint8_t* data, int32_t length, uint32_t now) {
  // A peer header names the room's tag in bytes 0-3 and the seat in byte 4.
  Room* room = RoomOf(client);
  if (room == nullptr || length < 12) return;
  const uint32_t tag = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  const int32_t dest = data[4];
  if (tag != room->tag || dest >= room->size || dest == client.seat || !room->seats[dest].taken) return;
  // Only to a client that acknowledges what it is sent: an address someone
  // else proved gets no stream it never asked for.
  const Client* to = SeatClient(*room, dest);
  if (to == nullptr || !to->acknowledged) return;
  // Only a game under way is play: a room that never starts, however busy,
  // holds its seats for nobody.
  if (room->started) client.lastPlayed = now;
  std::uniform_int_distribution<int> percent(0, 99);
  if (options_.loss_percent > 0 && percent(random_) < options_.loss_percent) return;
  Forward forward;
  forward.to = room->seats[dest].addr;
  forward.bytes.assign(data, data + length);
  const uint32_t seat = uint32_t(client.seat);
  for (int i = 0; i < 4; i++) forward.bytes[size_t(i)] = uint8_t(seat >> (8 * i));
  uint32_t due = now + uint32_t(options_.delay_ms);
  if (options_.reorder_percent > 0 && percent(random_) < options_.reorder_percent) {
    due += 1 + uint32_t(random_() % uint32_t(options_.delay_ms / 2 + 40));
  }
  if (due == now) {
    send_(forward.to, forward.bytes.data(), int32_t(forward.bytes.size()));
    return;
  }
  if (forwards_.size() >= kMaxForwardQueue) return;
  forwards_.emplace(due, std::move(forward));
}

void RelayCore::SendNow(const Address& to, const Msg& msg) {
  uint8_t buffer[1200];
  const int32_t length = Rollback::UdpRelayMsg_Write(msg, buffer, sizeof buffer);
  send_(to, buffer, length);
}

void RelayCore::SendReliable(Client& client, std::unique_ptr<Msg> msg, uint32_t now) {
  const uint32_t id = client.nextId++;
  msg->hdr.message_id = id;
  uint8_t buffer[1200];
  const int32_t length = Rollback::UdpRelayMsg_Write(*msg, buffer, sizeof buffer);
  client.queued.emplace_back(id, Wire(buffer, buffer + length));
  Flush(client, now);
}

// Queued records leave while the bytes in flight stay under the client's cap
// (one record always may).
void RelayCore::Flush(Client& client, uint32_t now) {
  const size_t cap = client.acknowledged ? size_t(options_.max_in_flight) : kBytesBeforeFirstAck;
  while (!client.queued.empty()) {
    auto& [id, bytes] = client.queued.front();
    if (!client.out.empty() && client.inFlight + bytes.size() > cap) return;
    if (client.out.empty()) client.ackClock = now;  // from now on an acknowledgement is due
    send_(client.addr, bytes.data(), int32_t(bytes.size()));
    client.inFlight += bytes.size();
    client.out[id] = Outgoing{std::move(bytes), now};
    client.queued.pop_front();
  }
}

void RelayCore::OnAck(Client& client, uint32_t id, uint32_t now) {
  auto it = client.out.find(id);
  if (it == client.out.end()) return;
  client.inFlight -= it->second.bytes.size();
  client.out.erase(it);
  client.acknowledged = true;
  client.resendMs = uint32_t(options_.resend_ms);
  client.ackClock = now;
  Flush(client, now);
}

// What is due again goes again; while nothing is acknowledged the interval
// doubles, up to its cap.
void RelayCore::Resend(Client& client, uint32_t now) {
  bool resent = false;
  for (auto& [id, outgoing] : client.out) {
    if (now - outgoing.lastSent < client.resendMs) continue;
    send_(client.addr, outgoing.bytes.data(), int32_t(outgoing.bytes.size()));
    outgoing.lastSent = now;
    resent = true;
  }
  if (resent) client.resendMs = std::min<uint32_t>(client.resendMs * 2, uint32_t(options_.max_resend_ms));
}

void RelayCore::Tick(uint32_t now) {
  while (!forwards_.empty() && int32_t(forwards_.begin()->first - now) <= 0) {
    const Forward& forward = forwards_.begin()->second;
    send_(forward.to, forward.bytes.data(), int32_t(forward.bytes.size()));
    forwards_.erase(forwards_.begin());
  }
  // Rooms past their time to start, found once rather than for each client.
  std::vector<uint32_t> expired;
  for (const auto& [tag, room] : rooms_) {
    if (!room.started && now - room.opened > uint32_t(options_.room_ms)) expired.push_back(tag);
  }
  std::vector<std::pair<Address, const char*>> gone;
  for (auto& [addr, client] : clients_) {
    if (now - client.lastHeard > uint32_t(options_.idle_ms)) {
      gone.emplace_back(addr, "silent");
      continue;
    }
    if (client.seat < 0 && now - client.firstHeard > uint32_t(options_.join_ms)) {
      gone.emplace_back(addr, "never joined");
      continue;
    }
    if (client.out.size() + client.queued.size() > size_t(options_.max_queue)) {
      gone.emplace_back(addr, "stalled");
      continue;
    }
    // A client that never acknowledged anything has less time than one that did.
    const uint32_t ackLimit = uint32_t(client.acknowledged ? options_.idle_ms : options_.join_ms);
    if (!client.out.empty() && now - client.ackClock > ackLimit) {
      gone.emplace_back(addr, "it acknowledges nothing");
      continue;
    }
    if (client.seat >= 0 && !expired.empty() &&
        std::find(expired.begin(), expired.end(), client.roomTag) != expired.end()) {
      gone.emplace_back(addr, "the room never started");
      continue;
    }
    Resend(client, now);
  }
  for (const auto& [addr, why] : gone) Drop(addr, why, now);
}

void RelayCore::Drop(const Address& addr, const char* why, uint32_t now) {
  auto it = clients_.find(addr);
  if (it == clients_.end()) return;
  Client& client = it->second;
  Room* room = RoomOf(client);
  const int32_t seat = client.seat;
  const uint32_t tag = client.roomTag;
  // A late joiner that has not played yet: the others wait for it until told.
  const bool joining = room != nullptr && room->started && room->join.seat == seat &&
                       room->seats[seat].lastFrame < room->join.frame;
  if (room != nullptr) {
    Log("room " + std::to_string(tag) + ": player " + std::to_string(seat) + " dropped (" + why + ", " +
        addr.Text() + ")");
  } else if (!client.rejected) {
    Log("client " + addr.Text() + " dropped (" + why + ")");
  }
  const uint32_t ip = addr.ip;  // addr may be the erased client's own
  clients_.erase(it);
  CountHost(ip, false);
  if (room == nullptr) return;
  room->seats[seat] = Seat{};
  if (room->join.active && (room->join.seat == seat || room->join.provider == seat)) {
    Log("room " + std::to_string(tag) + ": late join of player " + std::to_string(room->join.seat) + " abandoned");
    room->join.active = false;
  }
  bool anyone = false;
  for (int32_t s = 0; s < room->size; s++) {
    Client* other = SeatClient(*room, s);
    if (other == nullptr) continue;
    anyone = true;
    // Before the start the others let the seat go and wait for a new player;
    // after it, they give up a late joiner that never played.
    if (!room->started || joining) {
      auto drop = std::make_unique<Msg>(UdpRelayMsg::DropPlayer);
      drop->u.player.player = seat;
      SendReliable(*other, std::move(drop), now);
    }
  }
  if (!anyone) {
    Log("room " + std::to_string(tag) + " closed");
    rooms_.erase(tag);
  }
}

}  // namespace relay
