#include "runtime/net/wallpaper/wallpaper_packets.h"

#include <cstring>

#include "runtime/io/json_convert.h"
#include "runtime/net/wallpaper/wallpaper_config.h"
#include "runtime/net/wallpaper/wallpaper_link.h"
#include "runtime/platform/command_line.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

namespace {

uint32_t LengthAt(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Releases the parsed value at the end of the handling.
struct Held {
  RValue v{};
  Held() { v.kind = VALUE_UNDEFINED; }
  ~Held() { RValue_Free(&v); }
};

void SendText(const std::string* text) {
  NetworkManager* manager = LiveWallpaper_GetNetworkManager();
  if (text == nullptr || manager == nullptr) return;
  manager->SendPacket(text->c_str(), uint32_t(text->size()));
}

}  // namespace

bool WallpaperPacketReader::Append(const uint8_t* bytes, size_t count) {
  if (m_refused) return false;
  // Packets already taken go before the new bytes come: a stream whose reads
  // never end on a packet boundary would otherwise keep all it ever sent.
  if (m_at > 0) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_at));
    m_at = 0;
  }
  m_bytes.insert(m_bytes.end(), bytes, bytes + count);
  if (Held() >= 4 && LengthAt(m_bytes.data() + m_at) > kWallpaperPacketMax) m_refused = true;
  return !m_refused;
}

bool WallpaperPacketReader::Next(std::string* text) {
  if (m_refused || Held() < 4) return false;
  const uint32_t length = LengthAt(m_bytes.data() + m_at);
  if (length > kWallpaperPacketMax) {
    m_refused = true;
    return false;
  }
  if (Held() - 4 < length) return false;
  text->assign(reinterpret_cast<const char*>(m_bytes.data() + m_at + 4), length);
  m_at += 4 + size_t(length);
  // The next packet's length is judged as soon as it is there.
  if (Held() >= 4 && LengthAt(m_bytes.data() + m_at) > kWallpaperPacketMax) m_refused = true;
  return true;
}

void WallpaperPacketReader::Clear() {
  m_bytes.clear();
  m_at = 0;
  m_refused = false;
}

std::vector<uint8_t> LiveWallpaper_Frame(const char* text, uint32_t length) {
  std::vector<uint8_t> out(4 + size_t(length));
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(length >> (8 * i));
  if (length > 0) std::memcpy(out.data() + 4, text, length);
  return out;
}

bool LiveWallpaper_HandlePacket(const char* text, std::string* error) {
  Held parsed;
  // A packet with a zero byte inside is cut there, as its text would be.
  if (!Json_Parse(&parsed.v, text)) {
    *error = "JSON parse error of packet.";
    return false;
  }
  if (RValue_Kind(&parsed.v) != VALUE_OBJECT || parsed.v.obj == nullptr) {
    *error = "Unsupported structure of packet.";
    return false;
  }
  const RValue* type = parsed.v.obj->FindMember("type");
  const RValue* value = parsed.v.obj->FindMember("value");
  if (type == nullptr || RValue_Kind(type) != VALUE_STRING || type->str == nullptr || type->str->text == nullptr) {
    return true;
  }
  const std::string kind = type->str->text;
  if (kind == "config_update") return LiveWallpaper_UpdateConfig(value, error);
  if (kind == "config_reset") return LiveWallpaper_ResetConfig(error);
  if (kind == "subscription_data") return LiveWallpaper_UpdateSubscriptionData(value, error);
  if (kind == "connected") {
    if (value != nullptr && !LiveWallpaper_UpdateConfig(value, error)) return false;
    if (g_CommandLine.wallpaper) {
      SendText(g_LiveWallpaperConnectTextA);
      LiveWallpaper_SendConfig();
      SendText(g_LiveWallpaperConnectTextB);
    }
  }
  return true;
}
