/*
 * Checks the CRC-32, MD5, SHA-1 and MurmurHash3 routines against fixed expected values. The MD5
 * and SHA-1 helpers run a full init, update and final cycle over a string cut into pieces of a
 * chosen size, then return the digest as lowercase hex, so one expected value can judge many ways
 * of feeding the same bytes. The CRC and Murmur functions take their whole input in one call. Two
 * SHA-1 tests handle the context directly, because they check its return codes and its corrupted
 * flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/crc32.h"
#include "runtime/platform/md5.h"
#include "runtime/platform/murmur_hash.h"
#include "runtime/platform/sha1.h"

namespace {

// Writes the high four bits first, so 0xA9 becomes "a9" and n bytes give 2n characters.
std::string Hex(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Bytes (i * 7 + 3) & 0xFF: lengths around the 56 and 64 byte padding boundaries.
std::string PatternBytes(size_t n) {
  std::string s(n, '\0');
  // Neighbouring bytes differ by 7, which shares no factor with 256, so values repeat only after
  // 256 bytes. Within a 64-byte block no two bytes are equal, and a misplaced byte changes the
  // digest. At i = 36 the value is 255, at i = 37 it wraps to 6.
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) & 0xFF);
  return s;
}

std::string Md5Hex(const std::string& s, size_t chunk = 0) {
  Md5Context ctx;
  Md5_Init(&ctx);
  // A chunk of 0 means the whole string in one piece. The fallback of 1 keeps the step nonzero for
  // an empty string, where the loop makes no update call at all.
  if (chunk == 0) chunk = s.size() ? s.size() : 1;
  for (size_t at = 0; at < s.size(); at += chunk) {
    // The last piece may be shorter: 65 bytes in chunks of 7 give nine full pieces and one of 2.
    Md5_Update(&ctx, s.data() + at, std::min(chunk, s.size() - at));
  }
  Md5_Final(&ctx);
  return Hex(ctx.digest, 16);
}

std::string Sha1Hex(const std::string& s, size_t chunk = 0) {
  Sha1Context ctx;
  Sha1_Init(&ctx);
  if (chunk == 0) chunk = s.size() ? s.size() : 1;
  for (size_t at = 0; at < s.size(); at += chunk) {
    Sha1_Update(&ctx, s.data() + at, std::min(chunk, s.size() - at));
  }
  // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a function that
  // returns a value.
  EXPECT_EQ(Sha1_Final(&ctx), 1);
  return Hex(ctx.digest, 20);
}

// --- CRC-32 ---

TEST(Crc32, ResultIsNotInverted) {
  CRC32_InitTable();
  EXPECT_TRUE(CRC32_TableBuilt());
  // Standard check value of "123456789" is 0xCBF43926; the engine keeps the register.
  const char* check = "123456789";
  EXPECT_EQ(CRC32_Buffer(check, 9), 0x340BC6D9u);
  // Flipping all bits turns the kept register into the standard value: 0x34 becomes 0xCB, 0x0B
  // becomes 0xF4, and so on.
  EXPECT_EQ(CRC32_Buffer(check, 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(CRC32_Buffer("abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(CRC32_HashString("123456789"), 0x340BC6D9u);
  EXPECT_EQ(CRC32_HashString("abc"), 0xCADBBE3Du);
}

TEST(Crc32, EmptyAndNullInputs) {
  // With no bytes to process the register keeps its starting value of all ones. A zero length, a
  // negative length and a null pointer all end there.
  EXPECT_EQ(CRC32_Buffer("abc", 0), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Buffer("abc", -5), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Buffer(nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_HashString(""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_HashString(nullptr), 0xFFFFFFFFu);
}

TEST(Crc32, HashStringStopsAtNulAndCoversHighBytes) {
  const char withNul[] = "ab\0cd";
  EXPECT_EQ(CRC32_HashString(withNul), CRC32_Buffer("ab", 2));
  // Bytes above 0x7F must not be sign-extended into the table index.
  const char high[] = "\xff\x80\xc3\xa9";
  EXPECT_EQ(CRC32_HashString(high), CRC32_Buffer(high, 4));
  // The comparison above would still hold if both functions mishandled high bytes in the same way,
  // so a fixed number pins the result.
  EXPECT_EQ(CRC32_Buffer(high, 4), 0xAE56A253u);
}

// --- MD5 ---

TEST(Md5, Rfc1321Suite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Md5Hex(c.text), c.digest) << '"' << c.text << '"';
    // Pieces of 3 do not line up with 64-byte blocks: in the 80-character case the 22nd piece
    // covers bytes 63 to 65 and straddles the boundary.
    EXPECT_EQ(Md5Hex(c.text, 3), c.digest) << "in 3-byte pieces: \"" << c.text << '"';
  }
}

// Padding adds one marker byte and an 8-byte length. 55 + 9 = 64 still fits one block, while 56
// spills into a second; likewise 119 + 9 = 128 fits two and 120 needs a third.
TEST(Md5, PaddingBoundariesAndPieces) {
  const struct {
    size_t length;
    const char* digest;
  } cases[] = {
      {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
      {63, "a62f6d59e837867693f042f5b8f5a236"},  {64, "7160b8fb5e9e4023d549c3971fbaeead"},
      {65, "70bd662e7aefbda85a0f7244167b7897"},  {119, "e84905d4214f4d1ca56c2cdcc152b143"},
      {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
  };
  for (const auto& c : cases) {
    const std::string data = PatternBytes(c.length);
    // 63 leaves the buffer one byte short of a block, 64 passes whole blocks, and 0 sends
    // everything at once. The digest must not depend on the split.
    for (size_t chunk : {size_t(0), size_t(1), size_t(7), size_t(63), size_t(64)}) {
      EXPECT_EQ(Md5Hex(data, chunk), c.digest) << "length " << c.length << " chunk " << chunk;
    }
  }
}

TEST(Md5, MillionA) {
  EXPECT_EQ(Md5Hex(std::string(1000000, 'a'), 1000), "7707d6ae4e027c70eea2a935c2296f21");
}

// --- SHA-1 ---

TEST(Sha1, Fips180Vectors) {
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // These 56 characters are the shortest length whose padding needs a second block.
  EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // 1001 pieces of 999 bytes leave a final piece of a single byte.
  EXPECT_EQ(Sha1Hex(std::string(1000000, 'a'), 999), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, PaddingBoundariesAndPieces) {
  const struct {
    size_t length;
    const char* digest;
  } cases[] = {
      {55, "ddf57317ef34bfee3b6df83d359098930eb278bc"},  {56, "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
      {63, "c55856749bef509bdfe6bfebfc7bf4e793e82132"},  {64, "bede92be29c3874e1b54ddc77988d606fc857a8e"},
      {65, "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},  {119, "504e27376a6e0f0dba8295b85cb25dc4dfa17d23"},
      {120, "82134b02fb3f702491be9bed581eeab59334acb2"},
  };
  for (const auto& c : cases) {
    const std::string data = PatternBytes(c.length);
    for (size_t chunk : {size_t(0), size_t(1), size_t(7), size_t(64)}) {
      EXPECT_EQ(Sha1Hex(data, chunk), c.digest) << "length " << c.length << " chunk " << chunk;
    }
  }
}

TEST(Sha1, FinalIsIdempotentAndLaterInputCorrupts) {
  Sha1Context ctx;
  Sha1_Init(&ctx);
  Sha1_Update(&ctx, "abc", 3);
  // Fatal on failure, because the later comparisons all rely on this first digest.
  ASSERT_EQ(Sha1_Final(&ctx), 1);
  const std::string first = Hex(ctx.digest, 20);
  // A second call must not pad and hash again; it reports success and leaves the digest as it was.
  EXPECT_EQ(Sha1_Final(&ctx), 1);
  EXPECT_EQ(Hex(ctx.digest, 20), first);

  Sha1_Update(&ctx, "", 0);  // empty input changes nothing
  EXPECT_EQ(Sha1_Final(&ctx), 1);

  // After Final even one real byte marks the context corrupted, and Final then returns 0 until the
  // context is initialised again.
  Sha1_Update(&ctx, "d", 1);
  EXPECT_TRUE(ctx.corrupted);
  EXPECT_EQ(Sha1_Final(&ctx), 0);

  Sha1_Init(&ctx);  // a fresh start clears the corruption
  Sha1_Update(&ctx, "abc", 3);
  EXPECT_EQ(Sha1_Final(&ctx), 1);
  EXPECT_EQ(Hex(ctx.digest, 20), first);
}

TEST(Sha1, BitCountOverflowCorrupts) {
  Sha1Context ctx;
  Sha1_Init(&ctx);
  // Two bytes short of 2^64 bits; the third byte overflows the count.
  ctx.lengthHigh = 0xFFFFFFFFu;
  // Setting the count words by hand reaches the limit without hashing 2^61 bytes.
  ctx.lengthLow = 0xFFFFFFF0u;
  Sha1_Update(&ctx, "xyz", 3);
  EXPECT_TRUE(ctx.corrupted);
  EXPECT_EQ(Sha1_Final(&ctx), 0);
}

// --- MurmurHash3 x86 32-bit ---

TEST(MurmurHash3, KnownValues) {
  // The seed 0x5082EDEE equals the mixed form of the block 21 43 65 87, so the XOR cancels to zero
  // and the hash matches four zero bytes with seed 0. The runs of "a" cover tails of one to three
  // bytes and a whole block without a tail.
  const struct {
    const char* bytes;
    // Given explicitly, since strlen would count the four zero bytes as an empty string.
    size_t length;
    uint32_t seed;
    uint32_t hash;
  } cases[] = {
      {"", 0, 0, 0u},
      {"", 0, 1, 0x514E28B7u},
      {"", 0, 0xFFFFFFFFu, 0x81F16F39u},
      {"\0\0\0\0", 4, 0, 0x2362F9DEu},
      {"\xff\xff\xff\xff", 4, 0, 0x76293B50u},
      {"\x21\x43\x65\x87", 4, 0, 0xF55B516Bu},
      {"\x21\x43\x65\x87", 4, 0x5082EDEE, 0x2362F9DEu},
      {"\x21\x43\x65", 3, 0, 0x7E4A8634u},
      {"\x21\x43", 2, 0, 0xA0F7B07Au},
      {"\x21", 1, 0, 0x72661CF4u},
      {"aaaa", 4, 0x9747B28C, 0x5A97808Au},
      {"aaa", 3, 0x9747B28C, 0x283E0130u},
      {"aa", 2, 0x9747B28C, 0x5D211726u},
      {"a", 1, 0x9747B28C, 0x7FA09EA6u},
      {"abcd", 4, 0x9747B28C, 0xF0478627u},
      {"abc", 3, 0x9747B28C, 0xC84A62DDu},
      {"Hello, world!", 13, 0x9747B28C, 0x24884CBAu},
      {"The quick brown fox jumps over the lazy dog", 43, 0x9747B28C, 0x2FA826CDu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hash_MurmurHash3(c.bytes, c.length, c.seed), c.hash)
        << "length " << c.length << " seed " << c.seed;
  }
}

TEST(MurmurHash3, HighBytesAreUnsigned) {
  // Bytes of 0x80 and above, in the tail and in whole blocks, must not sign-extend.
  const struct {
    const char* bytes;
    size_t length;
    uint32_t hash;
  } cases[] = {
      {"\xff", 1, 0xFD6CF10Du},
      {"\xff\xfe", 2, 0x96C86850u},
      {"\x80\x81\x82", 3, 0x7508A955u},
      {"\xff\xff\xff\xff", 4, 0x76293B50u},
      {"hello", 5, 0x248BFA47u},
  };
  for (const auto& c : cases) EXPECT_EQ(Hash_MurmurHash3(c.bytes, c.length, 0), c.hash);
  // Length 0 with seed 0 leaves the state at zero, and the final mixing maps zero to zero.
  EXPECT_EQ(Hash_MurmurHash3(nullptr, 0, 0), 0u);
}

}  // namespace
