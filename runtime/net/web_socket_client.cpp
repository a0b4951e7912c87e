/*
 * Runs the client side of a WebSocket over a stream that may be plain or encrypted. Update must be
 * called until it answers 1: it finishes the stream's handshake, sends the HTTP upgrade request
 * and examines the answer. Received bytes gather at the front of m_receive, where first the answer
 * and then frames are cut off, and payloads are joined in m_message until a message is complete.
 * Outgoing frames pass through m_send, which holds what the stream has not yet accepted. Once
 * m_closed is set, no further message is returned.
 */
#include "runtime/net/web_socket_client.h"

#include <cctype>
#include <cstring>

#include "runtime/io/base64.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

namespace {

constexpr int32_t kReadChunk = 64 * 1024;

// The first byte is the highest: 0x01 0x00 with a width of 2 gives 256.
uint64_t ReadBigEndian(const uint8_t* bytes, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | bytes[i];
  return value;
}

// The Content-Length of an answer's header block, or -1 when it has none.
int64_t ContentLength(const std::string& headers) {
  // Each search stops at a line end and compares the start of the line after it, so the status
  // line itself is never taken for a header. Letters are lowered first, which makes the name match
  // in any case.
  size_t at = 0;
  while ((at = headers.find("\r\n", at)) != std::string::npos) {
    at += 2;
    static const char kName[] = "content-length";
    size_t i = 0;
    while (i < sizeof kName - 1 && at + i < headers.size() &&
           std::tolower(static_cast<unsigned char>(headers[at + i])) == kName[i])
      ++i;
    if (i != sizeof kName - 1) continue;
    size_t p = at + i;
    while (p < headers.size() && headers[p] == ' ') ++p;
    if (p >= headers.size() || headers[p] != ':') continue;
    ++p;
    while (p < headers.size() && headers[p] == ' ') ++p;
    int64_t value = 0;
    size_t digits = 0;
    // The bound is tested before each multiplication, so the value stays under about 1.1e13 and
    // cannot overflow. A longer number stops in the middle of its digits and then fails the
    // line-end test below.
    while (p < headers.size() && std::isdigit(static_cast<unsigned char>(headers[p])) && value < (int64_t(1) << 40)) {
      value = value * 10 + (headers[p] - '0');
      ++p;
      ++digits;
    }
    // The number must reach exactly to the line end: "12" is taken, "12abc" is not, and the search
    // goes on with the next line.
    if (digits > 0 && headers.compare(p, 2, "\r\n") == 0) return value;
  }
  return -1;
}

}  // namespace

int RawWebSocketClientPlaintextStream::Read(uint8_t* bytes, int32_t size) { return m_socket.Recv(bytes, size, 0); }
bool RawWebSocketClientPlaintextStream::HasPendingData() { return m_socket.BytesAvailable() > 0; }
int RawWebSocketClientPlaintextStream::Write(const uint8_t* bytes, int32_t count) { return m_socket.Send(bytes, count); }

RawWebSocketClient::RawWebSocketClient(int32_t socketIndex, const WebSocketURL& url, std::unique_ptr<Stream> stream,
                                       const char* protocol, int32_t limit)
    : m_index(socketIndex),
      m_url(url),
      m_stream(std::move(stream)),
      m_protocol(protocol != nullptr ? protocol : ""),
      m_hasProtocol(protocol != nullptr),
      m_limit(limit) {}

std::string RawWebSocketClient::BuildRequest() const {
  uint8_t keyBytes[16];
  const uint64_t a = uint64_t(Timing_GetMicroseconds());
  const uint64_t b = uint64_t(Timing_GetMicroseconds());
  for (int i = 0; i < 8; ++i) {
    keyBytes[i] = uint8_t(a >> (8 * i));
    keyBytes[8 + i] = uint8_t(b >> (8 * i));
  }
  // 16 bytes become 24 base64 characters, which fit with room to spare.
  char key[32];
  base64_encode(keyBytes, sizeof keyBytes, key, sizeof key);
  std::string request = "GET " + m_url.path + " HTTP/1.1\r\n";
  request += "Host: " + m_url.host;
  // Every port but 80 is written out, 443 included.
  if (m_url.port != 80) {
    // Two appends: GCC 12 warns wrongly (-Wrestrict) on a concatenated temporary.
    request += ':';
    request += std::to_string(m_url.port);
  }
  request += "\r\nUser-Agent: Corvantis\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  request += std::string("Sec-WebSocket-Key: ") + key + "\r\nSec-WebSocket-Version: 13\r\n";
  // Goes by the flag and not by the text, so an empty protocol name still sends the header while a
  // null one leaves it out.
  if (m_hasProtocol) request += "Sec-WebSocket-Protocol: " + m_protocol + "\r\n";
  return request + "\r\n";
}

// The vector's size is only the room available; m_receiveUsed says how many bytes are real.
// Growing may move the storage, so pointers into m_receive do not outlive this call.
bool RawWebSocketClient::ReadMore() {
  if (m_receive.size() < m_receiveUsed + kReadChunk) m_receive.resize(m_receiveUsed + kReadChunk);
  const int got = m_stream->Read(m_receive.data() + m_receiveUsed, kReadChunk);
  if (got <= 0) return false;
  m_receiveUsed += size_t(got);
  return true;
}

// Answers 0 while waiting, 1 when connected and 2 on failure; a handshake result other than 1 is
// passed on as it is. The flags remember finished steps, so each call resumes where the last one
// stopped.
int RawWebSocketClient::Update() {
  if (m_connected) return 1;
  if (!m_streamReady) {
    const int r = m_stream->Handshake();
    if (r != 1) return r;
    m_streamReady = true;
  }
  if (!m_requestSent) {
    const std::string request = BuildRequest();
    // The request has to go out in a single write: a partial one counts as a failure, as nothing
    // keeps the rest for later.
    if (m_stream->Write(reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size())) !=
        int(request.size()))
      return 2;
    m_requestSent = true;
  }
  if (!m_stream->HasPendingData()) return 0;
  // A failed read leaves the answer as it was: the connect time-out ends the wait.
  ReadMore();
  return ExamineAnswer();
}

int RawWebSocketClient::ExamineAnswer() {
  const std::string seen(reinterpret_cast<const char*>(m_receive.data()), m_receiveUsed);
  const size_t blank = seen.find("\r\n\r\n");
  if (blank == std::string::npos) {
    // Bounds what is kept for a server that never ends its header block.
    if (int64_t(m_receiveUsed) > m_limit) {
      g_Console->Output("Socket(%d): WebSocket upgrade answer exceeds the message size limit.\n", m_index);
      return 2;
    }
    return 0;
  }
  const size_t headerEnd = blank + 4;
  if (seen.compare(0, 12, "HTTP/1.1 101") == 0) {
    m_connected = true;
    // Bytes behind the header block already belong to the first frames. If 136 bytes came and the
    // header took 129, the 7 left move to the front, where ParseFrame starts reading.
    std::memmove(m_receive.data(), m_receive.data() + headerEnd, m_receiveUsed - headerEnd);
    m_receiveUsed -= headerEnd;
    return 1;
  }
  const int64_t length = ContentLength(seen.substr(0, headerEnd));
  if (length > m_limit) {
    g_Console->Output("Socket(%d): WebSocket upgrade answer exceeds the message size limit.\n", m_index);
    return 2;
  }
  // A refusal with a known length is awaited in full so that its body can be printed whole.
  // Without a length, whatever has arrived so far is printed.
  if (length >= 0 && int64_t(m_receiveUsed - headerEnd) < length) return 0;
  const size_t lineEnd = seen.find("\r\n");
  g_Console->Output("Socket(%d): %s\n", m_index, seen.substr(0, lineEnd).c_str());
  const std::string body = length >= 0 ? seen.substr(headerEnd, size_t(length)) : seen.substr(headerEnd);
  size_t at = 0;
  while (at < body.size()) {
    size_t stop = body.find('\n', at);
    // Without this the step past the line end would wrap npos to 0 and print the body forever.
    if (stop == std::string::npos) stop = body.size();
    g_Console->Output("Socket(%d): %s\n", m_index, body.substr(at, stop - at).c_str());
    at = stop + 1;
  }
  return 2;
}

// Tries at least once and sleeps before looking at the clock, so even a limit of 0 takes one
// sleep. A negative limit waits until Update succeeds or fails. A time-out answers 0.
int RawWebSocketClient::WaitForConnection(int32_t milliseconds) {
  const int64_t start = Timing_GetMicroseconds();
  for (;;) {
    const int r = Update();
    if (r != 0) return r;
    Timing_Sleep(50000, false);
    if (milliseconds >= 0 && Timing_GetMicroseconds() > start + int64_t(milliseconds) * 1000) return 0;
  }
}

void RawWebSocketClient::Flush() {
  if (m_send.empty()) return;
  const int wrote = m_stream->Write(m_send.data(), int32_t(m_send.size()));
  // What was not accepted stays at the front, so a frame cut in two continues where it stopped
  // before any later frame is sent.
  if (wrote > 0) m_send.erase(m_send.begin(), m_send.begin() + wrote);
}

bool RawWebSocketClient::SendMessage(const uint8_t* bytes, int32_t count, bool text) {
  // A server that reads nothing makes the frames wait: past the socket's
  // bound on what may wait, a send fails instead of keeping more.
  Flush();
  // Tested before the new frame is added, so the queue can pass the limit by that one frame.
  if (m_send.size() >= size_t(kSendQueueLimit)) return false;
  int32_t size = 0;
  // The call with a null buffer only yields the frame's size; the second one writes it into the
  // room made in the queue.
  WebSocket_EncodeFrame(nullptr, &size, bytes, count, true, text);
  if (size <= 0) return false;
  const size_t at = m_send.size();
  m_send.resize(at + size_t(size));
  WebSocket_EncodeFrame(m_send.data() + at, &size, bytes, count, true, text);
  Flush();
  // True means the frame was queued; part of it may still wait for a later Flush.
  return true;
}

void RawWebSocketClient::WriteControl(WebSocketOpcode opcode, const uint8_t* payload, int32_t count) {
  uint8_t frame[kWsControlFrameMax];
  const int32_t size = WebSocket_EncodeControl(frame, opcode, payload, count, true);
  // Shares the queue with data frames, so a pong cannot land inside a frame that is only partly
  // written.
  m_send.insert(m_send.end(), frame, frame + size);
  Flush();
}

// Takes whole frames off the front of m_receive until one completes a message. False means that
// more bytes are needed or, with m_closed set, that the connection is over.
bool RawWebSocketClient::ParseFrame() {
  for (;;) {
    uint8_t* at = m_receive.data();
    const uint64_t available = m_receiveUsed;
    if (available < 2) return false;
    const uint8_t first = at[0];
    const bool masked = (at[1] & 0x80) != 0;
    const int sizeField = at[1] & 0x7F;
    // Up to 125 the field is the length itself; 126 and 127 announce 2 or 8 further bytes. A field
    // of 126 followed by 0x01 0x00 means 256 bytes.
    const int lengthBytes = sizeField == 126 ? 2 : sizeField == 127 ? 8 : 0;
    if (available < uint64_t(2 + lengthBytes)) return false;
    const uint64_t length = lengthBytes == 0 ? uint64_t(sizeField) : ReadBigEndian(at + 2, lengthBytes);
    const int opcode = first & 0x0F;
    const uint64_t assembled = opcode == kWsContinuation ? m_message.size() : 0;
    // The length is tested alone first, so a huge 64-bit value cannot wrap the sum. With a limit
    // of 1000 and 600 bytes collected, a continuation of 500 makes 1100 and is refused.
    if (length > uint64_t(m_limit) || assembled + length > uint64_t(m_limit)) {
      // Waiting for it would let the server make the client hold any amount.
      g_Console->Output("Socket(%d): WebSocket message of %llu bytes exceeds the message size limit, closing.\n",
                        m_index, static_cast<unsigned long long>(assembled + length));
      m_closed = true;
      return false;
    }
    const uint64_t header = uint64_t(2 + lengthBytes + (masked ? 4 : 0));
    // Nothing has been changed yet, so an incomplete frame is simply parsed again from its start
    // when more bytes are there.
    if (available < header + length) return false;
    uint8_t* payload = at + header;
    if (masked) {
      const uint8_t* key = payload - 4;
      // Done in place, and only on a complete frame that is removed below; a second pass would
      // mask the bytes again.
      for (uint64_t i = 0; i < length; ++i) payload[i] ^= key[i & 3];
    }
    const bool fin = (first & 0x80) != 0;
    // Continuations leave the kind alone, so the first frame decides it for the whole message.
    if (opcode == kWsBinary) m_text = false;
    if (opcode == kWsText) m_text = true;
    switch (opcode) {
      case kWsText:
      case kWsBinary:
        // A new text or binary frame replaces any unfinished message. Without the final bit
        // m_ready stays false and the loop looks for the continuation.
        m_message.assign(payload, payload + length);
        m_ready = fin;
        break;
      case kWsContinuation:
        m_message.insert(m_message.end(), payload, payload + length);
        m_ready = fin;
        break;
      case kWsClose:
        // The status is the payload's first two bytes: 0x03 0xE8 is 1000.
        if (length >= 2) {
          g_Console->Output("WebSocket connection closed, error code %d.\n", int32_t(ReadBigEndian(payload, 2)));
        } else {
          g_Console->Output("WebSocket connection closed, no error.\n");
        }
        // Answered with the same status, so the server sees a clean close.
        WriteControl(kWsClose, payload, length >= 2 ? 2 : 0);
        m_closed = true;
        // The close frame is still in m_receive, but m_closed keeps ReceiveMessage from parsing it
        // a second time.
        return false;
      case kWsPing:
        WriteControl(kWsPong, payload, int32_t(length));
        break;
      case kWsPong:
        break;
      default:
        g_Console->Output("Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", opcode, first,
                          int32_t(length));
        break;
    }
    const size_t whole = size_t(header + length);
    // Comes after the switch, since the payload pointer leads into these bytes.
    std::memmove(m_receive.data(), m_receive.data() + whole, m_receiveUsed - whole);
    m_receiveUsed -= whole;
    // A ping or pong between two fragments leaves m_ready false, so the loop moves on and the
    // collected part is kept.
    if (m_ready) return true;
  }
}

// The bytes handed out belong to m_message and hold only until the next call.
bool RawWebSocketClient::ReceiveMessage(const uint8_t** bytes, int32_t* count, bool* text) {
  if (!m_connected) {
    g_Console->Output("WARNING: RawWebSocketClient::ReceiveMessage() called before handshake completed\n");
    return false;
  }
  // The last message is released here and not on return, because the caller was still reading it.
  // Fragments of an unfinished message are not ready and so survive the call.
  if (m_ready) {
    m_message.clear();
    m_ready = false;
  }
  // Also moves frames that waited for the server to read, so polling for messages is enough to
  // empty the queue.
  Flush();
  while (!m_closed) {
    if (ParseFrame()) {
      *bytes = m_message.data();
      *count = int32_t(m_message.size());
      *text = m_text;
      return true;
    }
    if (m_closed || !m_stream->HasPendingData()) return false;
    // Data was reported but the read brought none, which is taken as the end of the connection.
    if (!ReadMore()) {
      m_closed = true;
      return false;
    }
  }
  return false;
}
