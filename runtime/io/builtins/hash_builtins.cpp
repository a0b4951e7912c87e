/*
 * Turns script text or whole files into base64 text or lowercase hex digests, and base64 text back
 * into plain text. A digest builtin picks the algorithm as a template argument and the input form
 * by its helper: the text bytes as they are, the text as 16-bit units, or a file's bytes. The
 * helper feeds a digest object through construction, Update and Finish, in that order, and stores
 * the hex text in the result. No state is kept between calls.
 */
#include "runtime/io/builtins/hash_builtins.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/io/base64.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/md5.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/sha1.h"
#include "runtime/platform/utf8.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"

namespace {

// The old value of the result is released first, so the text must not live inside it.
void SetResultText(RValue& result, const char* text) {
  RValue_Free(&result);
  RValue_SetString(&result, text);
}

// High half of each byte first, so 0xA7 becomes "a7" and count bytes give count * 2 characters.
std::string Hex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Both digests behind one shape, so the string and file builtins are written once.
struct Md5Digest {
  Md5Context ctx;
  // Construction starts the hash, so Update can follow at once and may be repeated; Finish ends
  // it, and the object then serves no second digest.
  Md5Digest() { Md5_Init(&ctx); }
  void Update(const void* bytes, size_t length) { Md5_Update(&ctx, bytes, length); }
  std::string Finish() {
    Md5_Final(&ctx);
    return Hex(ctx.digest, sizeof ctx.digest);
  }
};

// Same calls as Md5Digest, but Finish can fail: it gives "" when Sha1_Final reports false.
struct Sha1Digest {
  Sha1Context ctx;
  Sha1Digest() { Sha1_Init(&ctx); }
  void Update(const void* bytes, size_t length) { Sha1_Update(&ctx, bytes, length); }
  std::string Finish() {
    // The five result words, first word first: the digest's byte order.
    return Sha1_Final(&ctx) ? Hex(ctx.digest, sizeof ctx.digest) : std::string();
  }
};

template <class Digest>
std::string DigestOf(const void* bytes, size_t length) {
  Digest d;
  d.Update(bytes, length);
  return d.Finish();
}

// The digest of a file: the save-area copy in pieces, else the bundle copy whole;
// "" when the file is in neither or cannot be read.
template <class Digest>
std::string DigestOfFile(const char* name) {
  if (LoadSave_SaveFileExists(name)) {
    char path[kLoadSavePathSize];
    // Once a save copy exists, the bundle is not tried: a path or open failure here gives "".
    if (LoadSave_GetSavePath(path, name) != 0) return std::string();
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return std::string();
    Digest d;
    // A 5000-byte file arrives as pieces of 2048, 2048 and 904 bytes, so memory use does not grow
    // with the file.
    uint8_t piece[2048];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) d.Update(piece, n);
    std::fclose(file);
    return d.Finish();
  }
  size_t size = 0;
  char* data = LoadSave_ReadBundleFile(name, &size);
  if (data == nullptr) return std::string();
  std::string digest = DigestOf<Digest>(data, size);
  // The digest is a separate string by now, so the file data can go.
  MemoryManager::Free(data);
  return digest;
}

template <class Digest>
void HashUtf8(RValue& result, RValue* args) {
  const char* text = QkGetString(args, 0);
  SetResultText(result, DigestOf<Digest>(text, std::strlen(text)).c_str());
}

template <class Digest>
void HashUnicode(RValue& result, RValue* args) {
  // The units hold zero bytes ("A" becomes 41 00), so the length comes from the string's size and
  // not from strlen.
  const std::string units = Hash_SixteenBitForm(QkGetString(args, 0));
  SetResultText(result, DigestOf<Digest>(units.data(), units.size()).c_str());
}

template <class Digest>
void HashFile(RValue& result, RValue* args) {
  SetResultText(result, DigestOfFile<Digest>(QkGetString(args, 0)).c_str());
}

}  // namespace

// Code point 0x1F600 becomes the units 0xF600 and 0x0001, so the bytes 00 F6 01 00. These are
// plain halves, not UTF-16 surrogates, and the digests depend on that.
std::string Hash_SixteenBitForm(const char* text) {
  std::string units;
  const char* cursor = text;
  auto put = [&](uint32_t unit) {
    units += char(unit & 0xFF);
    units += char(unit >> 8 & 0xFF);
  };
  for (;;) {
    const int c = Utf8_DecodeChar(&cursor);
    if (c == 0) break;
    const uint32_t code = uint32_t(c);
    if (code < 0x10000) {
      put(code);
    } else {
      put(code & 0xFFFF);
      put(code >> 16);
    }
  }
  return units;
}

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = QkGetString(args, 0);
  const size_t length = std::strlen(text);
  // The buffer is read back as a C text, so its size has to cover the final zero as well.
  std::vector<char> out(Base64_EncodedSize(length));
  base64_encode(text, length, out.data(), out.size());
  SetResultText(result, out.data());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = QkGetString(args, 0);
  // Four base64 characters carry at most three bytes: 8 characters need 6 and get 10. The vector
  // starts zeroed, so the spare bytes end the text.
  std::vector<uint8_t> out(std::strlen(text) * 3 / 4 + 4);
  base64_decode(text, out.size(), out.data(), true);
  // Taken as a text: it ends at the first zero byte.
  SetResultText(result, reinterpret_cast<const char*>(out.data()));
}

void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) { HashUnicode<Md5Digest>(result, args); }
void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int, RValue* args) { HashUtf8<Md5Digest>(result, args); }
void F_Md5File(RValue& result, CInstance*, CInstance*, int, RValue* args) { HashFile<Md5Digest>(result, args); }
void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) { HashUnicode<Sha1Digest>(result, args); }
void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int, RValue* args) { HashUtf8<Sha1Digest>(result, args); }
void F_Sha1File(RValue& result, CInstance*, CInstance*, int, RValue* args) { HashFile<Sha1Digest>(result, args); }
