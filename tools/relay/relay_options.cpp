/*
 * Turns the relay's command line into a RelayOptions and holds the help text that describes it.
 * One pass over argv matches each name whole and writes straight into the caller's struct, so a
 * setting not named keeps the value it came with. Numeric options go through a shared lambda and
 * ParseInt, which check the range before a field is written. The first bad argument ends the pass
 * with a message, leaving earlier settings in place.
 */
#include "tools/relay/relay_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace relay {

namespace {

// Accepts a whole decimal number within low..high, both ends included, and writes *out only on
// success. Null stands for an option that came last, with no value after it. The empty string
// needs its own test: strtol would return 0 with end at the terminator, which looks like a valid
// zero.
bool ParseInt(const char* text, long low, long high, long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale error would otherwise reject a
  // good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Text left after the digits fails here: "12x" stops at 'x', and "abc" stops at its first
  // letter.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

const char* RelayUsage() {
  // The defaults are repeated by hand from RelayOptions, so a change there has to be made here
  // too.
  return "usage: orvolith-relay [options]\n"
         "  --host ADDRESS        listen on this IPv4 address (default 127.0.0.1)\n"
         "  --port N              UDP port (default 8607; 0 takes a free one)\n"
         "  --log FILE            log to FILE; standard output then only names the port\n"
         "  --quiet               no log\n"
         "  --players N           room size when a client's request names none (1-4, default 2)\n"
         "  --no-late-join        a seat freed in a running game stays empty\n"
         "  --join-margin FRAMES  frames ahead of the furthest report a late join starts (default 180)\n"
         "  --token UUID          admit only clients with this user token (repeatable)\n"
         "  --idle-timeout MS     drop a client silent, or acknowledging nothing, this long (default 8000)\n"
         "  --resend MS           resend unacknowledged records after MS (default 100), doubling\n"
         "  --max-resend MS       ... while a client acknowledges nothing, up to MS (default 2000)\n"
         "  --max-in-flight BYTES records sent and not acknowledged per client (default 65536)\n"
         "  --rate N --burst N    datagrams a second a client may send (default 3000, burst 6000)\n"
         "  --max-queue N         unacknowledged records before a client is dropped as stalled (default 1024)\n"
         "  --max-clients N       client addresses tracked at once (default 256)\n"
         "  --max-per-host N      ... of them from one IP address (default 16)\n"
         "  --max-per-net N       ... of them from one /24 network (default 64)\n"
         "  --seats-per-host N    seats one IP address may hold (default 8)\n"
         "  --rooms-per-host N    rooms one IP address may hold seats in (default 4)\n"
         "  --seats-per-net N     seats one /24 network may hold (default 32)\n"
         "  --rooms-per-net N     rooms one /24 network may hold seats in (default 16)\n"
         "  --join-timeout MS     drop a client that has no seat this long after it was first heard (default 5000)\n"
         "  --room-timeout MS     drop the players of a room not started this long after it opened (default 300000)\n"
         "  --idle-seat MS        a full relay gives a newcomer the slot of a client that forwarded\n"
         "                        nothing in a started game this long, and a client silent this long\n"
         "                        gives way to a newcomer of its host (default 3000)\n"
         "  --check-window MS     an address check proves its address for one to two windows (default 5000)\n"
         "  --loss PERCENT        drop forwarded peer datagrams\n"
         "  --delay MS            delay forwarded peer datagrams\n"
         "  --reorder PERCENT     hold forwarded peer datagrams back behind the next one\n"
         "  --seed N              seed of the simulation's random numbers\n"
         "  --help\n";
}

bool ParseRelayOptions(int argc, char** argv, RelayOptions* options, std::string* error, bool* help) {
  *help = false;
  for (int i = 1; i < argc; i++) {
    const std::string name = argv[i];
    // Only a look ahead: an option that uses the value advances i itself. With "--port 9000
    // --quiet", the port takes i from 1 to 2 and the loop then moves on to 3.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    long n = 0;
    // The field is a deduced pointer because the options differ in type: uint16_t, int and
    // uint32_t. The cast keeps the value only while the bounds passed in fit the field, as 65535
    // does for the port.
    auto number = [&](long low, long high, auto* field) {
      // Missing, malformed and out-of-range values share one message: "--port 70000" gives "--port
      // needs a number from 0 to 65535".
      if (!ParseInt(value, low, high, &n)) {
        *error = name + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
      }
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(n);
      i++;
      return true;
    };
    // Parsing goes on after this, so a later bad argument still returns false with *help already
    // set.
    if (name == "--help") {
      *help = true;
    } else if (name == "--quiet") {
      options->quiet = true;
    } else if (name == "--no-late-join") {
      options->late_join = false;
    } else if (name == "--host" || name == "--log" || name == "--token") {
      // Whatever follows is taken as the value, even if it begins with dashes.
      if (value == nullptr) {
        *error = name + " needs a value";
        return false;
      }
      if (name == "--host") options->host = value;
      if (name == "--log") options->log_path = value;
      // Repeats add up here, while for other options the last one wins. OnRequestInfo ignores
      // letter case when comparing, but the dashes must stand where TokenText puts them.
      if (name == "--token") options->tokens.push_back(value);
      i++;
    } else if (name == "--port") {
      if (!number(0, 65535, &options->port)) return false;
    } else if (name == "--players") {
      // OnRequestInfo uses this default unchecked as a room's size, so the bound must match the 1
      // to 4 it accepts from a client.
      if (!number(1, 4, &options->room_size)) return false;
    } else if (name == "--join-margin") {
      // At least 1 keeps the join frame beyond the furthest report: 1000 with a margin of 180
      // gives 1180.
      if (!number(1, kMaxJoinMargin, &options->join_margin)) return false;
    } else if (name == "--idle-timeout") {
      if (!number(100, 3600000, &options->idle_ms)) return false;
    } else if (name == "--resend") {
      if (!number(1, 60000, &options->resend_ms)) return false;
    } else if (name == "--max-resend") {
      if (!number(1, 600000, &options->max_resend_ms)) return false;
    } else if (name == "--max-in-flight") {
      if (!number(1200, 1 << 30, &options->max_in_flight)) return false;
    } else if (name == "--idle-seat") {
      if (!number(100, 3600000, &options->idle_seat_ms)) return false;
    } else if (name == "--check-window") {
      if (!number(100, 3600000, &options->check_ms)) return false;
    } else if (name == "--rate") {
      if (!number(1, 1000000, &options->rate)) return false;
    } else if (name == "--burst") {
      if (!number(1, 1000000, &options->burst)) return false;
    } else if (name == "--max-queue") {
      if (!number(1, 1000000, &options->max_queue)) return false;
    } else if (name == "--max-clients") {
      if (!number(1, 1000000, &options->max_clients)) return false;
    } else if (name == "--max-per-host") {
      if (!number(1, 1000000, &options->max_per_host)) return false;
    } else if (name == "--max-per-net") {
      if (!number(1, 1000000, &options->max_per_net)) return false;
    } else if (name == "--seats-per-host") {
      // SeatBoundRefusal refuses once the count reaches the limit, so 0 would turn everybody away;
      // 1 admits a first seat and refuses the second.
      if (!number(1, 1000000, &options->max_seats_per_host)) return false;
    } else if (name == "--rooms-per-host") {
      if (!number(1, 1000000, &options->max_rooms_per_host)) return false;
    } else if (name == "--seats-per-net") {
      if (!number(1, 1000000, &options->max_seats_per_net)) return false;
    } else if (name == "--rooms-per-net") {
      if (!number(1, 1000000, &options->max_rooms_per_net)) return false;
    } else if (name == "--join-timeout") {
      if (!number(100, 3600000, &options->join_ms)) return false;
    } else if (name == "--room-timeout") {
      if (!number(1000, 86400000, &options->room_ms)) return false;
    } else if (name == "--loss") {
      if (!number(0, 100, &options->loss_percent)) return false;
    } else if (name == "--delay") {
      if (!number(0, 10000, &options->delay_ms)) return false;
    } else if (name == "--reorder") {
      if (!number(0, 100, &options->reorder_percent)) return false;
    } else if (name == "--seed") {
      // The upper bound is the largest value a 32-bit long holds, so it also works where long is
      // that narrow.
      if (!number(0, 0x7FFFFFFF, &options->seed)) return false;
    } else {
      *error = "unknown option " + name;
      // Stray values end up here too: in "--quiet 1" the flag takes no value, so "1" is read as an
      // option name.
      return false;
    }
  }
  return true;
}

}  // namespace relay
