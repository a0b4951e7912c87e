// The relay without its socket: what every datagram from a client does and
// what the clock does (resends, silent clients, delayed forwards). The socket
// loop (main.cpp) and the tests and the fuzz target feed it datagrams and
// collect what it sends.
//
// Clients join a room by its relay tag and get a seat (player index). Relay
// records (marker "kvtrelay") are the room conversation; every other datagram
// is a peer datagram forwarded to the seat byte 4 names, with byte 0 rewritten
// to the sender's seat. Nothing is trusted: records are read field by field,
// seats and frames checked, and a client that floods, stalls or falls silent
// is dropped and its seat freed. Seats are trusted by source address, which UDP
// does not prove: an address becomes a client only when it echoes the address
// check (address_check.h) the relay sent it in answer to its request for a seat,
// in the check's time window. Until then the relay keeps nothing for it and
// answers nothing with more bytes than it was sent, so a forged source can
// neither take a slot nor turn the relay into an amplifier. And what a client
// is sent stays bounded by what it acknowledges: records in flight are capped
// in bytes (a few kilobytes until its first acknowledgement, when no peer
// datagram reaches it either), resent with a doubling interval, and a client
// that acknowledges nothing of what it was sent for a while goes; so an
// address proven by a check someone replays, or a client that reads and never
// acknowledges, costs little. When every slot is taken, a proven newcomer from
// a host with fewer slots than another takes one of that host's, or else the
// slot of a client that has forwarded nothing for a while in a game under way
// (forwarding in a room not started is no play). A client silent for that
// while gives way to a newcomer of its own host, full table or not. An address whose
// host could get no slot (it holds all one host may, or as much as any other
// host of a full relay) is not answered at all: the ports of such hosts are
// most of what a relay under siege hears, and it must stay cheap enough to
// read everybody's datagrams on a busy machine, or the kernel drops the
// honest newcomer's with the rest. And since a room squatters start themselves
// and forward a little in looks like a game, where they come from tells them
// apart: one address, and one /24 network, hold only so many slots, seats and
// rooms, and a request past that is refused with its reason, in the log too.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/rollback/lib/network/udp_relay_msg.h"
#include "tools/relay/address_check.h"
#include "tools/relay/relay_options.h"

namespace relay {

struct Address {
  uint32_t ip = 0;  // network order
  uint16_t port = 0;  // host order
  bool operator<(const Address& o) const { return ip != o.ip ? ip < o.ip : port < o.port; }
  bool operator==(const Address& o) const { return ip == o.ip && port == o.port; }
  std::string Text() const;
};

// The /24 network an address (network order) belongs to.
inline uint32_t NetOf(uint32_t ip) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&ip);
  return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
}

class RelayCore {
 public:
  using SendFn = std::function<void(const Address& to, const uint8_t* bytes, int32_t length)>;
  using LogFn = std::function<void(const std::string& line)>;

  static constexpr int32_t kMaxSeats = 4;
  static constexpr size_t kMaxForwardQueue = 16384;
  static constexpr size_t kChecksumFrames = 512;
  // Times a late joiner may ask for a damaged state again.
  static constexpr int32_t kMaxStateAskedAgain = 3;
  // Frames a client may report: beyond this a join margin could not be added.
  static constexpr int32_t kMaxReportedFrame = INT32_MAX - kMaxJoinMargin;
  // Bytes in flight to a client that has acknowledged nothing yet.
  static constexpr size_t kBytesBeforeFirstAck = 2048;

  RelayCore(const RelayOptions& options, SendFn send, LogFn log);
  // With a given address-check secret (tests and the fuzz target).
  RelayCore(const RelayOptions& options, SendFn send, LogFn log, const AddressCheck& check);

  void OnDatagram(const Address& from, const uint8_t* data, int32_t length, uint32_t now);
  void Tick(uint32_t now);

  size_t ClientCount() const { return clients_.size(); }
  size_t RoomCount() const { return rooms_.size(); }
  int32_t ChecksumMismatches() const { return mismatches_; }

 private:
  using Msg = Rollback::UdpRelayMsg;
  // A record as it goes on the wire (its id in it): a chat takes its 156
  // bytes, not the room of the largest record.
  using Wire = std::vector<uint8_t>;
  struct Outgoing {
    Wire bytes;
    uint32_t lastSent = 0;
  };
  struct Client {
    Address addr;
    uint32_t firstHeard = 0;
    uint32_t lastHeard = 0;
    double tokens = 0;
    uint32_t tokenTime = 0;
    int32_t over = 0;
    uint32_t nextId = 0;
    std::map<uint32_t, Outgoing> out;        // sent, waiting for their acknowledgement
    std::deque<std::pair<uint32_t, Wire>> queued;  // id and bytes, waiting for room in flight
    size_t inFlight = 0;                      // bytes of out
    bool acknowledged = false;                // has acknowledged a record of its own
    uint32_t resendMs = 0;                    // the current resend interval
    uint32_t ackClock = 0;                    // last acknowledgement, or when out last filled
    uint32_t lastPlayed = 0;                  // last peer datagram forwarded from it
    std::set<uint32_t> seen;
    uint32_t roomTag = 0;
    int32_t seat = -1;
    uint32_t chatSequence = 0;
    uint32_t orderedSequence = 0;
    bool rejected = false;
  };
  struct Seat {
    bool taken = false;
    Address addr;
    bool startRequested = false;
    uint32_t startMask = 0;  // the seats its latest start request names (its own always)
    int32_t lastFrame = -1;
  };
  struct LateJoin {
    bool active = false;
    int32_t seat = -1;
    int32_t frame = 0;
    int32_t provider = -1;
    std::vector<bool> forwarded;
    int32_t askedAgain = 0;  // times the joiner asked for the state again
  };
  struct Room {
    uint32_t tag = 0;
    int32_t size = 2;
    Seat seats[kMaxSeats];
    bool started = false;
    uint32_t opened = 0;
    LateJoin join;
    std::map<int32_t, std::map<int32_t, uint32_t>> checksums;  // frame -> seat -> checksum
  };
  struct Forward {
    Address to;
    std::vector<uint8_t> bytes;
  };

  void OnStranger(const Address& from, const uint8_t* data, int32_t length, uint32_t now);
  void AnswerStranger(const Address& to, const Msg& msg, int32_t receivedLength);
  bool MayBecomeClient(uint32_t ip, uint32_t now) const;
  const Client* StaleClientOf(uint32_t ip, uint32_t now) const;
  Client* NewClient(const Address& from, uint32_t now);
  bool MakeRoomFor(uint32_t ip, uint32_t now);
  bool Admit(Client& client, uint32_t now);
  void OnRecord(Client& client, const uint8_t* data, int32_t length, uint32_t now);
  void OnPeerDatagram(Client& client, const uint8_t* data, int32_t length, uint32_t now);
  void OnRequestInfo(Client& client, const Msg& msg, uint32_t now);
  void OnStartRequest(Client& client, Room& room, const Msg& msg, uint32_t now);
  // The seats a room starts with once its requests agree, 0 while they do not.
  static uint32_t StartingSeats(const Room& room);
  void OnChat(Client& client, Room& room, const Msg& msg, uint32_t now);
  void OnPrefs(Client& client, Room& room, const Msg& msg, uint32_t now);
  void OnChecksum(Client& client, Room& room, const Msg& msg);
  void OnStateSlice(Client& client, Room& room, const Msg& msg, uint32_t now);
  void OnStateAskedAgain(Client& client, Room& room, const Msg& msg, uint32_t now);
  void OnPlayerDropped(Client& client, Room& room, const Msg& msg, uint32_t now);
  void OnAck(Client& client, uint32_t id, uint32_t now);
  void Flush(Client& client, uint32_t now);
  void Resend(Client& client, uint32_t now);
  bool MakeRoomFromIdle(uint32_t ip, uint32_t now);
  void StartLateJoin(Client& client, Room& room, int32_t seat, uint32_t now);
  void LeaveOut(Client& player, Room& room, int32_t seat, uint32_t now);
  void Reject(Client& client, uint8_t reason, const char* text, uint32_t now);
  void SendReliable(Client& client, std::unique_ptr<Msg> msg, uint32_t now);
  void SendNow(const Address& to, const Msg& msg);
  size_t ClientsOfHost(uint32_t ip) const;
  size_t ClientsOfNet(uint32_t ip) const;  // clients of the address's /24 network
  size_t MostOfAnyHost() const;  // the most clients any one host holds
  void CountHost(uint32_t ip, bool added);
  // The refusal of a seat in the room (tag) that would take the address or
  // its network past what it may hold; null when it may have one.
  const char* SeatBoundRefusal(uint32_t ip, uint32_t tag) const;
  Client* SeatClient(Room& room, int32_t seat);
  void Drop(const Address& addr, const char* why, uint32_t now);
  Room* RoomOf(const Client& client);
  void Log(const std::string& line) { if (log_) log_(line); }

  RelayOptions options_;
  SendFn send_;
  LogFn log_;
  std::map<Address, Client> clients_;
  std::map<uint32_t, size_t> hostClients_;  // clients of each IP address
  std::map<size_t, size_t> hostsHolding_;   // hosts holding each count of clients
  std::map<uint32_t, size_t> netClients_;   // clients of each /24 network
  std::map<uint32_t, Room> rooms_;
  std::multimap<uint32_t, Forward> forwards_;
  std::mt19937 random_;
  AddressCheck check_;
  int32_t mismatches_ = 0;
};

}  // namespace relay
