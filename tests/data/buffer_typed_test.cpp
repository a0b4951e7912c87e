#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "data_test_support.h"

using namespace datatest;

namespace {

class BufferTyped : public DataTest {};

std::unique_ptr<IBuffer> Make(int32_t size, uint32_t kind, int32_t alignment) {
  return std::unique_ptr<IBuffer>(Buffer_NewObject(size, kind, alignment));
}

// One value of each data type and what it reads back as.
struct TypedCase {
  int32_t type;
  RValue written;
  uint32_t readKind;
  double readNumber;  // for number-like kinds
  const char* readText;
};

std::vector<TypedCase> Cases() {
  return {
      {BUFFER_U8, Real(200), VALUE_INT32, 200, nullptr},
      {BUFFER_S8, Real(-5), VALUE_INT32, -5, nullptr},
      {BUFFER_U16, Real(65534), VALUE_INT32, 65534, nullptr},
      {BUFFER_S16, Real(-2), VALUE_INT32, -2, nullptr},
      {BUFFER_U32, Real(-1), VALUE_INT64, 4294967295.0, nullptr},
      {BUFFER_S32, Real(-123456), VALUE_INT32, -123456, nullptr},
      {BUFFER_F16, Real(1.5), VALUE_REAL, 1.5, nullptr},
      {BUFFER_F32, Real(0.25), VALUE_REAL, 0.25, nullptr},
      {BUFFER_F64, Real(1.0 / 3.0), VALUE_REAL, 1.0 / 3.0, nullptr},
      {BUFFER_BOOL, Bool(true), VALUE_INT32, 1, nullptr},
      {BUFFER_U64, I64(int64_t(0x8000000000000001ull)), VALUE_INT64, double(int64_t(0x8000000000000001ull)), nullptr},
      {BUFFER_STRING, Str("hi"), VALUE_STRING, 0, "hi"},
      {BUFFER_TEXT, Str("yo"), VALUE_STRING, 0, "yo"},
  };
}

void ExpectRead(const RValue& got, const TypedCase& c, const std::string& where) {
  ASSERT_EQ(RValue_Kind(&got), c.readKind) << where;
  if (c.readText != nullptr) {
    EXPECT_STREQ(got.str->text, c.readText) << where;
  } else if (c.readKind == VALUE_INT64) {
    EXPECT_EQ(double(got.i64), c.readNumber) << where;
  } else {
    EXPECT_EQ(RValue_ToReal(&got), c.readNumber) << where;
  }
}

}  // namespace

// Every data type, written after a one-byte value so the alignment matters, in
// every kind but fast, at alignments 1, 4 and 8, and in a wrap buffer small
// enough that the value crosses its end.
TEST_F(BufferTyped, RoundTripsEveryTypeAlignmentAndKind) {
  std::vector<TypedCase> cases = Cases();
  for (const TypedCase& c : cases) {
    for (uint32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_VBUFFER}) {
      for (int32_t alignment : {1, 4, 8}) {
        const std::string where = "type " + std::to_string(c.type) + " kind " + std::to_string(kind) +
                                  " alignment " + std::to_string(alignment);
        // A wrap buffer of 16 bytes: the second value starts near its end.
        auto b = Make(kind == BUFFER_WRAP ? 16 : 64, kind, alignment);
        RValue lead = Real(7);
        if (kind == BUFFER_WRAP) b->Seek(BUFFER_SEEK_START, 13);
        ASSERT_EQ(b->Write(BUFFER_U8, &lead), kBufferOk) << where;
        ASSERT_EQ(b->Write(c.type, &c.written), kBufferOk) << where;
        const uint32_t end = b->position;
        b->Seek(BUFFER_SEEK_START, kind == BUFFER_WRAP ? 13 : 0);
        RValue got;
        RValue_SetUndefined(&got);
        ASSERT_EQ(b->Read(BUFFER_U8, &got), kBufferOk) << where;
        EXPECT_EQ(got.i32, 7) << where;
        ASSERT_EQ(b->Read(c.type, &got), kBufferOk) << where;
        ExpectRead(got, c, where);
        // A string read goes one past its text (there may be no terminator).
        if (c.readText == nullptr) {
          EXPECT_EQ(b->position, end) << where;
        }
        RValue_Free(&got);
      }
    }
  }
  for (TypedCase& c : cases) RValue_Free(&c.written);
}

TEST_F(BufferTyped, AlignmentFollowsTheLogicalOffsetAcrossWraps) {
  // Three u32 in 10 bytes at alignment 4: the third lands on 8, 9, 0, 1.
  auto b = Make(10, BUFFER_WRAP, 4);
  for (double v : {0x11111111, 0x22222222, 0x44332211}) {
    RValue x = Real(v);
    ASSERT_EQ(b->Write(BUFFER_U32, &x), kBufferOk);
  }
  EXPECT_EQ(b->position, 2u);
  EXPECT_EQ(b->wrapOffset, 2u);
  EXPECT_EQ(b->data[8], 0x11);
  EXPECT_EQ(b->data[9], 0x22);
  EXPECT_EQ(b->data[0], 0x33);
  EXPECT_EQ(b->data[1], 0x44);
  // Logical offset 12 is physical byte 2.
  RValue next = Real(0x55555555);
  ASSERT_EQ(b->Write(BUFFER_U32, &next), kBufferOk);
  EXPECT_EQ(b->data[2], 0x55);
  EXPECT_EQ(b->position, 6u);
}

TEST_F(BufferTyped, EndOfDataByKind) {
  // A grow buffer of size 0 takes 4 bytes, then 8.
  auto grow = Make(0, BUFFER_GROW, 1);
  RValue one = Real(1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(grow->Write(BUFFER_U8, &one), kBufferOk);
  EXPECT_EQ(grow->size, 8u);
  EXPECT_EQ(grow->usedSize, 5u);
  // Size 10, alignment 8, position 9: an f64 goes to 16 and the size doubles to 40.
  auto grow8 = Make(10, BUFFER_GROW, 8);
  grow8->Seek(BUFFER_SEEK_START, 9);
  ASSERT_EQ(grow8->Write(BUFFER_F64, &one), kBufferOk);
  EXPECT_EQ(grow8->size, 40u);
  EXPECT_EQ(grow8->position, 24u);
  // A fixed buffer refuses without writing, keeping the aligned position.
  auto fixed = Make(10, BUFFER_FIXED, 4);
  fixed->Seek(BUFFER_SEEK_START, 9);
  EXPECT_EQ(fixed->Write(BUFFER_U16, &one), kBufferNoFit);
  EXPECT_EQ(fixed->position, 12u);
  EXPECT_EQ(fixed->usedSize, 0u);
  // A read past the end: -1 with the value -3; a fixed buffer seeked far away too.
  RValue got;
  RValue_SetUndefined(&got);
  EXPECT_EQ(fixed->Read(BUFFER_U8, &got), kBufferBadType);
  EXPECT_EQ(got.real, -3.0);
  fixed->Seek(BUFFER_SEEK_START, 1000);
  EXPECT_EQ(fixed->Read(BUFFER_S32, &got), kBufferBadType);
  EXPECT_EQ(got.real, -3.0);
  // A wrap buffer of size 0 takes nothing.
  auto empty = Make(0, BUFFER_WRAP, 1);
  EXPECT_EQ(empty->Write(BUFFER_U8, &one), kBufferNoFit);
  EXPECT_EQ(empty->Read(BUFFER_U8, &got), kBufferBadType);
  empty->Poke(0, BUFFER_U8, &one);
  RValue_SetUndefined(&got);
  empty->Peek(0, BUFFER_U8, &got);
  EXPECT_EQ(RValue_Kind(&got), VALUE_UNDEFINED);
  // Unknown data types.
  EXPECT_EQ(fixed->Write(14, &one), kBufferNoFit);  // past the end first
  fixed->Seek(BUFFER_SEEK_START, 0);
  EXPECT_EQ(fixed->Write(14, &one), kBufferBadType);
  EXPECT_EQ(fixed->Read(0, &got), kBufferBadType);
}

TEST_F(BufferTyped, StringsWithoutTerminatorStopAtTheEnd) {
  auto b = Make(4, BUFFER_FIXED, 1);
  RValue text = Str("abcd");
  ASSERT_EQ(b->Write(BUFFER_TEXT, &text), kBufferOk);
  b->Seek(BUFFER_SEEK_START, 0);
  RValue got;
  RValue_SetUndefined(&got);
  ASSERT_EQ(b->Read(BUFFER_STRING, &got), kBufferOk);
  EXPECT_STREQ(got.str->text, "abcd");
  EXPECT_EQ(b->position, 5u);
  EXPECT_EQ(b->Read(BUFFER_U8, &got), kBufferBadType);
  EXPECT_EQ(got.real, -3.0);
  // A string too long for a fixed buffer is refused whole.
  b->Seek(BUFFER_SEEK_START, 1);
  EXPECT_EQ(b->Write(BUFFER_STRING, &text), kBufferNoFit);
  EXPECT_EQ(b->data[1], 'b');
  RValue_Free(&text);
}

TEST_F(BufferTyped, HalfPrecisionEncoding) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    uint16_t bits;
    bool exact;  // decodes back to the same value
  } rows[] = {
      {1.0, 0x3C00, true},          {-2.0, 0xC000, true},           {65504, 0x7BFF, true},
      {65520, 0x7C00, false},       {100000, 0x7C00, false},        {std::ldexp(1.0, -30), 0, false},
      {std::ldexp(1.0, -24), 1, true}, {-0.0, 0x8000, true},        {inf, 0x7C00, true},
      {std::ldexp(1.0, -14), 0x0400, true}, {1.0 + std::ldexp(1.0, -11), 0x3C01, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Buffer_EncodeHalf(r.value), r.bits) << r.value;
    if (r.exact) {
      EXPECT_EQ(Buffer_DecodeHalf(r.bits), r.value) << r.value;
    }
  }
  EXPECT_TRUE(std::isnan(Buffer_DecodeHalf(Buffer_EncodeHalf(std::nan("")))));
}

TEST_F(BufferTyped, ReadsBackAsTheirOwnTypes) {
  auto b = Make(16, BUFFER_FIXED, 1);
  RValue minusTwo = Real(-2);
  b->Write(BUFFER_S16, &minusTwo);
  RValue seven = Real(7);
  b->Write(BUFFER_U8, &seven);
  RValue got;
  RValue_SetUndefined(&got);
  b->Peek(0, BUFFER_U16, &got);
  EXPECT_EQ(got.i32, 65534);
  b->Peek(2, BUFFER_BOOL, &got);
  EXPECT_EQ(RValue_Kind(&got), VALUE_INT32);
  EXPECT_EQ(got.i32, 7);
  // Peeks never move the position and ignore alignment; past the end nothing.
  EXPECT_EQ(b->position, 3u);
  RValue_SetUndefined(&got);
  b->Peek(15, BUFFER_U16, &got);
  EXPECT_EQ(RValue_Kind(&got), VALUE_UNDEFINED);
  b->Peek(-1, BUFFER_U8, &got);
  EXPECT_EQ(RValue_Kind(&got), VALUE_UNDEFINED);
  // Pokes raise the used size but not past the size, and never grow.
  auto grow = Make(4, BUFFER_GROW, 1);
  grow->Poke(3, BUFFER_U16, &seven);
  EXPECT_EQ(grow->size, 4u);
  EXPECT_EQ(grow->usedSize, 0u);
  grow->Poke(2, BUFFER_U16, &seven);
  EXPECT_EQ(grow->usedSize, 4u);
  // A wrap buffer pokes and peeks across its end.
  auto wrap = Make(4, BUFFER_WRAP, 1);
  RValue word = Real(0x0201);
  wrap->Poke(7, BUFFER_U16, &word);  // offset 7 is byte 3
  EXPECT_EQ(wrap->data[3], 1);
  EXPECT_EQ(wrap->data[0], 2);
  wrap->Peek(3, BUFFER_U16, &got);
  EXPECT_EQ(got.i32, 0x0201);
}

TEST_F(BufferTyped, SeekRules) {
  auto b = Make(10, BUFFER_FIXED, 1);
  EXPECT_EQ(b->Seek(BUFFER_SEEK_START, -5), 0);
  EXPECT_EQ(b->Seek(BUFFER_SEEK_END, 3), 7);
  EXPECT_EQ(b->Seek(BUFFER_SEEK_END, 30), 0);
  EXPECT_EQ(b->Seek(BUFFER_SEEK_RELATIVE, -4), 0);
  EXPECT_EQ(b->Seek(BUFFER_SEEK_RELATIVE, 25), 25);
  EXPECT_EQ(b->Seek(9, 3), 25);
  // Wrap buffers reduce relative seeks into the buffer, keeping the logical
  // offset of byte 0 for alignment.
  auto w = Make(10, BUFFER_WRAP, 4);
  EXPECT_EQ(w->Seek(BUFFER_SEEK_RELATIVE, 23), 3);
  EXPECT_EQ(w->wrapOffset, (10u * 2u) % 4u);
  EXPECT_EQ(w->Seek(BUFFER_SEEK_RELATIVE, -5), 8);
  EXPECT_EQ(w->wrapOffset, 2u);
  EXPECT_EQ(w->Seek(BUFFER_SEEK_RELATIVE, 2000000000), (8 + 2000000000) % 10);
}

TEST_F(BufferTyped, FastBuffersTakeOnlyBytes) {
  auto f = Make(2, BUFFER_FAST, 8);
  RValue v = Real(300);
  EXPECT_EQ(f->Write(BUFFER_S8, &v), kBufferRefused);
  EXPECT_EQ(f->Write(BUFFER_U8, &v), kBufferOk);
  EXPECT_EQ(f->Write(BUFFER_U8, &v), kBufferOk);  // no alignment
  EXPECT_EQ(f->Write(BUFFER_U8, &v), kBufferNoFit);
  f->Seek(BUFFER_SEEK_START, 0);
  RValue got;
  RValue_SetUndefined(&got);
  EXPECT_EQ(f->Read(BUFFER_U8, &got), kBufferOk);
  EXPECT_EQ(RValue_Kind(&got), VALUE_REAL);
  EXPECT_EQ(got.real, 44);
  f->Seek(BUFFER_SEEK_START, 5);
  EXPECT_EQ(f->Read(BUFFER_U8, &got), kBufferNoFit);
  EXPECT_EQ(got.real, 0);
  EXPECT_EQ(f->Read(BUFFER_U16, &got), kBufferRefused);
}

TEST_F(BufferTyped, AlignmentRoundsUpToAPowerOfTwo) {
  const int32_t rows[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {17, 32}, {512, 512}, {600, 1024}, {5000, 1024}};
  for (const auto& r : rows) EXPECT_EQ(Buffer_RoundAlignment(r[0]), r[1]) << r[0];
  auto b = Make(3, BUFFER_FIXED, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 64, 0u);
}

TEST_F(BufferTyped, BytesAndCopiesFromMemory) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  // A grow buffer enlarges to the exact end; fixed ones stop at theirs.
  auto g = Make(2, BUFFER_GROW, 1);
  EXPECT_EQ(g->WriteBytes(src, 3, 2), 6);
  EXPECT_EQ(g->size, 6u);
  auto f = Make(4, BUFFER_FIXED, 1);
  f->Seek(BUFFER_SEEK_START, 1);
  EXPECT_EQ(f->WriteBytes(src, 6, 1), 3);
  EXPECT_EQ(f->WriteBytes(src, 6, 1), 0);
  uint8_t out[8] = {};
  f->Seek(BUFFER_SEEK_START, 2);
  EXPECT_EQ(f->ReadBytes(out, 8, 1), 2);
  EXPECT_EQ(out[0], 2);
  // Wrapping on both sides: 4 bytes from source offset 4 into a 4-byte wrap
  // buffer at 3.
  auto w = Make(4, BUFFER_WRAP, 1);
  EXPECT_EQ(IBuffer::CopyFromMemory(w.get(), src, 6, 4, 4, 3, false, true, true), 3);
  EXPECT_EQ(w->data[3], 5);
  EXPECT_EQ(w->data[0], 6);
  EXPECT_EQ(w->data[1], 1);
  EXPECT_EQ(w->data[2], 2);
  EXPECT_EQ(w->usedSize, 4u);
  // Refusals: a source offset past the source, an offset past a fixed destination.
  EXPECT_EQ(IBuffer::CopyFromMemory(f.get(), src, 6, 6, 1, 0, false, false, false), -1);
  EXPECT_EQ(IBuffer::CopyFromMemory(f.get(), src, 6, 0, 1, 4, false, false, false), -1);
  uint8_t block[4] = {};
  EXPECT_EQ(Buffer_CopyMemory(block, 4, src, 6, 2, -1, 1, false, false), 4);
  EXPECT_EQ(block[1], 3);
  EXPECT_EQ(block[3], 5);
}
