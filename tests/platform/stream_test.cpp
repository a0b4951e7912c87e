/*
 * Checks the byte stream: its little-endian fields, growth, seeking, strings, copying, borrowing,
 * hex text and zlib decompression. Reads and writes share one position, so the tests seek back
 * before they read what they wrote. The size can exceed the bytes written, because growth may
 * double it, and the tests therefore compare up to a known count. Strings and streams that calls
 * return belong to the caller: strings go back through MemoryManager::Free, decompressed streams
 * through delete.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"

namespace {

// Copies from the start of the buffer whatever the position is; n must not exceed the stream's
// size.
std::vector<uint8_t> Bytes(const CStream& s, int64_t n) {
  return std::vector<uint8_t>(s.GetData(), s.GetData() + n);
}

// A string returned by the stream, freed through the memory manager.
std::string Take(char* text) {
  // A null result becomes "<null>", so tables can tell it from an empty string. The copy has to be
  // made before the text is freed.
  std::string out = text ? text : "<null>";
  MemoryManager::Free(text);
  return out;
}

// --- little-endian fields ---

TEST(Stream, FieldsAreLittleEndian) {
  CStream s(0);
  s.WriteInteger(0x12345678);
  s.WriteInt64(0x0102030405060708LL);
  s.WriteReal(1.5);  // 0x3FF8000000000000
  s.WriteString("hi");
  s.WriteString(nullptr);
  s.WriteInteger(-2);
  const std::vector<uint8_t> want = {
      0x78, 0x56, 0x34, 0x12,                          // int32
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // int64
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // double
      0x02, 0x00, 0x00, 0x00, 'h',  'i',               // string
      0x00, 0x00, 0x00, 0x00,                          // null string: length only
      0xFE, 0xFF, 0xFF, 0xFF,
  };
  // Stops the test on a wrong length, since the comparison below would otherwise work on the wrong
  // number of bytes.
  ASSERT_EQ(s.GetPosition(), int64_t(want.size()));
  EXPECT_EQ(Bytes(s, s.GetPosition()), want);

  s.Seek(0, 0);
  EXPECT_EQ(s.ReadInteger(), 0x12345678);
  EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
  EXPECT_EQ(s.ReadReal(), 1.5);
  EXPECT_EQ(Take(s.ReadString()), "hi");
  // A stored length of 0 reads back as null, not as an empty string, and the position still moves
  // past the four length bytes.
  EXPECT_EQ(s.ReadString(), nullptr);
  EXPECT_EQ(s.ReadInteger(), -2);
}

TEST(Stream, ExtremeValuesRoundTrip) {
  // A size of 3 cannot hold even the first integer, so the very first write has to grow the
  // stream.
  CStream s(3);
  const int32_t ints[] = {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()};
  const int64_t longs[] = {std::numeric_limits<int64_t>::min(), -1, std::numeric_limits<int64_t>::max()};
  const double reals[] = {-0.0, 1e-300, -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min(), 123456789.125};
  for (int32_t v : ints) s.WriteInteger(v);
  for (int64_t v : longs) s.WriteInt64(v);
  for (double v : reals) s.WriteReal(v);
  s.WriteReal(std::nan(""));
  s.Seek(0, 0);
  for (int32_t v : ints) EXPECT_EQ(s.ReadInteger(), v);
  for (int64_t v : longs) EXPECT_EQ(s.ReadInt64(), v);
  for (double v : reals) {
    const double got = s.ReadReal();
    // Compared as bytes because == treats -0.0 and 0.0 as equal.
    EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0) << v;  // bit-exact, -0.0 included
  }
  // NaN is unequal to itself, so it is kept out of the table and tested by kind.
  EXPECT_TRUE(std::isnan(s.ReadReal()));
}

// --- reads at and near the end ---

TEST(Stream, TypedReadsNeedTheirWholeWidth) {
  const struct {
    int bytesPresent;
    int width;
  } cases[] = {{0, 4}, {3, 4}, {0, 8}, {4, 8}, {7, 8}};
  for (const auto& c : cases) {
    CStream s(0);
    for (int i = 0; i < c.bytesPresent; ++i) s.Write("\x11", 1);
    s.Seek(0, 0);
    // Reading streams carry the data length as their size.
    CStream view(0);
    // Doubling makes the source's size larger than its data: three one-byte writes take it through
    // 1, 2 and 4. The copy is sized to exactly 3. A count of 0 would mean everything, so the row
    // without bytes asks for 1 and gets nothing.
    view.CopyFrom(&s, c.bytesPresent ? c.bytesPresent : 1, false);
    view.Seek(0, 0);
    ASSERT_EQ(view.GetSize(), c.bytesPresent ? c.bytesPresent : 0);
    if (c.width == 4) {
      EXPECT_EQ(view.ReadInteger(), 0) << c.bytesPresent;
    } else {
      EXPECT_EQ(view.ReadInt64(), 0) << c.bytesPresent;
      // Starts at position 0 again, since the failed read before it did not move.
      EXPECT_EQ(view.ReadReal(), 0.0) << c.bytesPresent;
    }
    EXPECT_EQ(view.GetPosition(), 0) << "a short read must not move";
  }
}

TEST(Stream, ReadAtEndReturnsZeroAndStays) {
  CStream s(4);
  s.WriteInteger(7);
  ASSERT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(s.ReadInteger(), 0);
  EXPECT_EQ(s.GetPosition(), 4);
  // Past the end after a seek: still nothing is read.
  s.Seek(100, 0);
  EXPECT_EQ(s.ReadInteger(), 0);
  char buffer[8];
  EXPECT_EQ(s.Read(buffer, 8), 0);
  // Seeking past the end is allowed, and failed reads leave the position there instead of pulling
  // it back to the size.
  EXPECT_EQ(s.GetPosition(), 100);
}

TEST(Stream, RawReadAndWriteCounts) {
  CStream s(0);
  EXPECT_EQ(s.Write(nullptr, 5), 0);
  EXPECT_EQ(s.Write("abc", 0), 0);
  EXPECT_EQ(s.Write("abc", -1), 0);
  // Null data and counts of 0 or less are refused without moving the position or storing anything.
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.Write("abcdef", 6), 6);
  s.Seek(2, 0);
  // Zeroed so that the four bytes read below end in a NUL for the string comparison.
  char buffer[16] = {};
  EXPECT_EQ(s.Read(nullptr, 3), 0);
  EXPECT_EQ(s.Read(buffer, 0), 0);
  EXPECT_EQ(s.Read(buffer, 16), 4);  // only what is left
  EXPECT_STREQ(buffer, "cdef");
  EXPECT_EQ(s.Read(buffer, 16), 0);
}

TEST(Stream, Growth) {
  const struct {
    int64_t initial, position, count, grownSize;
  } cases[] = {
      {4, 2, 5, 8},     // doubling covers it
      {10, 0, 25, 25},  // doubling is not enough: exactly what is needed
      {0, 0, 3, 3},
      {8, 8, 1, 16},
      {4, 0, 4, 4},     // fits: no growth
  };
  // The new size is the larger of twice the old size and the end of the write. From size 4,
  // writing 5 bytes at 2 ends at 7, and doubling gives 8; from size 10, 25 bytes need 25, more
  // than the doubled 20.
  for (const auto& c : cases) {
    CStream s(c.initial);
    s.Seek(c.position, 0);
    std::vector<char> bytes(size_t(c.count), 'x');
    EXPECT_EQ(s.Write(bytes.data(), c.count), c.count);
    EXPECT_EQ(s.GetSize(), c.grownSize) << c.initial << '/' << c.position << '/' << c.count;
    EXPECT_EQ(s.GetPosition(), c.position + c.count);
  }
}

TEST(Stream, GrowthKeepsDataAndZeroesGaps) {
  CStream s(2);
  s.Write("ab", 2);
  // The seek itself does not grow anything. The write at 6 does, and it must clear bytes 2 to 5,
  // which were never written.
  s.Seek(6, 0);  // past the end: the gap reads back as zeros
  s.Write("z", 1);
  ASSERT_GE(s.GetSize(), 7);
  EXPECT_EQ(Bytes(s, 7), (std::vector<uint8_t>{'a', 'b', 0, 0, 0, 0, 'z'}));
  // Many small appends through several reallocations.
  CStream big(1);
  // By the doubling rule the size goes 1, 4, 8, 16 and so on up to 32768 for these 20000 bytes,
  // and each move must carry the earlier integers along.
  for (int i = 0; i < 5000; ++i) big.WriteInteger(i);
  big.Seek(0, 0);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(big.ReadInteger(), i);
}

TEST(Stream, WriteTooLargeStoresNothing) {
  CStream s(4);
  s.Seek(std::numeric_limits<int64_t>::max() - 2, 0);
  EXPECT_EQ(s.Write("abcdef", 6), 0);  // position + count would overflow
  // The size stays 4, so the refusal comes before any attempt to grow.
  EXPECT_EQ(s.GetSize(), 4);
}

TEST(Stream, Seek) {
  const struct {
    int64_t offset;
    int origin;
    int64_t want;
  } cases[] = {
      {3, 0, 3}, {2, 1, 7}, {-1, 1, 4}, {-2, 2, 8}, {0, 2, 10}, {9, 7, 5}, {-20, 1, 0}, {-3, 0, 0},
  };
  CStream s(10);
  // Origin 0 counts from the start, 1 from the position and 2 from the size; an unknown origin
  // such as 7 leaves the position alone. Results below zero clamp to 0: 5 - 20 gives 0, not -15.
  for (const auto& c : cases) {
    s.Seek(5, 0);
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.want) << c.offset << " from " << c.origin;
    EXPECT_EQ(s.GetPosition(), c.want);
  }
}

// --- strings ---

TEST(Stream, ReadStringEdges) {
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    std::string text;  // "<null>" for a null result
    // Where the read must leave the position. A length of 10 with three bytes left takes those
    // three and ends at 4 + 3 = 7. With an embedded NUL all three bytes are consumed although the
    // returned text ends at "a".
    int64_t endPosition;
  } cases[] = {
      {"whole", {3, 0, 0, 0, 'a', 'b', 'c', 'd'}, "abc", 7},
      {"length 0", {0, 0, 0, 0, 'a'}, "<null>", 4},
      {"nothing left", {}, "<null>", 0},
      {"cut short", {10, 0, 0, 0, 'x', 'y', 'z'}, "xyz", 7},
      {"length only, no bytes", {5, 0, 0, 0}, "", 4},
      {"two length bytes", {2, 0}, "", 2},
      {"huge damaged length", {0xF0, 0xFF, 0xFF, 0xFF, 'o', 'k'}, "ok", 6},
      {"embedded NUL", {3, 0, 0, 0, 'a', 0, 'b'}, "a", 7},
  };
  for (const auto& c : cases) {
    CStream source(0);
    if (!c.data.empty()) source.Write(c.data.data(), int64_t(c.data.size()));
    source.Seek(0, 0);
    CStream s(0);
    if (!c.data.empty()) s.CopyFrom(&source, int64_t(c.data.size()), false);
    s.Seek(0, 0);
    EXPECT_EQ(Take(s.ReadString()), c.text) << c.what;
    EXPECT_EQ(s.GetPosition(), c.endPosition) << c.what;
  }
}

// --- copying and borrowing ---

TEST(Stream, CopyFromAll) {
  CStream source(0);
  source.Write("0123456789", 10);
  // A copy of everything must ignore this position: all ten digits arrive behind the "#", not just
  // those from 4 on.
  source.Seek(4, 0);
  CStream dest(0);
  dest.Write("#", 1);
  dest.CopyFrom(&source, 0, false);  // count 0: all of the source's data
  EXPECT_EQ(source.GetPosition(), source.GetSize());
  EXPECT_EQ(dest.GetPosition(), 1 + source.GetSize());
  EXPECT_EQ(std::memcmp(dest.GetData(), "#0123456789", 11), 0);
}

TEST(Stream, CopyFromCountTakesWhatIsThere) {
  CStream source(0);
  source.Write("0123456789", 10);
  source.Seek(6, 0);
  CStream dest(0);
  // From position 6 only four of the 100 bytes asked for exist, and both streams advance by those
  // four.
  dest.CopyFrom(&source, 100, false);
  EXPECT_EQ(dest.GetPosition(), 4);
  EXPECT_EQ(std::memcmp(dest.GetData(), "6789", 4), 0);
  EXPECT_EQ(source.GetPosition(), 10);
  dest.CopyFrom(&source, 5, false);  // nothing left
  EXPECT_EQ(dest.GetPosition(), 4);
  // A negative count copies nothing, unlike 0, which stands for all the data.
  dest.CopyFrom(&source, -1, false);
  EXPECT_EQ(dest.GetPosition(), 4);
}

TEST(Stream, BorrowIsAViewAndWritesDoNotReachTheOwner) {
  CStream source(0);
  source.Write("0123456789", 10);
  source.Seek(2, 0);
  CStream view(16);
  view.CopyFrom(&source, 5, true);
  EXPECT_TRUE(view.IsBorrowed());
  // Equal pointers prove that nothing was copied: the view looks straight into the source's
  // buffer, starting at its position.
  EXPECT_EQ(view.GetData(), source.GetData() + 2);
  EXPECT_EQ(view.GetSize(), 5);
  EXPECT_EQ(view.GetPosition(), 5);
  // Borrowing leaves the source's position alone, whereas a copy moves it forward.
  EXPECT_EQ(source.GetPosition(), 2);

  view.Seek(0, 0);
  char buffer[6] = {};
  EXPECT_EQ(view.Read(buffer, 10), 5);
  EXPECT_STREQ(buffer, "23456");

  // Writing takes a private copy first.
  view.Seek(0, 0);
  // The private copy must take over all five bytes before the write lands, so "23456" becomes
  // "X3456" in the view while the source keeps its digits.
  view.Write("X", 1);
  EXPECT_FALSE(view.IsBorrowed());
  EXPECT_EQ(std::memcmp(source.GetData(), "0123456789", 10), 0);
  EXPECT_EQ(std::memcmp(view.GetData(), "X3456", 5), 0);

  // A view never reaches past the source's data.
  CStream tail(0);
  source.Seek(8, 0);
  tail.CopyFrom(&source, 1000, true);
  // Of the 1000 bytes asked for, 10 - 8 = 2 remain, and the view's size is cut to that.
  EXPECT_EQ(tail.GetSize(), 2);
}

// --- hex text ---

TEST(Stream, HexText) {
  CStream s(0);
  // The text covers the bytes before the position, so at position 0 there is nothing to convert
  // and the result is null.
  EXPECT_EQ(s.ConvertToString(), nullptr);  // position 0
  // The count is passed explicitly because the first byte is a NUL, which would end a C string.
  s.Write("\x00\xAB", 2);
  EXPECT_EQ(Take(s.ConvertToString()), "00AB");
  s.Write("\x7F\x10", 2);
  s.Seek(-1, 1);  // only the bytes before the position
  EXPECT_EQ(Take(s.ConvertToString()), "00AB7F");
}

TEST(Stream, FromHexText) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"00ab1", {0x00, 0xAB}},  // odd final digit dropped
      {"DEADbeef", {0xDE, 0xAD, 0xBE, 0xEF}},
      {"12G456", {0x12}},  // stops at the first bad pair
      {"1G", {}},
      {"", {}},
      {"0a0A", {0x0A, 0x0A}},
  };
  for (const auto& c : cases) {
    CStream s(3);
    // Old contents and a position of 3 show that the conversion replaces the data, the size and
    // the position, not just the leading bytes.
    s.Write("zzz", 3);
    s.ConvertFromString(c.text);
    EXPECT_EQ(s.GetPosition(), 0) << c.text;
    // The size is the number of bytes decoded. "12G456" gives 0x12 from its first pair and stops
    // at "G4", so the size is 1.
    ASSERT_EQ(s.GetSize(), int64_t(c.bytes.size())) << c.text;
    EXPECT_EQ(Bytes(s, s.GetSize()), c.bytes) << c.text;
  }
  CStream s(0);
  s.ConvertFromString(nullptr);
  EXPECT_EQ(s.GetSize(), 0);
}

TEST(Stream, FromHexTextLeavesBorrowedBytesAlone) {
  CStream source(0);
  source.Write("abcd", 4);
  source.Seek(0, 0);
  CStream view(0);
  view.CopyFrom(&source, 4, true);
  view.ConvertFromString("0102");
  // The conversion has to give up the borrowed buffer before it stores anything, or 01 02 would
  // overwrite the source's "ab".
  EXPECT_FALSE(view.IsBorrowed());
  EXPECT_EQ(Bytes(view, 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(std::memcmp(source.GetData(), "abcd", 4), 0);
}

// --- decompression ---

std::string g_ConsoleText;
// Appends, so that the text of several calls can be compared as one string; the test clears it
// before each run.
void CaptureStreamConsole(const char* text) { g_ConsoleText += text; }

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
  // compressBound gives the worst-case size. compress2 then sets size to the length really used,
  // and the vector is cut to it.
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

// A stream holding: junk int, compressed block (length + zlib bytes), trailer.
void PutBlock(CStream* s, const std::vector<uint8_t>& zdata, int32_t claimedLength) {
  // The length is a separate argument so that tests can store one that does not match the bytes
  // that follow.
  s->WriteInteger(claimedLength);
  if (!zdata.empty()) s->Write(zdata.data(), int64_t(zdata.size()));
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the lowest bits of such a generator repeat after a short period
    // and would make the data easy to compress.
    v[i] = uint8_t(x >> 16);
  }
  return v;
}

TEST(Stream, DecompressRoundTrip) {
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"short text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}},
      {"exactly one output block", std::vector<uint8_t>(16384, 'q')},
      {"many output blocks", std::vector<uint8_t>(100000, 7)},
      {"many input chunks", Pattern(70000, 3)},  // barely compressible
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> z = Compress(c.data);
    CStream s(0);
    s.WriteInteger(0x5A5A5A5A);  // something before the block
    PutBlock(&s, z, int32_t(z.size()));
    s.WriteInteger(99);
    // Skips the leading integer: decompression has to start at the current position, and the 99
    // behind the block must not be taken as part of it.
    s.Seek(4, 0);

    g_ConsoleText.clear();
    g_ConsoleLogHook = CaptureStreamConsole;
    CStream* out = ZDecompressStream(&s);
    // Cleared before the first assertion, because a failing ASSERT leaves the test and would leave
    // the hook in place for later ones.
    g_ConsoleLogHook = nullptr;
    ASSERT_NE(out, nullptr) << c.what;
    // The number logged is the compressed length, not the inflated one.
    EXPECT_EQ(g_ConsoleText,
              "ZDecompressStream " + std::to_string(z.size()) + "\nDone ZDecompressStream\n");
    EXPECT_EQ(out->GetPosition(), 0) << c.what;
    // The size is the exact inflated length, not a whole number of output blocks: "hello" gives 5,
    // not 16384.
    ASSERT_EQ(out->GetSize(), int64_t(c.data.size())) << c.what;
    if (!c.data.empty()) {
      EXPECT_EQ(std::memcmp(out->GetData(), c.data.data(), c.data.size()), 0) << c.what;
    }
    delete out;
  }
}

// A reader that can use only so many bytes stops there: a few kilobytes of
// zlib data inflating to gigabytes cost no more than what is asked.
TEST(Stream, DecompressStopsAtTheMostTheCallerAsksFor) {
  const std::vector<uint8_t> data = Pattern(200000, 5);
  const std::vector<uint8_t> zeros(8 << 20, 0);
  const struct {
    const char* what;
    const std::vector<uint8_t>* data;
    // The limit on inflated bytes. A 0 here really means none and gives an empty stream, unlike
    // CopyFrom, where 0 means everything.
    int64_t most;
    int64_t size;
  } cases[] = {
      {"a few bytes of a long block", &data, 12, 12},
      {"one output block exactly", &data, 16384, 16384},
      {"past one output block", &data, 16385, 16385},
      {"more than there is", &data, 1 << 20, 200000},
      {"nothing", &data, 0, 0},
      {"8 MB of zeros cut to a pixel count", &zeros, 12, 12},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> z = Compress(*c.data);
    CStream s(0);
    PutBlock(&s, z, int32_t(z.size()));
    s.Seek(0, 0);
    CStream* out = ZDecompressStream(&s, c.most);
    // Stopping at the limit counts as success, although the zlib data has not been read to its
    // end.
    ASSERT_NE(out, nullptr) << c.what;
    EXPECT_EQ(out->GetSize(), c.size) << c.what;
    EXPECT_EQ(out->GetPosition(), 0) << c.what;
    if (c.size > 0) {
      EXPECT_EQ(std::memcmp(out->GetData(), c.data->data(), size_t(c.size)), 0) << c.what;
    }
    delete out;
  }
}

TEST(Stream, DecompressRejectsBadInput) {
  const std::vector<uint8_t> data = Pattern(50000, 9);
  const std::vector<uint8_t> z = Compress(data);
  std::vector<uint8_t> flipped = z;
  flipped[flipped.size() / 2] ^= 0x55;
  std::vector<uint8_t> badHeader = z;
  // The low four bits of the first zlib byte name the method and must be 8 for deflate, so a 0
  // fails at the header.
  badHeader[0] = 0x00;
  const std::vector<uint8_t> cut(z.begin(), z.begin() + z.size() / 2);
  // zlib data ends in a four-byte Adler-32 checksum. Without it the whole body can still be
  // inflated, but the end of the stream is never confirmed.
  const std::vector<uint8_t> noTrailer(z.begin(), z.end() - 4);  // checksum missing

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t claimed;
  } cases[] = {
      {"corrupted body", flipped, int32_t(flipped.size())},
      {"not a zlib header", badHeader, int32_t(badHeader.size())},
      {"cut in half", cut, int32_t(cut.size())},
      {"checksum missing", noTrailer, int32_t(noTrailer.size())},
      {"length claims more than there is", cut, int32_t(z.size())},
      {"length shorter than the data", z, int32_t(z.size() / 3)},
      {"length 0", z, 0},
      {"negative length", z, -5},
      {"no data at all", {}, 100},
  };
  for (const auto& c : cases) {
    CStream s(0);
    PutBlock(&s, c.bytes, c.claimed);
    s.Seek(0, 0);
    CStream* out = ZDecompressStream(&s);
    // Input that runs out gives null and no partial output, even where much of it could be
    // inflated. The stored length is binding too: with a third of the real length, the remaining
    // bytes must not be used.
    EXPECT_EQ(out, nullptr) << c.what;
    // EXPECT lets the test go on after a failure, so a stream returned by mistake is still freed;
    // deleting null does nothing.
    delete out;
  }
  // Not even a length.
  CStream empty(0);
  EXPECT_EQ(ZDecompressStream(&empty), nullptr);
  EXPECT_EQ(ZDecompressStream(nullptr), nullptr);
}

}  // namespace
