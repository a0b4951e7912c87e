// Connection set-up: the TCP connect (blocking with a time-out, or finished by
// the per-step poll) and the handshake by which client and server prove that
// both speak the engine's message protocol:
//   1. server -> client: "KW:Vestra-Connect" and its NUL (18 bytes)
//   2. client -> server: the client proof (u64), 16 (u32), 4 unread bytes
//   3. server -> client: the two server proofs (u32 each), 12 (u32)
#pragma once

#include <cstdint>

class qkSocket;

constexpr char kKwsGreeting[] = "KW:Vestra-Connect";
constexpr int32_t kKwsGreetingSize = 18;
constexpr int32_t kKwsClientProofSize = 16;
constexpr int32_t kKwsServerAnswerSize = 12;
constexpr uint64_t kKwsClientProof = 0x4F52564C4B575331ull;
constexpr uint32_t kKwsServerProof1 = 0x5356524Bu;
constexpr uint32_t kKwsServerProof2 = 0x4F4B3231u;

// Message 2 and 3 builders and the checks of messages 1, 2 and 3.
void KwsHandshake_WriteClientProof(uint8_t* out);
void KwsHandshake_WriteServerAnswer(uint8_t* out);
bool KwsHandshake_CheckGreeting(const uint8_t* bytes, int32_t count);
bool KwsHandshake_CheckClientProof(const uint8_t* bytes, int32_t count);
bool KwsHandshake_CheckServerAnswer(const uint8_t* bytes, int32_t count);

// Gives a kind 6 or 7 socket its WebSocket client over the address it
// connected to and marks the upgrade pending; false (printed) when it cannot.
bool Socket_CreateWebSocketClient(qkSocket& socket);
// Connects the socket (and runs the handshake when wanted); 0, or negative.
int ConnectWrap(qkSocket& socket, const char* host, int32_t port, bool handshakeWanted);
// One step of the client side: 0 failed, 1 in progress, 2 completed.
int ProcessKWSHandshake(qkSocket& socket);
// The per-step service of a socket: finishes asynchronous connects.
void Socket_Process(qkSocket& socket);
