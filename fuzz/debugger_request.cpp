// Fuzz target: a debugger's request packets are outside input. Each chunk of
// the input is one request of a read command (the update, the state, the reads
// by reference, page and id, the data-structure write, a batch of any
// commands, or one the link does not know) handed to the answer builder, which
// reads its arguments and writes the answer; the paused flag and the state
// flags come from the bytes too. Watches run the code they carry: this
// program registers no builtin, so that code reaches nothing outside.
// Byte 0: bit 0 holds the game paused, the rest pick the command; then each
// request is a length byte and that many bytes (after the 16-byte header).
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/debug/debugger_answers.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/platform/console.h"
#include "runtime/value/function_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  g_Console = &quiet;
  if (size < 1) return 0;
  Debug_SetPaused((data[0] & 1) != 0);
  if (Function_Count() != 0) __builtin_trap();  // see above
  const uint32_t commands[] = {1, 11, 15, 19, 7, 22, 8, 10, 12, 13, 16, 17, 18};
  const uint32_t command = commands[(data[0] >> 1) % (sizeof commands / sizeof commands[0])];
  size_t at = 1;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    std::vector<uint8_t> request(16 + take, 0);
    const uint32_t header[4] = {0xBE11C0DEu, 44, uint32_t(request.size()), command};
    memcpy(request.data(), header, sizeof header);
    if (take > 0) memcpy(request.data() + 16, data + at, take);
    at += take;
    Debug_HandleCommandPacket(command, nullptr, request.data(), int32_t(request.size()));
  }
  Debug_SetPaused(false);
  return 0;
}
