// The client side of a WebSocket connection (socket kinds 6 and 7): the HTTP
// upgrade, then every message out as one masked frame and frames in
// assembled into whole messages. It runs over a byte stream: the socket
// itself for ws, a TLS stream for wss. What the server sends is outside
// input: nothing it announces makes the client hold more than the socket's
// message-size limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/net/web_socket_frame.h"
#include "runtime/net/web_socket_url.h"

class qkSocket;

// What a WebSocket client offers the socket's receive and connect paths.
class WebSocketClient {
 public:
  virtual ~WebSocketClient() = default;
  // Advances the upgrade: 0 in progress, 1 connected, 2 failed.
  virtual int Update() = 0;
  // Update every 50 ms until it answers non-zero or `milliseconds` pass (0
  // then); a negative time waits for ever.
  virtual int WaitForConnection(int32_t milliseconds) = 0;
  // Queues one masked frame and writes what the stream takes; the rest goes
  // with the next send or receive. False, and nothing queued, while
  // kSendQueueLimit bytes or more still wait.
  virtual bool SendMessage(const uint8_t* bytes, int32_t count, bool text) = 0;
  // True with the next whole message (valid until the next call).
  virtual bool ReceiveMessage(const uint8_t** bytes, int32_t* count, bool* text) = 0;
  virtual bool IsClosed() const = 0;
};

class RawWebSocketClient : public WebSocketClient {
 public:
  // The byte stream under the connection.
  class Stream {
   public:
    virtual ~Stream() = default;
    // 0 in progress, 1 done, 2 failed.
    virtual int Handshake() = 0;
    // Bytes read, or 0 or less (closed, failed).
    virtual int Read(uint8_t* bytes, int32_t size) = 0;
    virtual bool HasPendingData() = 0;
    // Bytes written, or 0 or less.
    virtual int Write(const uint8_t* bytes, int32_t count) = 0;
  };

  // Takes over the stream; `protocol` (may be null) is copied. `limit` bounds
  // what one message, or the answer to the upgrade, may hold.
  RawWebSocketClient(int32_t socketIndex, const WebSocketURL& url, std::unique_ptr<Stream> stream,
                     const char* protocol, int32_t limit);

  int Update() override;
  int WaitForConnection(int32_t milliseconds) override;
  bool SendMessage(const uint8_t* bytes, int32_t count, bool text) override;
  bool ReceiveMessage(const uint8_t** bytes, int32_t* count, bool* text) override;
  bool IsClosed() const override { return m_closed; }
  bool IsConnected() const { return m_connected; }

 private:
  std::string BuildRequest() const;
  int ExamineAnswer();
  bool ParseFrame();
  void Flush();
  bool ReadMore();
  // A control frame answering the server's (pong or close), masked as every client frame.
  void WriteControl(WebSocketOpcode opcode, const uint8_t* payload, int32_t count);

  int32_t m_index;
  WebSocketURL m_url;
  std::unique_ptr<Stream> m_stream;
  std::string m_protocol;
  bool m_hasProtocol;
  int32_t m_limit;
  bool m_streamReady = false;
  bool m_requestSent = false;
  bool m_connected = false;
  bool m_closed = false;
  std::vector<uint8_t> m_receive;
  size_t m_receiveUsed = 0;
  std::vector<uint8_t> m_message;
  bool m_text = false;
  bool m_ready = false;
  std::vector<uint8_t> m_send;
};

// ws: the socket's own bytes.
class RawWebSocketClientPlaintextStream : public RawWebSocketClient::Stream {
 public:
  explicit RawWebSocketClientPlaintextStream(qkSocket& socket) : m_socket(socket) {}
  int Handshake() override { return 1; }
  int Read(uint8_t* bytes, int32_t size) override;
  bool HasPendingData() override;
  int Write(const uint8_t* bytes, int32_t count) override;

 private:
  qkSocket& m_socket;
};
