// Command-line options of the rollback relay: where it listens, the rooms it
// makes, the limits that drop clients that flood or stall, late joins, and
// the network simulation it applies to forwarded peer datagrams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace relay {

// The largest join margin an option may name, so that a join frame always fits
// in the frame's 32 bits.
constexpr int kMaxJoinMargin = 36000;

struct RelayOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8607;        // 0: any free port (printed when listening)
  std::string log_path;        // empty: standard output
  bool quiet = false;

  int room_size = 2;           // players of a room whose first request names none
  bool late_join = true;       // a seat freed in a running game can be taken again
  int join_margin = 180;       // frames between the furthest frame reported and a join
  std::vector<std::string> tokens;  // user tokens admitted; empty: everybody

  int idle_ms = 8000;          // a client silent, or acknowledging nothing it was sent, this long is dropped
  int resend_ms = 100;         // unacknowledged records are sent again after this ...
  int max_resend_ms = 2000;    // ... doubling while the client acknowledges nothing, up to this
  int max_in_flight = 65536;   // bytes of records sent and not yet acknowledged per client
  int rate = 3000;             // datagrams a second a client may send ...
  int burst = 6000;            // ... with this many at once
  int max_queue = 1024;        // unacknowledged records before a client counts as stalled
  int max_clients = 256;       // addresses tracked at once
  int max_per_host = 16;       // ... of them from one IP address
  int max_per_net = 64;        // ... of them from one /24 network
  // Seats, and rooms holding any of them, one address and one /24 network may
  // hold: squatters of a few addresses, or of many in one network, cannot
  // fill the relay with rooms they start themselves.
  int max_seats_per_host = 8;
  int max_rooms_per_host = 4;
  int max_seats_per_net = 32;
  int max_rooms_per_net = 16;
  int join_ms = 5000;          // a client without a seat this long after it was first heard goes
  int room_ms = 300000;        // the players of a room not started this long after it opened go
  int idle_seat_ms = 3000;     // when every slot is taken, a client that forwarded nothing in a started
                               // game this long may go; a client silent this long gives way to its host's newcomer
  int check_ms = 5000;         // an address check proves its address for one to two of these

  int loss_percent = 0;        // forwarded peer datagrams dropped
  int delay_ms = 0;            // ... delayed by this much
  int reorder_percent = 0;     // ... held back behind the next one
  uint32_t seed = 1;
};

// False with a message in *error; *help when --help was asked for.
bool ParseRelayOptions(int argc, char** argv, RelayOptions* options, std::string* error, bool* help);
const char* RelayUsage();

}  // namespace relay
