// Fuzz target: what a server answers a WebSocket client is outside input. The
// bytes are cut into reads (a length byte, then that many bytes) and given to
// the client's upgrade and then to its frame reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/net/web_socket_client.h"
#include "runtime/platform/console.h"

namespace {

class FuzzStream : public RawWebSocketClient::Stream {
 public:
  FuzzStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  int Handshake() override { return 1; }
  int Read(uint8_t* bytes, int32_t size) override {
    if (m_at >= m_size) return 0;
    const size_t want = m_data[m_at++];
    size_t take = want < m_size - m_at ? want : m_size - m_at;
    if (take > size_t(size)) take = size_t(size);
    std::memcpy(bytes, m_data + m_at, take);
    m_at += take;
    return int(take);
  }
  bool HasPendingData() override { return m_at < m_size; }
  int Write(const uint8_t*, int32_t count) override { return count; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  g_Console = &quiet;
  if (size < 1) return 0;
  const int32_t limits[4] = {16, 200, 4096, 0x100000};
  WebSocketURL url;
  url.host = "h";
  url.port = 80;
  RawWebSocketClient client(0, url, std::make_unique<FuzzStream>(data + 1, size - 1), nullptr, limits[data[0] & 3]);
  int state = 0;
  for (size_t guard = 0; state == 0 && guard <= size; ++guard) state = client.Update();
  if (state != 1) return 0;
  const uint8_t* bytes = nullptr;
  int32_t count = 0;
  bool text = false;
  for (size_t guard = 0; guard <= size; ++guard) {
    if (client.ReceiveMessage(&bytes, &count, &text)) {
      if (count < 0 || count > limits[data[0] & 3]) std::abort();
      volatile uint8_t sum = 0;
      for (int32_t i = 0; i < count; ++i) sum = uint8_t(sum + bytes[i]);
    } else if (client.IsClosed()) {
      break;
    }
  }
  return 0;
}
