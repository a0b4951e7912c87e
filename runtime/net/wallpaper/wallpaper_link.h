// The live-wallpaper companion link ("-wallpaper"): a TCP connection from the
// game to its companion process on this machine, "localhost" port 38183. The
// companion sends configuration and subscription data as JSON packets; the
// game pings every ten seconds (which also reconnects a link that is down) and
// sends its configuration when asked. Polled on the main thread at the end of
// every step; not a script socket, so it raises no Networking events.
//
// Only the companion is spoken to: a connection is used once its other end is
// known to be a socket of this machine's loopback owned by the same user as
// the game; any other peer is refused and the link closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/net/wallpaper/wallpaper_packets.h"

class qkSocket;

class NetworkManager {
 public:
  NetworkManager();
  ~NetworkManager();
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;

  // Starts a connect unless a socket exists; a failed start leaves none.
  void Connect();
  // One packet (length and text); the send's result, -1 without a socket or
  // before the companion is known, -2 for a text longer than a packet may be.
  int32_t SendPacket(const char* text, uint32_t length);
  // The end of a step: the ping tick, the companion check, then every packet
  // that has arrived.
  void Process();
  // Closes the link; the next ping tick connects again.
  void Drop();
  bool Connected() const { return m_socket != nullptr; }
  bool Verified() const { return m_verified; }

  uint32_t bufferSize = 65536;
  int64_t lastPingTime = 0;
  std::string host = "localhost";
  int32_t port = 38183;
  int64_t pingInterval = 10000000;

 private:
  // Once connected: whether the other end is the companion.
  void CheckPeer();

  qkSocket* m_socket = nullptr;
  bool m_verified = false;
  WallpaperPacketReader m_reader;
};

// Made by start-up in live-wallpaper mode (nothing happens when it exists).
void LiveWallpaper_Start();
// The link, or null outside live-wallpaper mode.
NetworkManager* LiveWallpaper_GetNetworkManager();
// The end of a step, in live-wallpaper mode.
void LiveWallpaper_Process();
// Deletes the link (tests; a host going away).
void LiveWallpaper_Stop();

// Whether a connected descriptor's other end is the companion: a loopback
// address, and a socket of the same user (read from the kernel's table of TCP
// sockets). False with the reason otherwise.
bool LiveWallpaper_PeerIsCompanion(int descriptor, std::string* why);
// The owner of the socket whose local port is `localPort` and whose remote port
// is `remotePort` in a text in the layout of /proc/net/tcp; -1 when none.
int64_t LiveWallpaper_SocketOwner(const std::string& table, int32_t localPort, int32_t remotePort);
