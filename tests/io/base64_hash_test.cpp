// The base64 coder and the hash builtins.
#include <cstring>
#include <vector>

#include "io/io_test_support.h"
#include "runtime/io/base64.h"
#include "runtime/io/builtins/hash_builtins.h"
#include "support/file_areas.h"

namespace {

using namespace io_test;

std::string Encode(const std::string& bytes) {
  std::vector<char> out(Base64_EncodedSize(bytes.size()));
  EXPECT_TRUE(base64_encode(bytes.data(), bytes.size(), out.data(), out.size()));
  return out.data();
}

std::string Decode(const char* text, size_t capacity, bool terminate) {
  // The buffer holds one guard byte beyond the capacity. It starts as 0xAA like all the others, so
  // finding it unchanged after the call shows that the decoder kept inside the capacity it was
  // given.
  std::vector<uint8_t> out(capacity + 1, 0xAA);
  const size_t n = base64_decode(text, capacity, out.data(), terminate);
  EXPECT_EQ(out[capacity], 0xAA) << "wrote past the capacity for " << text;
  if (terminate) {
    EXPECT_EQ(out[n], 0) << text;
  }
  // The string is built from the returned count, not up to a zero, so decoded zero bytes would
  // survive the comparison.
  return std::string(reinterpret_cast<char*>(out.data()), n);
}

TEST(Base64Test, EncodesWithPadding) {
  const struct {
    // Held as std::string because one row contains a zero byte and needs its explicit length of 3.
    // Its bits 00 FF FE split into the 6-bit values 0, 15, 63, 62, which are A, P, / and +.
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
      {"hello world", "aGVsbG8gd29ybGQ="},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
}

TEST(Base64Test, DecodeStopsAtPaddingAndForeignCharacters) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TQ", "M"},               // a 2-character group gives 1 byte
      {"T", ""},                 // a single leftover character gives nothing
      {"TWFu!TWFu", "Man"},      // stops at the first character outside the alphabet
      {"TQ==TWFu", "M"},         // and at the first "=" even inside the text
      {"", ""},
      {"aGVsbG8gd29ybGQ=", "hello world"},
  };
  // 64 is more than any row decodes to, so only the text itself can end the decoding here.
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text, 64, false), c.bytes) << c.text;
}

TEST(Base64Test, DecodeNeverWritesPastTheCapacity) {
  // The cut falls inside a group: "aGVs" gives "hel", and only two of the next three bytes still
  // fit.
  EXPECT_EQ(Decode("aGVsbG8gd29ybGQ=", 5, false), "hello");
  // With the terminator, the bytes take at most capacity - 1.
  EXPECT_EQ(Decode("aGVsbG8gd29ybGQ=", 5, true), "hell");
  // The terminator takes the single byte of capacity, so the count is 0 although the group is
  // complete.
  EXPECT_EQ(Decode("TWFu", 1, true), "");
}

TEST(Base64Test, DecodedLength) {
  const struct {
    const char* text;
    // Signed, because the empty text is expected to give -3.
    int length;
  } cases[] = {{"TWFu", 3}, {"TWE=", 2}, {"TQ==", 1}, {"TWFuTWE=", 5}, {"TWFuTQ", 4}, {"TWFuT", 3}, {"", -3}};
  for (const auto& c : cases) EXPECT_EQ(base64_decoded_length(c.text), c.length) << c.text;
}

TEST(Base64Test, TooSmallBufferRaisesAndWritesNothing) {
  EnableRaising();
  // Four bytes encode to 8 characters, which would just fit, but the terminator makes it 9.
  char out[8];
  std::memset(out, 'x', sizeof out);
  const std::string error = ErrorOf([&] { base64_encode("abcd", 4, out, 8); });
  EXPECT_EQ(error, "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 9, buffer size 8\n");
  // The array has no terminator, hence the explicit length. Eight untouched characters show that
  // the size is checked before the first write.
  EXPECT_EQ(std::string(out, 8), "xxxxxxxx");
}

TEST(HashBuiltinsTest, StringDigestsTable) {
  const struct {
    BuiltinFn fn;
    const char* text;
    const char* digest;
  } cases[] = {
      {F_Md5StringUtf8, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {F_Md5StringUtf8, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {F_Md5StringUtf8, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {F_Sha1StringUtf8, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {F_Sha1StringUtf8, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // The 16-bit form of "a" is the two bytes 61 00.
      {F_Md5StringUnicode, "a", "4144e195f46de78a3623da7364d04f11"},
      {F_Sha1StringUnicode, "a", "0a04b971b03da607ce6c455184037b660ca89f78"},
      {F_Md5StringUnicode, "", "d41d8cd98f00b204e9800998ecf8427e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.fn, {Str(c.text)}).text(), c.digest) << c.text;
  }
}

TEST(HashBuiltinsTest, SixteenBitFormSplitsLargeCodePointsLowHalfFirst) {
  // U+00E9 is one unit; U+1F600 is the units F600 then 0001 (not a surrogate pair).
  EXPECT_EQ(Hash_SixteenBitForm("a\xC3\xA9"), std::string("a\0\xE9\0", 4));
  // 0x1F600 splits into F600 and 0001, each stored low byte first: 00 F6 01 00. The expected
  // string needs its length because it starts with a zero byte.
  EXPECT_EQ(Hash_SixteenBitForm("\xF0\x9F\x98\x80"), std::string("\x00\xF6\x01\x00", 4));
}

TEST(HashBuiltinsTest, Base64BuiltinsRoundTripAndStopAtZero) {
  EXPECT_EQ(Call(F_Base64Encode, {Str("Man")}).text(), "TWFu");
  EXPECT_EQ(Call(F_Base64Decode, {Str("TWFu")}).text(), "Man");
  // "QQBC" decodes to 41 00 42: the text ends at the zero byte.
  EXPECT_EQ(Call(F_Base64Decode, {Str("QQBC")}).text(), "A");
  EXPECT_EQ(Call(F_Base64Encode, {Str("")}).text(), "");
}

class HashFileTest : public FileAreasTest {};

TEST_F(HashFileTest, FileDigestsPreferTheSaveArea) {
  Put("bundle", "both.txt", "bundle copy");
  Put("save", "both.txt", "abc");
  Put("bundle", "only.txt", "");
  // This is the digest of "abc" from the table above, so the save copy was read and not the bundle
  // one.
  EXPECT_EQ(Call(F_Sha1File, {Str("both.txt")}).text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Call(F_Md5File, {Str("only.txt")}).text(), "d41d8cd98f00b204e9800998ecf8427e");
  // A missing file gives empty text, whereas an empty file gives the digest of no bytes, so a
  // caller can tell them apart.
  EXPECT_EQ(Call(F_Md5File, {Str("missing.txt")}).text(), "");
  // A file larger than one read piece hashes whole.
  Put("save", "big.bin", std::string(5000, 'a'));
  EXPECT_EQ(Call(F_Md5File, {Str("big.bin")}).text(), Call(F_Md5StringUtf8, {Str(std::string(5000, 'a').c_str())}).text());
}

}  // namespace
