// The game's network extension: the four functions the game's data file declares
// (plain C calls; texts arrive as const char*, numbers as double, results are
// numbers), the optional runner-interface entry point, and two functions that only
// tools and tests call to tune time-outs and read counters.
//
//   quelnet_connect(host, port)           1: attempt started (outcome comes as poll event 1 or 2); 0: not started
//   quelnet_send(address, length, reliable)  copies the message out before it returns; no-op unless open
//   quelnet_poll(address)                 one event into the 256-byte buffer: 0 none, 1 opened,
//                                         2 closed (u32 reason at 0), 3 reliable message, 4 unreliable
//   quelnet_reset()                       closes and forgets everything; safe at any time
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "extensions/quelnet/client/client.h"
#include "extensions/quelnet/client/log.h"

#define QUELNET_EXPORT __attribute__((visibility("default")))

namespace {

// Made on first use so that loading the library runs no constructor of note.
quelnet::Client& TheClient() {
  static quelnet::Client* client = new quelnet::Client;
  return *client;
}

double Truth(bool b) { return b ? 1.0 : 0.0; }

}  // namespace

extern "C" {

QUELNET_EXPORT double quelnet_connect(const char* host, double port) {
  return Truth(TheClient().Connect(host, port));
}

QUELNET_EXPORT double quelnet_send(const char* data, double length, double reliable) {
  TheClient().Send(reinterpret_cast<const uint8_t*>(data), length, reliable);
  return 0.0;
}

QUELNET_EXPORT double quelnet_poll(const char* buffer) {
  // The receive buffer reaches us through a text parameter: the runner passes a
  // pointer value there as it is, and the game hands over writable buffer memory.
  return double(int(TheClient().Poll(reinterpret_cast<uint8_t*>(const_cast<char*>(buffer)))));
}

QUELNET_EXPORT double quelnet_reset() {
  TheClient().Reset();
  return 0.0;
}

// Settings by name (milliseconds for the time-outs, 0 or 1 for "datagrams"); applies
// to the next connect. 1 when the name is known.
QUELNET_EXPORT double quelnet_set_option(const char* name, double value) {
  if (name == nullptr) return 0.0;
  quelnet::Settings& s = TheClient().settings();
  int v = value > 0 && value < 1e9 ? int(value) : 0;
  if (std::strcmp(name, "connect_timeout_ms") == 0) s.connect_timeout_ms = v;
  else if (std::strcmp(name, "silence_timeout_ms") == 0) s.silence_timeout_ms = v;
  else if (std::strcmp(name, "datagrams") == 0) s.use_datagrams = value > 0.5;
  else if (std::strcmp(name, "max_events") == 0) s.max_events = size_t(v);
  else return 0.0;
  return 1.0;
}

// Counters by name; -1 for an unknown name.
QUELNET_EXPORT double quelnet_get_stat(const char* name) {
  if (name == nullptr) return -1.0;
  const quelnet::Client& c = TheClient();
  const quelnet::Stats& s = c.stats();
  struct Named {
    const char* name;
    uint64_t value;
  };
  const Named all[] = {
      {"malformed", s.malformed},
      {"oversize", s.oversize},
      {"dropped_unreliable", s.dropped_unreliable},
      {"received_reliable", s.received_reliable},
      {"received_unreliable", s.received_unreliable},
      {"sent_reliable", s.sent_reliable},
      {"sent_unreliable", s.sent_unreliable},
      {"datagram_sent", s.datagram_sent},
      {"datagrams_ready", c.datagrams_ready() ? 1u : 0u},
  };
  for (const Named& n : all)
    if (std::strcmp(name, n.name) == 0) return double(n.value);
  return -1.0;
}

}  // extern "C"

// The runner hands every extension its interface table once; slot 1 is its console
// printer (printf-style). The table itself lives only for this call.
struct QkRunnerInterface;
QUELNET_EXPORT void QkExtensionInitialise(const QkRunnerInterface* table, size_t size) {
  constexpr size_t kConsolePrintSlot = 1;
  if (table == nullptr || size < (kConsolePrintSlot + 1) * sizeof(void*)) return;
  void* slot;
  std::memcpy(&slot, reinterpret_cast<const char*>(table) + kConsolePrintSlot * sizeof(void*), sizeof slot);
  quelnet::Log_SetPrinter(reinterpret_cast<quelnet::PrintFn>(slot));
}
