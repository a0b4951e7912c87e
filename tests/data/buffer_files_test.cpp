/*
 * Checks the buffer functions that scripts call by name: saving and loading files, digests,
 * base64, zlib compression, fills and copies. A test builds a buffer with Holding or
 * Buffer_Create, runs the function through Call with a reference made by FileBufferRef, then looks
 * at the returned value, the files in the save area or the raw bytes from Bytes. Failure shows up
 * in three forms, which the tests keep apart: a real -1, a reference with index -1, and an error
 * text caught by ErrorIn. ZlibZeros supplies the large streams that probe the decompression limit.
 */
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include <zlib.h>

#include "data_test_support.h"

using namespace datatest;

namespace {

class BufferFiles : public DataFilesTest {
 protected:
  // A buffer holding the bytes of `text` (used size = its length).
  int32_t Holding(const std::string& text, uint32_t kind = BUFFER_GROW, int32_t size = -1) {
    // A negative size means exactly the length of the text, so a wrap buffer made this way wraps
    // straight after its last character.
    const int32_t index = Buffer_Create(size < 0 ? int32_t(text.size()) : size, int32_t(kind), 1);
    Buffer_Get(index)->WriteBlock(1, text.data(), int32_t(text.size()));
    return index;
  }
  // Returns all `size` bytes, not just the used ones, so unwritten bytes show up too. Expected
  // strings with zero bytes therefore pass their length explicitly; a bare literal would end at
  // the first zero.
  std::string Bytes(int32_t index) {
    IBuffer* b = Buffer_Get(index);
    return std::string(reinterpret_cast<const char*>(b->data), b->size);
  }
};

RValue FileBufferRef(int32_t index) { return Ref(kRefTagBuffer, index); }

}  // namespace

TEST_F(BufferFiles, SaveWritesTheUsedPartAndLoadReadsItBack) {
  // Only 10 of the 64 bytes get used, so a save that went by the buffer's size would write 54
  // bytes too many.
  const int32_t b = Buffer_Create(64, BUFFER_FIXED, 4);
  Buffer_Get(b)->WriteBlock(1, "0123456789", 10);
  EXPECT_EQ(Call("buffer_save", {FileBufferRef(b), Str("out.bin")}).Number(), 0);
  EXPECT_EQ(Get("save", "out.bin"), "0123456789");
  // Offset 3 and size 4 select bytes 3 to 6.
  Call("buffer_save_ext", {FileBufferRef(b), Str("part.bin"), Real(3), Real(4)});
  EXPECT_EQ(Get("save", "part.bin"), "3456");
  Value loaded = Call("buffer_load", {Str("out.bin")});
  ASSERT_EQ(loaded.Kind(), VALUE_REF);
  IBuffer* l = Buffer_Get(loaded.Index());
  EXPECT_EQ(l->type, BUFFER_GROW);
  EXPECT_EQ(l->size, 10u);
  EXPECT_EQ(l->usedSize, 10u);
  EXPECT_EQ(l->position, 0u);
  EXPECT_EQ(l->alignment, 1);
  // An empty used part writes an empty file.
  const int32_t empty = Buffer_Create(8, BUFFER_FIXED, 1);
  Call("buffer_save", {FileBufferRef(empty), Str("empty.bin")});
  EXPECT_TRUE(Exists("save", "empty.bin"));
  EXPECT_EQ(Get("save", "empty.bin"), "");
  // Loads look in the save area, then the bundle; partial loads copy a slice.
  Put("bundle", "tune.dat", "ABCDEFGH");
  const int32_t target = Buffer_Create(4, BUFFER_FIXED, 1);
  // File offset 2 and length 3 give "CDE", placed at buffer offset 1; byte 0 keeps its zero.
  Call("buffer_load_partial", {FileBufferRef(target), Str("tune.dat"), Real(2), Real(3), Real(1)});
  EXPECT_EQ(Bytes(target), std::string("\0CDE", 4));
  // The whole file is loaded at offset 2, but only two bytes of the fixed buffer remain there, so
  // "AB" is kept and the 'C' at byte 1 survives from the load before.
  Call("buffer_load_ext", {FileBufferRef(target), Str("tune.dat"), Real(2)});
  EXPECT_EQ(Bytes(target), std::string("\0CAB", 4));
}

TEST_F(BufferFiles, AFailedSaveLeavesTheOldFileWhole) {
  Put("save", "keep.bin", "old contents");
  // The temporary the save writes first cannot be made: a directory is in the way.
  std::filesystem::create_directories(root_ + "/save/keep.bin.tmp" + std::to_string(::getpid()));
  const int32_t b = Holding("new");
  // The directory blocks the save only while its name, process id included, matches the temporary
  // name the save builds.
  Call("buffer_save", {FileBufferRef(b), Str("keep.bin")});
  EXPECT_EQ(Get("save", "keep.bin"), "old contents");
}

TEST_F(BufferFiles, DamagedOrMissingInputFailsCleanly) {
  Put("save", "real.bin", "data");
  CaptureConsole console;
  const struct {
    const char* name;
    bool loads;
  } rows[] = {
      {"missing.bin", false},
      {"http://real.bin", false},
      {"https://real.bin", false},
      {"../outside.bin", false},
      {"", false},
      {"real.bin", true},
  };
  for (const auto& r : rows) {
    Value v = Call("buffer_load", {Str(r.name)});
    if (r.loads) {
      EXPECT_EQ(v.Kind(), VALUE_REF) << r.name;
    } else {
      // A failed load gives a plain real -1, unlike a failed decode or decompression, which gives
      // a reference with index -1.
      EXPECT_EQ(v.Kind(), VALUE_REAL) << r.name;
      EXPECT_EQ(v.Number(), -1) << r.name;
    }
  }
  EXPECT_NE(console.text.find("ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n"), std::string::npos);
  int32_t highest = 0;
  // The one live buffer is the result of loading real.bin.
  EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 1);  // failed loads leave no buffer
}

TEST_F(BufferFiles, DigestsOfRangesAndWraps) {
  const int32_t abc = Holding("abc");
  // This is the bitwise complement of the usual CRC-32 of "abc" (0x352441C2): the final inversion
  // is not applied. For the same reason the empty range below yields the starting value,
  // 0xFFFFFFFF.
  EXPECT_EQ(Call("buffer_crc32", {FileBufferRef(abc), Real(0), Real(3)}).Number(), 3403398717.0);
  // A size of -1 takes everything from the offset to the end.
  EXPECT_EQ(Call("buffer_md5", {FileBufferRef(abc), Real(0), Real(-1)}).Text(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Call("buffer_sha1", {FileBufferRef(abc), Real(0), Real(-1)}).Text(),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Call("buffer_crc32", {FileBufferRef(abc), Real(0), Real(0)}).Number(), 4294967295.0);
  // Over a wrap buffer a range past the end continues at byte 0: "cab".
  const int32_t wrap = Holding("abc", BUFFER_WRAP);
  EXPECT_EQ(Call("buffer_md5", {FileBufferRef(wrap), Real(2), Real(3)}).Text(),
            Call("buffer_md5", {FileBufferRef(Holding("cab")), Real(0), Real(3)}).Text());
  // Other kinds clamp the range to the buffer.
  EXPECT_EQ(Call("buffer_md5", {FileBufferRef(abc), Real(-5), Real(100)}).Text(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(BufferFiles, Base64RoundTrips) {
  const int32_t b = Holding(std::string("\x01\xff\x10", 3));
  Value text = Call("buffer_base64_encode", {FileBufferRef(b), Real(0), Real(-1)});
  // The 24 bits split into the six-bit values 0, 31, 60 and 16, which are 'A', 'f', '8' and 'Q'.
  EXPECT_EQ(text.Text(), "Af8Q");
  Value decoded = Call("buffer_base64_decode", {Str("Af8Q")});
  ASSERT_EQ(decoded.Kind(), VALUE_REF);
  IBuffer* d = Buffer_Get(decoded.Index());
  EXPECT_EQ(d->size, 3u);
  EXPECT_EQ(d->usedSize, 3u);
  EXPECT_EQ(d->position, 0u);
  EXPECT_EQ(Bytes(decoded.Index()), std::string("\x01\xff\x10", 3));
  // Decoding stops at '=' or a foreign character.
  Value stopped = Call("buffer_base64_decode", {Str("QUJD!QUJD")});
  EXPECT_EQ(Bytes(stopped.Index()), "ABC");
  Value padded = Call("buffer_base64_decode", {Str("QQ==")});
  EXPECT_EQ(Bytes(padded.Index()), "A");
  // Nothing to decode: the reference with index -1 and no buffer.
  for (const char* bad : {"", "!!!!", "="}) {
    Value none = Call("buffer_base64_decode", {Str(bad)});
    EXPECT_EQ(none.Index(), -1) << bad;
  }
  const int32_t into = Buffer_Create(4, BUFFER_FIXED, 1);
  // "QUJD" decodes to "ABC", but from offset 2 only two bytes fit, so the 'C' is dropped.
  Call("buffer_base64_decode_ext", {FileBufferRef(into), Str("QUJD"), Real(2)});
  EXPECT_EQ(Bytes(into), std::string("\0\0AB", 4));
}

TEST_F(BufferFiles, CompressionRoundTripsAndRefusesDamage) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "network message " + std::to_string(i % 7) + ";";
  const int32_t source = Holding(text);
  Value packed = Call("buffer_compress", {FileBufferRef(source), Real(0), Real(-1)});
  ASSERT_EQ(packed.Kind(), VALUE_REF);
  // Must come before Buffer_Get, since a failed compression would give index -1.
  ASSERT_GE(packed.Index(), 0);
  EXPECT_LT(Buffer_Get(packed.Index())->size, text.size() / 4);
  Value unpacked = Call("buffer_decompress", {FileBufferRef(packed.Index())});
  ASSERT_GE(unpacked.Index(), 0);
  EXPECT_EQ(Bytes(unpacked.Index()), text);
  // A fast source gives fast buffers whose position is at their end.
  const int32_t fast = Buffer_Create(int32_t(text.size()), BUFFER_FAST, 1);
  Buffer_Get(fast)->WriteBlock(1, text.data(), int32_t(text.size()));
  Value fastPacked = Call("buffer_compress", {FileBufferRef(fast), Real(0), Real(-1)});
  Value fastBack = Call("buffer_decompress", {FileBufferRef(fastPacked.Index())});
  IBuffer* fb = Buffer_Get(fastBack.Index());
  EXPECT_EQ(fb->type, BUFFER_FAST);
  // A reader of a fast result has to seek back to the start first.
  EXPECT_EQ(fb->position, fb->size);
  // Damaged streams: not zlib, truncated, and an empty buffer.
  CaptureConsole console;
  IBuffer* p = Buffer_Get(packed.Index());
  const std::string whole(reinterpret_cast<const char*>(p->data), p->size);
  // The half stream has a valid header but stops before its end marker; the last case is a bare
  // two-byte zlib header with no data after it.
  for (const std::string& damaged : {std::string("not a zlib stream"), whole.substr(0, whole.size() / 2),
                                     std::string("\x78\x9c", 2)}) {
    Value v = Call("buffer_decompress", {FileBufferRef(Holding(damaged))});
    EXPECT_EQ(v.Index(), -1);
  }
  EXPECT_NE(console.text.find("inflate failed with error:"), std::string::npos);
  EXPECT_EQ(Call("buffer_decompress", {FileBufferRef(Buffer_Create(0, BUFFER_GROW, 1))}).Index(), -1);
  const int32_t gone = Buffer_Create(1, BUFFER_GROW, 1);
  Buffer_Delete(gone);
  EXPECT_EQ(ErrorIn("buffer_compress", {FileBufferRef(gone), Real(0), Real(-1)}),
            "Error in buffer_compress(): Illegal Buffer Index");
}

// A zlib stream of `count` zero bytes, made a megabyte at a time.
std::string ZlibZeros(int64_t count) {
  // Zeroed allocator fields make zlib use its own allocation functions; they must be set before
  // deflateInit.
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  const std::vector<uint8_t> chunk(1 << 20, 0);
  std::string packed;
  uint8_t out[1 << 16];
  // The exit test sits at the bottom, so even a count of 0 makes one Z_FINISH pass and gives a
  // complete stream. A count of 1048577 takes two passes, of 1048576 bytes and 1 byte.
  for (int64_t left = count; ;) {
    const int64_t n = std::min<int64_t>(left, int64_t(chunk.size()));
    left -= n;
    z.next_in = const_cast<uint8_t*>(chunk.data());
    z.avail_in = uInt(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full output block may mean that more is pending, so deflate runs again until it leaves
    // room; only then is this chunk wholly consumed and next_in free to be reset.
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, flush);
      packed.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&z);
  return packed;
}

TEST_F(BufferFiles, DecompressionStopsAtItsBound) {
  const struct {
    int64_t bytes;
    bool made;
  } cases[] = {{kBufferDecompressMaxBytes, true}, {kBufferDecompressMaxBytes + 1, false}};
  for (const auto& c : cases) {
    const std::string packed = ZlibZeros(c.bytes);
    ASSERT_LT(packed.size(), size_t(1) << 20);
    // Made anew for each case, so the exact comparison below sees only that case's output.
    CaptureConsole console;
    Value v = Call("buffer_decompress", {FileBufferRef(Holding(packed))});
    if (c.made) {
      ASSERT_GE(v.Index(), 0);
      EXPECT_EQ(int64_t(Buffer_Get(v.Index())->size), c.bytes);
      // Frees the large result before the next stream is built.
      Buffer_Delete(v.Index());
    } else {
      EXPECT_EQ(v.Index(), -1);
      EXPECT_EQ(console.text, "inflate failed with error:-5 the decompressed data passes 256 MB\n");
    }
  }
}

TEST_F(BufferFiles, FillRepeatsAtTheAlignment) {
  struct Row {
    int32_t offset, size;
    std::vector<int> bytes;  // the first 10 bytes after the fill
  };
  // Values land on multiples of 4 and the gaps between them are zeroed. From offset 1, bytes 1 to
  // 3 become zero and the first 7 lands on byte 4. With size 3 the fill ends inside the gap,
  // leaving byte 3 alone.
  const Row rows[] = {
      {0, 10, {7, 0, 0, 0, 7, 0, 0, 0, 7, 0}},
      {1, 9, {9, 0, 0, 0, 7, 0, 0, 0, 7, 0}},
      {0, 3, {7, 0, 0, 9, 9, 9, 9, 9, 9, 9}},
  };
  for (const Row& r : rows) {
    const int32_t b = Buffer_Create(12, BUFFER_FIXED, 4);
    // Prefilling with 9 tells bytes the fill never touched from those it set to zero.
    std::memset(Buffer_Get(b)->data, 9, 12);
    Call("buffer_fill", {FileBufferRef(b), Real(r.offset), Real(BUFFER_U8), Real(7), Real(r.size)});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Buffer_Get(b)->data[i], r.bytes[size_t(i)]) << r.offset << "/" << i;
  }
  // A wrap buffer fills across its end.
  const int32_t w = Buffer_Create(4, BUFFER_WRAP, 1);
  // The value is stored low byte first, as 1 then 2: one copy at bytes 2 and 3, the next at bytes
  // 0 and 1.
  Call("buffer_fill", {FileBufferRef(w), Real(2), Real(BUFFER_U16), Real(0x0201), Real(4)});
  EXPECT_EQ(Bytes(w), std::string("\x01\x02\x01\x02", 4));
  EXPECT_EQ(Buffer_Get(w)->usedSize, 4u);
}

TEST_F(BufferFiles, CopiesPlainAndStrided) {
  const int32_t source = Holding("0123456789");
  const int32_t target = Buffer_Create(6, BUFFER_FIXED, 1);
  EXPECT_EQ(ErrorIn("buffer_copy", {FileBufferRef(source), Real(0), Real(4), FileBufferRef(source), Real(0)}),
            "Source and Destination buffers can't be the same");
  const int32_t gone = Buffer_Create(1, BUFFER_GROW, 1);
  Buffer_Delete(gone);
  EXPECT_EQ(ErrorIn("buffer_copy", {FileBufferRef(source), Real(0), Real(4), FileBufferRef(gone), Real(0)}),
            "Illegal Destination Buffer Index " + std::to_string(gone));
  Call("buffer_copy", {FileBufferRef(source), Real(2), Real(4), FileBufferRef(target), Real(1)});
  // The escape \000 takes three octal digits, so the '2' after it is a character of its own.
  EXPECT_EQ(Bytes(target), std::string("\0002345\0", 6));
  // A source with nothing used copies nothing.
  const int32_t unused = Buffer_Create(4, BUFFER_FIXED, 1);
  Call("buffer_copy", {FileBufferRef(unused), Real(0), Real(4), FileBufferRef(target), Real(0)});
  EXPECT_EQ(Bytes(target)[1], '2');
  // Strided: 2 bytes every 4, three times; the fixed destination ends the copy.
  const int32_t strided = Buffer_Create(5, BUFFER_FIXED, 1);
  // The groups "01", "45" and "89" go to offsets 0, 2 and 4; only the '8' of the last fits in five
  // bytes.
  Call("buffer_copy_stride", {Real(source), Real(0), Real(2), Real(4), Real(3), Real(strided), Real(0), Real(2)});
  EXPECT_EQ(Bytes(strided), std::string("01458", 5));
  EXPECT_EQ(ErrorIn("buffer_copy_stride", {Real(source), Real(0), Real(-1), Real(4), Real(3), Real(strided), Real(0),
                                           Real(2)}),
            "Size cannot be a negative number");
  EXPECT_EQ(ErrorIn("buffer_copy_stride", {Real(source), Real(0), Real(1), Real(4), Real(-3), Real(strided), Real(0),
                                           Real(2)}),
            "Count cannot be a negative number");
  EXPECT_EQ(ErrorIn("buffer_copy_stride", {Real(50), Real(0), Real(1), Real(4), Real(3), Real(strided), Real(0),
                                           Real(2)}),
            "Illegal Source Buffer Index 50");
  // A grow destination is enlarged first; negative offsets count from the end.
  const int32_t grown = Buffer_Create(1, BUFFER_GROW, 1);
  // Offset -2 means byte 8, and a source stride of 0 reads "89" twice. The destination stride of 3
  // puts the copies at 0 and 3, so the buffer grows to 5 bytes with a zero at byte 2.
  Call("buffer_copy_stride", {Real(source), Real(-2), Real(2), Real(0), Real(2), Real(grown), Real(0), Real(3)});
  EXPECT_EQ(Bytes(grown), std::string("89\00089", 5));
}
