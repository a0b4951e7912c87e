// The room conversation: seats, the start, chat and preferences in each
// client's order, checksum reports compared across players, and the late join
// of a player into a running game with the game state passed through.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/relay/relay_core.h"

namespace relay {

using Rollback::UdpRelayMsg;

namespace {

// ConnectionRejected reasons as the client reads them.
constexpr uint8_t kReasonFull = 1;
constexpr uint8_t kReasonRefused = 2;
constexpr uint8_t kReasonVersion = 4;

std::string TokenText(const uint8_t* token) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < Rollback::kUserTokenBytes; i++) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[token[i] >> 4];
    text += kHex[token[i] & 15];
  }
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void RelayCore::Reject(Client& client, uint8_t reason, const char* text, uint32_t now) {
  auto msg = std::make_unique<Msg>(UdpRelayMsg::ConnectionRejected);
  msg->u.connection_rejected.reason = reason;
  strncpy(msg->u.connection_rejected.message, text, sizeof msg->u.connection_rejected.message - 1);
  client.rejected = true;
  Log("client " + client.addr.Text() + " refused: " + text);
  SendReliable(client, std::move(msg), now);
}

// Where squatters come from is what tells them from players: a room they
// start themselves and forward a little in looks like a game. So one address,
// and one /24 network, hold only so many seats and rooms, and a newcomer from
// elsewhere still finds one.
const char* RelayCore::SeatBoundRefusal(uint32_t ip, uint32_t tag) const {
  const uint32_t net = NetOf(ip);
  int32_t hostSeats = 0, hostRooms = 0, netSeats = 0, netRooms = 0;
  bool hostInRoom = false, netInRoom = false;
  for (const auto& [roomTag, room] : rooms_) {
    bool host = false, inNet = false;
    for (int32_t s = 0; s < room.size; s++) {
      const Seat& seat = room.seats[s];
      if (!seat.taken) continue;
      if (seat.addr.ip == ip) hostSeats++, host = true;
      if (NetOf(seat.addr.ip) == net) netSeats++, inNet = true;
    }
    hostRooms += host ? 1 : 0;
    netRooms += inNet ? 1 : 0;
    if (roomTag == tag) hostInRoom = host, netInRoom = inNet;
  }
  if (hostSeats >= options_.max_seats_per_host) return "this address holds all the seats one address may";
  if (!hostInRoom && hostRooms >= options_.max_rooms_per_host) return "this address holds all the rooms one address may";
  if (netSeats >= options_.max_seats_per_net) return "this network holds all the seats one network may";
  if (!netInRoom && netRooms >= options_.max_rooms_per_net) return "this network holds all the rooms one network may";
  return nullptr;
}

void RelayCore::OnRequestInfo(Client& client, const Msg& msg, uint32_t now) {
  if (client.seat >= 0 || client.rejected) return;
  if (memcmp(msg.hdr.version, Rollback::kRelayVersion, 3) != 0) {
    Reject(client, kReasonVersion, "this relay speaks protocol 1.8.0", now);
    return;
  }
  const auto& request = msg.u.request_info;
  if (!options_.tokens.empty()) {
    const std::string token = TokenText(request.user_token);
    const bool known = std::any_of(options_.tokens.begin(), options_.tokens.end(),
                                   [&](const std::string& t) { return Lower(t) == token; });
    if (!known) {
      Reject(client, kReasonRefused, "unknown user token", now);
      return;
    }
  }
  if (const char* refusal = SeatBoundRefusal(client.addr.ip, request.relay_tag)) {
    Reject(client, kReasonRefused, refusal, now);
    return;
  }
  auto found = rooms_.find(request.relay_tag);
  if (found == rooms_.end()) {
    Room room;
    room.tag = request.relay_tag;
    room.opened = now;
    // The join value names the room's size (1-4); anything else takes the default.
    room.size = request.join_value >= 1 && request.join_value <= 4 ? int32_t(request.join_value) : options_.room_size;
    found = rooms_.emplace(request.relay_tag, room).first;
    Log("room " + std::to_string(room.tag) + " opened for " + std::to_string(room.size) + " players");
  }
  Room& room = found->second;
  int32_t seat = -1;
  for (int32_t s = 0; s < room.size && seat < 0; s++) {
    if (!room.seats[s].taken) seat = s;
  }
  if (seat < 0 || (room.started && (!options_.late_join || room.join.active))) {
    Reject(client, kReasonFull, "the room is full", now);
    return;
  }
  client.roomTag = room.tag;
  client.seat = seat;
  room.seats[seat] = Seat{};
  room.seats[seat].taken = true;
  room.seats[seat].addr = client.addr;
  if (room.started) {
    StartLateJoin(client, room, seat, now);
    return;
  }
  Log("room " + std::to_string(room.tag) + ": player " + std::to_string(seat) + " joined from " + client.addr.Text());
  auto answer = std::make_unique<Msg>(UdpRelayMsg::ResponseInfo);
  answer->u.response_info.room_size = uint8_t(room.size);
  answer->u.response_info.you = uint8_t(seat);
  answer->u.response_info.join_frame = -1;
  answer->u.response_info.players_mask = 0;
  SendReliable(client, std::move(answer), now);
}

// A start request names the seats its player still plays with: every seat
// it is connected to, and its own (a request naming none names them all, as
// the room's first clients asked). The room waits while any request names a
// seat that has not asked (its player still counts on it); then it starts
// with the largest group of seats that asked and all name each other. A seat
// its players let go before the start (silent past their time-out) is thus
// left out by all of them alike. The lowest seats win a tie. A seated player
// left out is told the game went on without it, and its seat is freed.
uint32_t RelayCore::StartingSeats(const Room& room) {
  const uint32_t all = (1u << room.size) - 1;
  uint32_t asked = 0;
  for (int32_t s = 0; s < room.size; s++) {
    if (room.seats[s].taken && room.seats[s].startRequested) asked |= 1u << s;
  }
  for (int32_t s = 0; s < room.size; s++) {
    if ((asked & (1u << s)) != 0 && (room.seats[s].startMask & ~asked) != 0) return 0;
  }
  uint32_t best = 0;
  int bestCount = 0;
  for (uint32_t group = 1; group <= all; group++) {
    if ((group & ~asked) != 0) continue;
    bool agree = true;
    for (int32_t s = 0; s < room.size && agree; s++) {
      if ((group & (1u << s)) != 0) agree = (room.seats[s].startMask & group) == group;
    }
    const int count = __builtin_popcount(group);
    if (agree && count > bestCount) best = group, bestCount = count;
  }
  return best;
}

void RelayCore::OnStartRequest(Client& client, Room& room, const Msg& msg, uint32_t now) {
  if (room.started) return;
  const uint32_t all = (1u << room.size) - 1;
  const uint32_t named = msg.u.start_game.peers & all;
  Seat& own = room.seats[client.seat];
  own.startRequested = true;
  own.startMask = (named != 0 ? named : all) | 1u << client.seat;
  const uint32_t mask = StartingSeats(room);
  if (mask == 0) return;
  room.started = true;
  Log("room " + std::to_string(room.tag) + " started");
  for (int32_t s = 0; s < room.size; s++) {
    Client* player = SeatClient(room, s);
    if (player == nullptr) continue;
    if ((mask & (1u << s)) != 0) {
      auto start = std::make_unique<Msg>(UdpRelayMsg::StartGame);
      start->u.start_game.peers = mask;
      start->u.start_game.sequence = player->orderedSequence++;
      SendReliable(*player, std::move(start), now);
      continue;
    }
    LeaveOut(*player, room, s, now);
  }
}

// A seated player the start left out: the game it waited for goes on without
// it. It keeps its slot a while, so that what it is told is resent until it
// is heard, but gets no other seat.
void RelayCore::LeaveOut(Client& player, Room& room, int32_t seat, uint32_t now) {
  Log("room " + std::to_string(room.tag) + ": player " + std::to_string(seat) + " left out of the start (" +
      player.addr.Text() + ")");
  room.seats[seat] = Seat{};
  player.seat = -1;
  player.rejected = true;
  player.firstHeard = now;
  auto end = std::make_unique<Msg>(UdpRelayMsg::EndGame);
  strncpy(end->u.end_game.message, "the game started without this player", sizeof end->u.end_game.message - 1);
  SendReliable(player, std::move(end), now);
}

void RelayCore::OnChat(Client& client, Room& room, const Msg& msg, uint32_t now) {
  const int32_t dest = msg.u.chat.dest;
  if (dest != -1 && (dest < 0 || dest >= room.size)) return;
  for (int32_t s = 0; s < room.size; s++) {
    // Everybody sees a message to everyone; a private one goes to both ends.
    if (dest != -1 && s != dest && s != client.seat) continue;
    Client* player = SeatClient(room, s);
    if (player == nullptr) continue;
    auto chat = std::make_unique<Msg>(UdpRelayMsg::ChatMsg);
    chat->u.chat.src = client.seat;
    chat->u.chat.dest = dest;
    chat->u.chat.sequence = player->chatSequence++;
    memcpy(chat->u.chat.content, msg.u.chat.content, sizeof chat->u.chat.content);
    chat->u.chat.content[sizeof chat->u.chat.content - 1] = '\0';
    SendReliable(*player, std::move(chat), now);
  }
}

void RelayCore::OnPrefs(Client& client, Room& room, const Msg& msg, uint32_t now) {
  const uint32_t length = std::min<uint32_t>(msg.u.prefs.length, Rollback::kRelayPrefsBytes);
  for (int32_t s = 0; s < room.size; s++) {
    Client* player = SeatClient(room, s);
    if (player == nullptr) continue;
    auto prefs = std::make_unique<Msg>(UdpRelayMsg::PlayerPrefsMsg);
    prefs->u.prefs.player = client.seat;
    prefs->u.prefs.sequence = player->orderedSequence++;
    prefs->u.prefs.length = length;
    memcpy(prefs->u.prefs.data, msg.u.prefs.data, length);
    SendReliable(*player, std::move(prefs), now);
  }
}

void RelayCore::OnChecksum(Client& client, Room& room, const Msg& msg) {
  const int32_t frame = msg.u.checksum_report.frame;
  const uint32_t checksum = msg.u.checksum_report.checksum;
  auto& reports = room.checksums[frame];
  reports[client.seat] = checksum;
  for (const auto& [seat, other] : reports) {
    if (seat == client.seat || other == checksum) continue;
    mismatches_++;
    char line[160];
    snprintf(line, sizeof line, "room %u: checksum mismatch at frame %d: player %d %08x, player %d %08x", room.tag,
             frame, client.seat, checksum, seat, other);
    Log(line);
  }
  while (room.checksums.size() > kChecksumFrames) room.checksums.erase(room.checksums.begin());
}

void RelayCore::StartLateJoin(Client& client, Room& room, int32_t seat, uint32_t now) {
  int32_t furthest = 0;
  int32_t provider = -1;
  uint32_t mask = 1u << seat;
  for (int32_t s = 0; s < room.size; s++) {
    if (s == seat || !room.seats[s].taken) continue;
    mask |= 1u << s;
    if (provider < 0 || room.seats[s].lastFrame > room.seats[provider].lastFrame) provider = s;
    furthest = std::max(furthest, room.seats[s].lastFrame);
  }
  if (provider < 0) {
    // Nobody left to take the state from.
    room.seats[seat] = Seat{};
    client.seat = -1;
    Reject(client, kReasonFull, "the game has no players left", now);
    return;
  }
  const int32_t frame = furthest + options_.join_margin;
  room.join = LateJoin{true, seat, frame, provider, {}};
  Log("room " + std::to_string(room.tag) + ": player " + std::to_string(seat) + " joins at frame " +
      std::to_string(frame) + " from " + client.addr.Text() + ", state from player " + std::to_string(provider));
  for (int32_t s = 0; s < room.size; s++) {
    Client* player = s == seat ? nullptr : SeatClient(room, s);
    if (player == nullptr) continue;
    auto join = std::make_unique<Msg>(UdpRelayMsg::JoinPlayer);
    join->u.join_player.player = uint8_t(seat);
    join->u.join_player.frame = frame;
    SendReliable(*player, std::move(join), now);
  }
  auto answer = std::make_unique<Msg>(UdpRelayMsg::ResponseInfo);
  answer->u.response_info.room_size = uint8_t(room.size);
  answer->u.response_info.you = uint8_t(seat);
  answer->u.response_info.join_frame = frame;
  answer->u.response_info.players_mask = mask;
  SendReliable(client, std::move(answer), now);
  auto request = std::make_unique<Msg>(UdpRelayMsg::StateRequested);
  request->u.frame.frame = frame;
  if (Client* from = SeatClient(room, provider)) SendReliable(*from, std::move(request), now);
}

void RelayCore::OnStateSlice(Client& client, Room& room, const Msg& msg, uint32_t now) {
  LateJoin& join = room.join;
  const auto& s = msg.u.state;
  if (!join.active || client.seat != join.provider || s.frame != join.frame) return;
  if (s.num_slices == 0 || s.slice_index >= s.num_slices || s.length > Rollback::kMaxGameStateSliceSize) return;
  if (join.forwarded.empty()) join.forwarded.assign(s.num_slices, false);
  if (join.forwarded.size() != s.num_slices || join.forwarded[s.slice_index]) return;
  Client* joiner = SeatClient(room, join.seat);
  if (joiner == nullptr) return;
  join.forwarded[s.slice_index] = true;
  SendReliable(*joiner, std::make_unique<Msg>(msg), now);
  if (std::all_of(join.forwarded.begin(), join.forwarded.end(), [](bool b) { return b; })) {
    Log("room " + std::to_string(room.tag) + ": state of frame " + std::to_string(s.frame) + " passed to player " +
        std::to_string(join.seat));
    join.active = false;
  }
}

}  // namespace relay

namespace relay {

// A joiner whose state arrived damaged asks for it again: the state of its join
// frame is asked of a player once more and passed on anew, a few times at most.
void RelayCore::OnStateAskedAgain(Client& client, Room& room, const Msg& msg, uint32_t now) {
  LateJoin& join = room.join;
  if (join.seat != client.seat || msg.u.frame.frame != join.frame || join.askedAgain >= kMaxStateAskedAgain) return;
  Client* provider = SeatClient(room, join.provider);
  if (provider == nullptr) return;
  join.askedAgain++;
  join.active = true;
  join.forwarded.clear();
  Log("room " + std::to_string(room.tag) + ": player " + std::to_string(join.seat) + " asks again for the state of frame " +
      std::to_string(join.frame));
  auto request = std::make_unique<Msg>(UdpRelayMsg::StateRequested);
  request->u.frame.frame = join.frame;
  SendReliable(*provider, std::move(request), now);
}

}  // namespace relay

namespace relay {

// A player that names its own seat leaves the room: a late joiner that gave
// up (its state never arrived whole) says so, and the others stop waiting
// for it at once. The seat others name in their answer to a DropPlayer
// changes nothing here.
void RelayCore::OnPlayerDropped(Client& client, Room& room, const Msg& msg, uint32_t now) {
  if (msg.u.player.player != client.seat) return;
  Log("room " + std::to_string(room.tag) + ": player " + std::to_string(client.seat) + " leaves");
  Drop(client.addr, "it left", now);
}

}  // namespace relay
