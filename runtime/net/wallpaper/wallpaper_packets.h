// Packets of the live-wallpaper link: a 32-bit little-endian length and that
// many bytes of JSON text, an object with a string "type" and, for some types,
// a "value". From the companion: "config_update", "config_reset", "connected"
// and "subscription_data"; any other type is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest packet text the link takes; a longer one closes the link.
constexpr uint32_t kWallpaperPacketMax = 16u << 20;

// Collects received bytes and cuts them into packets. Bytes of a packet not yet
// complete are kept for the next read.
class WallpaperPacketReader {
 public:
  // False when the next packet announces more than kWallpaperPacketMax bytes:
  // the stream cannot be trusted past it and the link must close.
  bool Append(const uint8_t* bytes, size_t count);
  // The next whole packet's text (without its length), or false.
  bool Next(std::string* text);
  size_t Held() const { return m_bytes.size() - m_at; }
  // Bytes in store, those of packets already taken included.
  size_t Stored() const { return m_bytes.size(); }
  void Clear();

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_at = 0;
  bool m_refused = false;
};

// One packet of the companion's, parsed and acted on. A packet that is no JSON
// object, or whose value the configuration cannot take, is answered with its
// error text (the link prints it); true otherwise, ignored types included.
bool LiveWallpaper_HandlePacket(const char* text, std::string* error);
// The 4-byte length and the text, as sent.
std::vector<uint8_t> LiveWallpaper_Frame(const char* text, uint32_t length);
