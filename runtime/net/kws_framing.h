// Message framing on sockets that are not raw: every message travels behind a
// 12-byte little-endian header {magic 0xDEADC0DE, 12, payload length}. The
// reader cuts a byte stream (or one datagram) back into messages, carrying an
// incomplete message over to the next read and skipping messages above the
// socket's size limit, so a peer can never make it hold more than the limit.
// Debugger packets {0xBE11C0DE, 44, whole size} share the stream.
#pragma once

#include <cstdint>

class qkSocket;
class qkServer;

constexpr uint32_t kKwsMagic = 0xDEADC0DE;
constexpr int32_t kKwsHeaderSize = 12;
constexpr uint32_t kDebugPacketMagic = 0xBE11C0DE;
constexpr uint32_t kDebugPacketWord = 44;

// Writes the header for a payload of count bytes.
void KwsHeader_Write(uint8_t* out, int32_t count);
uint32_t Kws_ReadU32(const uint8_t* bytes);

// One message from [cursor, end): true with the message in start/length and
// the cursor past it; false when nothing more can be delivered now (what is
// kept waits in the socket's carry buffer). Cursor and end may be moved into
// the carry buffer.
bool UnpackKWS(qkSocket& socket, const uint8_t** cursor, const uint8_t** end, const uint8_t** start,
               int32_t* length);

// Reads and delivers every complete message waiting on a stream socket (to the
// owner server, or as data events); false when nothing could be read.
bool Socket_ProcessStream(qkSocket& socket, qkServer* owner);
// Whether a datagram waits (an empty one included); its size in *waiting.
bool Socket_DatagramWaiting(qkSocket& socket, int32_t* waiting);
// Reads and delivers every waiting datagram (the first message of each).
void Socket_ProcessDatagrams(qkSocket& socket);
