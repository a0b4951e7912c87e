// WebSocket frames (RFC 6455) on the server's side of a kind-6 connection:
// the reader that cuts a client's bytes into whole messages (unmasking,
// reassembling fragments, answering pings, carrying an incomplete frame over
// to the next read, skipping what exceeds the socket's size limit) and the
// one-frame writer shared with the client side. What a peer sends is outside
// input: nothing it announces makes the reader hold more than the limit.
#pragma once

#include <cstdint>

class qkSocket;
class qkServer;

enum WebSocketOpcode : uint8_t {
  kWsContinuation = 0,
  kWsText = 1,
  kWsBinary = 2,
  kWsClose = 8,
  kWsPing = 9,
  kWsPong = 10,
};

// What a control frame (ping, pong, close) may carry, and its largest frame.
constexpr int32_t kWsControlPayloadMax = 125;
constexpr int32_t kWsControlFrameMax = 2 + 4 + kWsControlPayloadMax;

// The size of one final frame of count payload bytes.
int64_t WebSocket_FrameSize(int64_t count, bool masked);

// One final frame (FIN set, text or binary) into out. When *size is smaller
// than the frame, stores the size needed and answers false without writing.
// A masked frame takes its key from the microsecond clock.
bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const uint8_t* payload, int32_t count, bool masked,
                           bool text);

// One control frame into out (room for kWsControlFrameMax bytes): FIN set,
// the payload copied (left out when longer than a control frame may carry),
// masked when a client sends it. Answers the frame's size.
int32_t WebSocket_EncodeControl(uint8_t* out, WebSocketOpcode opcode, const uint8_t* payload, int32_t count,
                                bool masked);

// One whole message from [*cursor, *end): true with it in message/length/text
// and the cursor past its last frame. False when nothing more is delivered
// from these bytes (incomplete frame kept for the next read, a close frame, an
// unknown opcode). Payloads are unmasked in place; cursor and end may be moved
// into the socket's WebSocket carry buffer. A client still waiting for the
// upgrade gets all its bytes as one message.
bool Socket_DecodeWebSocketFrame(qkSocket& socket, uint8_t** cursor, uint8_t** end, const uint8_t** message,
                                 int32_t* length, bool* text);

// Reads a server client's waiting bytes and hands every message they complete
// to the server (engine messages unpacked from them unless raw); false when
// nothing could be read.
bool Socket_ProcessWebSocketStream(qkSocket& socket, qkServer* owner);

// Hands every whole message a WebSocket client socket has received to the
// script (engine messages unpacked from them unless raw); false when none.
bool Socket_ProcessWebSocketClient(qkSocket& socket);

// qkSocket::SendWebSocket: from a server's client one unmasked frame holding
// the bytes (behind a message header when framed), from a client socket one
// masked frame; count, or -1.
int Socket_SendWebSocket(qkSocket& socket, const void* bytes, int32_t count, bool framed, bool text);
