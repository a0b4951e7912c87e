/*
 * Turns a map into tagged text and tagged text back into a map. The tag is rebuilt from the
 * platform's machine identifier on each call, so writer and reader agree only while that
 * identifier stays the same. Writing goes from map to JSON to base64 behind the tag; reading
 * checks length and tag before it decodes or parses anything.
 */
#include "runtime/data/ds_map_secure.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/io/json_convert.h"
#include "runtime/platform/base64.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/os_services.h"
#include "runtime/platform/sha1.h"
#include "runtime/script/string_helpers.h"

namespace {

constexpr int kTagLength = 80;

// Packs the digest big-endian: bytes 01 02 03 04 give 0x01020304, so "%08x" prints them in digest
// order.
void DigestWords(const std::string& text, uint32_t words[5]) {
  Sha1Context ctx;
  Sha1_Init(&ctx);
  Sha1_Update(&ctx, text.c_str(), text.size() + 1);  // with its terminating NUL
  Sha1_Final(&ctx);
  for (int i = 0; i < 5; ++i) {
    words[i] = uint32_t(ctx.digest[i * 4]) << 24 | uint32_t(ctx.digest[i * 4 + 1]) << 16 |
               uint32_t(ctx.digest[i * 4 + 2]) << 8 | uint32_t(ctx.digest[i * 4 + 3]);
  }
}

// For the identifier "abc" the sum is 96354, so the code is "354"; the position is (97 * 7 + 99) %
// 4 = 2. The first digest then covers "ab354c" and the second "354". Changing any step makes
// existing secure texts unreadable.
std::string TagText() {
  char* raw = Platform_GetMachineId();
  std::string id = raw != nullptr ? raw : "";
  MemoryManager::Free(raw);
  // A three-digit code and where it goes, both from the identifier's characters.
  uint32_t sum = 0;
  for (unsigned char c : id) sum = sum * 31 + c;
  char code[4];
  std::snprintf(code, sizeof code, "%03u", sum % 1000);
  // The modulus is size + 1 so that the code can also land after the last character; front() and
  // back() must not be called on an empty string.
  const size_t at = id.empty() ? 0 : (size_t((unsigned char)id.front()) * 7 + (unsigned char)id.back()) % (id.size() + 1);
  uint32_t first[5];
  uint32_t second[5];
  DigestWords(id.substr(0, at) + code + id.substr(at), first);
  DigestWords(code, second);
  std::string tag;
  char group[9];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(group, sizeof group, "%08x", first[i]);
    tag += group;
    std::snprintf(group, sizeof group, "%08x", second[i]);
    tag += group;
  }
  return tag;
}

}  // namespace

char* DS_MapSecureTag() { return Memory_StrDup(TagText().c_str()); }

bool DS_MapSecureTagMatches(const char* characters) {
  // The caller must supply 80 readable characters, since memcmp does not stop at a terminator.
  return characters != nullptr && std::memcmp(characters, TagText().c_str(), kTagLength) == 0;
}

char* DS_MapSecureText(int32_t map) {
  std::string json;
  DsMap_ToJsonText(map, &json);
  const char* text = !json.empty() ? json.c_str() : "{ }";
  const size_t length = std::strlen(text) + 1;  // the NUL is encoded too
  // Four characters for each started group of three bytes, plus one: "{ }" with its NUL is 4
  // bytes, so 4 * 2 + 1 = 9.
  const size_t capacity = 4 * ((length + 2) / 3) + 1;
  auto* out = static_cast<char*>(MemoryManager::Alloc(kTagLength + capacity, __FILE__, __LINE__, false));
  if (out != nullptr) {
    std::memcpy(out, TagText().c_str(), kTagLength);
    base64_encode(text, length, out + kTagLength, capacity);
  }
  return out;
}

int32_t DS_MapFromSecureText(const char* characters, int64_t length) {
  // The length test has to come first, because the tag comparison reads 80 characters.
  if (characters == nullptr || length < kTagLength || !DS_MapSecureTagMatches(characters)) return -1;
  // The base64 part as a terminated text.
  const std::string encoded(characters + kTagLength, size_t(length - kTagLength));
  const size_t capacity = 3 * (encoded.size() + 1) / 4 + 4;
  auto* json = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
  if (json == nullptr) return -1;
  base64_decode(encoded.c_str(), capacity, json, true);
  const int32_t map = Json_TextToDsMap(reinterpret_cast<const char*>(json), -1);
  MemoryManager::Free(json);
  return map;
}
