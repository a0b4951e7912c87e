/*
 * Carries a client socket from connecting to ready: the TCP connect, then a WebSocket upgrade for
 * ws and wss kinds, then the KWS handshake if wanted. ConnectWrap starts this and, when
 * synchronous, loops until it is settled. When asynchronous it returns early, and repeated calls
 * of Socket_Process move the socket through m_connectPending, m_upgradePending and
 * m_handshakePending, posting a connect event with the outcome. Both ways share
 * ProcessKWSHandshake, which reads the server's greeting, sends the proof and checks the answer.
 * The Write and Check functions define the bytes of those messages.
 */
#include "runtime/net/kws_handshake.h"

#include <cstring>

#include "runtime/net/kws_framing.h"
#include "runtime/net/network_events.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/net/tls_stream.h"
#include "runtime/net/web_socket_client.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/net/web_socket_url.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

namespace {

// Least significant byte first, the order Kws_ReadU32 reads back.
void PutU32(uint8_t* out, uint32_t value) {
  for (int b = 0; b < 4; ++b) out[b] = uint8_t(value >> (8 * b));
}

int64_t NowMs() { return Timing_GetMicroseconds() / 1000; }

// The setting is in milliseconds and the clock in microseconds: 5000 allows 5000000. The product
// is formed in 64 bits so that a large setting can't overflow.
bool InTime(int64_t startUs) { return Timing_GetMicroseconds() - startUs <= int64_t(g_network_connect_timeout) * 1000; }

// Reads one handshake message of exactly `size` bytes: 1 not yet, 0 short
// read, 2 read. A peer that closed before sending it all is waited for like
// any other until the step's time-out.
int ReadExactly(qkSocket& s, uint8_t* out, int32_t size) {
  // Nothing is taken until the whole message is there, so a partial one needs no storage between
  // calls. Bytes beyond size stay in the socket for the next step.
  if (s.BytesAvailable() < size) return 1;
  return s.Recv(out, size, 0) == size ? 2 : 0;
}

bool IsWebSocket(const qkSocket& s) { return s.m_wsClient != nullptr; }

// One handshake message over WebSocket: 1 not yet, 0 wrong size, 2 read.
int ReadMessage(qkSocket& s, uint8_t* out, int32_t size) {
  const uint8_t* bytes = nullptr;
  int32_t count = 0;
  bool text = false;
  if (!s.m_wsClient->ReceiveMessage(&bytes, &count, &text)) return 1;
  // A WebSocket message arrives whole, so a wrong size is a failure at once, not a reason to wait.
  // The test also keeps the copy within out.
  if (count != size) return 0;
  std::memcpy(out, bytes, size_t(size));
  return 2;
}

// Answers in the codes of ProcessKWSHandshake: 1 to keep waiting, 0 once the step is too old. The
// message must take an int and two long long values, in that order.
int TimeoutCheck(qkSocket& s, const char* message) {
  const int64_t now = Timing_GetMicroseconds();
  if (now - s.m_handshakeStart > int64_t(g_network_connect_timeout) * 1000) {
    g_Console->Output(message, s.m_index, static_cast<long long>(s.m_handshakeStart), static_cast<long long>(now));
    return 0;
  }
  return 1;
}

// Returns 1 while the greeting is incomplete, 0 if it is wrong, and 2 once it matched and the
// proof has been handed to the socket.
int HandshakeData1(qkSocket& s) {
  uint8_t greeting[kKwsGreetingSize];
  const int read = IsWebSocket(s) ? ReadMessage(s, greeting, kKwsGreetingSize) : ReadExactly(s, greeting, kKwsGreetingSize);
  if (read != 2) return read;
  if (!KwsHandshake_CheckGreeting(greeting, kKwsGreetingSize)) return 0;
  uint8_t proof[kKwsClientProofSize];
  KwsHandshake_WriteClientProof(proof);
  if (IsWebSocket(s)) {
    Socket_SendWebSocket(s, proof, kKwsClientProofSize, false, false);
  } else {
    // Sent bare, not through SendPacket: UnpackKWS expects 16 bytes without a header from a client
    // that is awaiting its answer.
    s.Send(proof, kKwsClientProofSize);
  }
  return 2;
}

int HandshakeData2(qkSocket& s) {
  uint8_t answer[kKwsServerAnswerSize];
  const int read =
      IsWebSocket(s) ? ReadMessage(s, answer, kKwsServerAnswerSize) : ReadExactly(s, answer, kKwsServerAnswerSize);
  if (read != 2) return read;
  if (!KwsHandshake_CheckServerAnswer(answer, kKwsServerAnswerSize)) {
    g_Console->Output("ProcessKWSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", int32_t(Kws_ReadU32(answer)),
                      int32_t(Kws_ReadU32(answer + 4)), int32_t(Kws_ReadU32(answer + 8)));
    return 0;
  }
  g_Console->Output("ProcessKWSHandshakeData2 returning true %d\n", s.m_index);
  return 2;
}

}  // namespace

// Fills 16 bytes: the 64-bit proof with its low word first, the size, and a zero word.
void KwsHandshake_WriteClientProof(uint8_t* out) {
  PutU32(out, uint32_t(kKwsClientProof));
  PutU32(out + 4, uint32_t(kKwsClientProof >> 32));
  PutU32(out + 8, uint32_t(kKwsClientProofSize));
  PutU32(out + 12, 0);
}

void KwsHandshake_WriteServerAnswer(uint8_t* out) {
  PutU32(out, kKwsServerProof1);
  PutU32(out + 4, kKwsServerProof2);
  PutU32(out + 8, uint32_t(kKwsServerAnswerSize));
}

bool KwsHandshake_CheckGreeting(const uint8_t* bytes, int32_t count) {
  // The count is compared first, so memcmp never reads past a short input.
  return count == kKwsGreetingSize && std::memcmp(bytes, kKwsGreeting, size_t(kKwsGreetingSize)) == 0;
}

bool KwsHandshake_CheckClientProof(const uint8_t* bytes, int32_t count) {
  // Twelve bytes hold everything that is compared; the last word of the 16 is not looked at.
  if (count < 12) return false;
  // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  const uint64_t proof = uint64_t(Kws_ReadU32(bytes)) | uint64_t(Kws_ReadU32(bytes + 4)) << 32;
  return proof == kKwsClientProof && Kws_ReadU32(bytes + 8) == uint32_t(kKwsClientProofSize);
}

bool KwsHandshake_CheckServerAnswer(const uint8_t* bytes, int32_t count) {
  return count == kKwsServerAnswerSize && Kws_ReadU32(bytes) == kKwsServerProof1 &&
         Kws_ReadU32(bytes + 4) == kKwsServerProof2 && Kws_ReadU32(bytes + 8) == uint32_t(kKwsServerAnswerSize);
}

// Takes at most one step per call and returns 1 while under way, 2 when done and 0 on failure. The
// caller sets m_handshakeStep to 0 first and closes the socket on 0. The step runs 0, 1, 3.
int ProcessKWSHandshake(qkSocket& s) {
  switch (s.m_handshakeStep) {
    case 0:
      s.m_handshakeStart = Timing_GetMicroseconds();
      if (!s.m_handshakeWanted) {
        g_Console->Output("ProcessKWSHandshake shouldn't happen %d\n", s.m_index);
        return 2;
      }
      g_Console->Output("Starting KWS handshake for socket(%d) at t=%lld\n", s.m_index,
                        static_cast<long long>(NowMs()));
      s.m_handshakeStep = 1;
      return 1;
    case 1: {
      const int r = HandshakeData1(s);
      if (r == 0) {
        g_Console->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", s.m_index);
        return 0;
      }
      if (r == 2) {
        g_Console->Output("Socket(%d): Handshake step 1 completed.\n", s.m_index);
        // The clock restarts, so the wait for the answer gets a full time-out of its own, however
        // long the greeting took.
        s.m_handshakeStart = Timing_GetMicroseconds();
        s.m_handshakeStep = 3;
        return 1;
      }
      return TimeoutCheck(s, "Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n");
    }
    // This state is the one the console lines call step 2.
    case 3: {
      const int r = HandshakeData2(s);
      if (r == 0) {
        g_Console->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", s.m_index);
        return 0;
      }
      if (r == 2) {
        g_Console->Output("Socket(%d): Handshake completed.\n", s.m_index);
        return 2;
      }
      return TimeoutCheck(s, "Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n");
    }
    default:
      return 1;
  }
}

// Needs the URL parsed by ConnectWrap and returns false without one or when no TLS stream can be
// made. On success the client owns the stream, and m_upgradePending tells Socket_Process to drive
// the upgrade.
bool Socket_CreateWebSocketClient(qkSocket& s) {
  if (s.m_wsUrl == nullptr) return false;
  std::unique_ptr<RawWebSocketClient::Stream> stream;
  if (s.m_wsUrl->secure) {
    stream = Network_MakeTlsStream(s, s.m_wsUrl->host.c_str());
    if (stream == nullptr) return false;
  } else {
    stream = std::make_unique<RawWebSocketClientPlaintextStream>(s);
  }
  s.m_wsClient = std::make_unique<RawWebSocketClient>(s.m_index, *s.m_wsUrl, std::move(stream), s.m_wsProtocol, s.m_limit);
  s.m_upgradePending = true;
  return true;
}

// Returns 0 on success and a negative value on failure. With g_network_async_connect set, 0 only
// means the connect has begun; the outcome comes later as an event from Socket_Process.
int ConnectWrap(qkSocket& s, const char* host, int32_t port, bool handshakeWanted) {
  const bool webSocket = s.m_kind == eSocketType_ws || s.m_kind == eSocketType_wss;
  if (webSocket) {
    const char* text = host != nullptr ? host : "";
    try {
      s.m_wsUrl = std::make_unique<WebSocketURL>(WebSocketURL_Parse(text, s.m_kind == eSocketType_wss));
    } catch (const WebSocketURLError&) {
      g_Console->Output("Unable to parse WebSocket URL '%s'\n", text);
      return -1;
    }
    if (s.m_kind == eSocketType_wss && !s.m_wsUrl->secure) {
      g_Console->Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", text);
      s.m_wsUrl->secure = true;
      // Only port 80 moves to 443; a URL naming 8080 keeps it.
      if (s.m_wsUrl->port == 80) s.m_wsUrl->port = 443;
    }
    // Applied after the move to 443, so a port passed by the caller wins over both the URL and
    // that change.
    if (port != 0) s.m_wsUrl->port = uint16_t(port);
    // From here host points into the string held by m_wsUrl, which must not be replaced while host
    // is in use.
    host = s.m_wsUrl->host.c_str();
    port = s.m_wsUrl->port;
  }
  s.m_handshakeWanted = handshakeWanted;
  s.m_handshakeWanted2 = handshakeWanted;
  s.m_connectStart = Timing_GetMicroseconds();
  const int result = s.Connect(host, port);
  if (result != 0) {
    // Callers see failure as negative: -3 stays -3, while a positive 5 becomes -1.
    const int answer = result < 0 ? result : -1;
    g_Console->Output("Socket ConnectWrap failed error:%d\n", answer);
    return answer;
  }
  if (g_network_async_connect) {
    g_Console->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                      handshakeWanted ? 1 : 0, s.m_index);
    return 0;
  }
  if (webSocket) {
    if (!Socket_CreateWebSocketClient(s)) {
      s.Close();
      return -1;
    }
    g_Console->Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", s.m_index, host);
    int upgraded = 0;
    while ((upgraded = s.m_wsClient->WaitForConnection(50)) == 0) {
      // Leaving on a time-out keeps upgraded at 0, so the failure branch below handles it like a
      // refusal.
      if (!InTime(s.m_connectStart)) break;
      Network_ProcessServers();
    }
    // Socket_CreateWebSocketClient set this flag. Left on, Socket_Process would run the upgrade
    // again and post an event for a connect already reported by the return value.
    s.m_upgradePending = false;
    if (upgraded != 1) {
      s.m_wsClient.reset();
      s.Close();
      return -1;
    }
  }
  if (handshakeWanted) {
    s.m_handshakeStep = 0;
    // The loop ends even if the server stays silent, because a step that takes too long returns 0.
    for (;;) {
      const int r = ProcessKWSHandshake(s);
      if (r == 2) break;
      if (r == 0) {
        s.m_wsClient.reset();
        s.m_upgradePending = false;
        s.Close();
        return -1;
      }
      // A server of this process must keep running, or it could never answer.
      Network_ProcessServers();
    }
  }
  g_Console->Output("Socket(%d): Synchronous connection completed\n", s.m_descriptor);
  return 0;
}

// The three stages follow one another without returning on success, so one call can pass through
// several. A stage clears its flag before or after reporting, so the outcome is not posted again
// on the next call.
void Socket_Process(qkSocket& s) {
  if (s.m_connectPending) {
    const int state = s.CheckConnected();
    if (state == 0) {
      // CheckConnected gives 0 while the connect is open and a negative value when it failed.
      if (InTime(s.m_connectStart)) return;
      g_Console->Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", s.m_index,
                        static_cast<long long>(s.m_connectStart), static_cast<long long>(Timing_GetMicroseconds()));
      s.m_connectPending = false;
      s.Close();
      Network_PostNonBlockingConnectEvent(s.m_index, false);
      return;
    }
    s.m_connectPending = false;
    if (state < 0) {
      s.Close();
      Network_PostNonBlockingConnectEvent(s.m_index, false);
      return;
    }
    // A TCP connection alone isn't success here: the event waits for the upgrade or handshake, and
    // is posted at once only if neither is needed.
    if (s.m_wsUrl != nullptr && (s.m_kind == eSocketType_ws || s.m_kind == eSocketType_wss)) {
      if (!Socket_CreateWebSocketClient(s)) Network_PostNonBlockingConnectEvent(s.m_index, false);
    } else if (s.m_handshakeWanted) {
      s.m_handshakeStep = 0;
      s.m_handshakePending = true;
    } else {
      Network_PostNonBlockingConnectEvent(s.m_index, true);
    }
  }
  if (s.m_upgradePending) {
    const int r = s.m_wsClient->Update();
    // Still measured from m_connectStart, so connect and upgrade share one time-out: with 5000 ms,
    // a connect that took 3000 leaves 2000 for the upgrade. The handshake has its own clock.
    if (r == 0 && !InTime(s.m_connectStart)) {
      g_Console->Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", s.m_index,
                        static_cast<long long>(s.m_connectStart), static_cast<long long>(Timing_GetMicroseconds()));
    }
    if (r == 2 || (r == 0 && !InTime(s.m_connectStart))) {
      s.m_wsClient.reset();
      s.m_upgradePending = false;
      Network_PostNonBlockingConnectEvent(s.m_index, false);
      return;
    }
    if (r == 1) {
      s.m_upgradePending = false;
      // The KWS handshake runs inside the WebSocket, so it can start only once the upgrade is
      // through.
      if (s.m_handshakeWanted) {
        s.m_handshakeStep = 0;
        s.m_handshakePending = true;
      } else {
        Network_PostNonBlockingConnectEvent(s.m_index, true);
      }
    }
  }
  if (s.m_handshakePending) {
    // A result of 1 changes nothing here; the flag stays set and the next call continues.
    const int r = ProcessKWSHandshake(s);
    if (r == 2) {
      s.m_handshakePending = false;
      Network_PostNonBlockingConnectEvent(s.m_index, true);
    } else if (r == 0) {
      s.m_wsClient.reset();
      s.Close();
      s.m_handshakePending = false;
      Network_PostNonBlockingConnectEvent(s.m_index, false);
    }
  }
}
