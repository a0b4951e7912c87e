/*
 * Runs the buffer builtins the way a script does: Call looks a builtin up by name, passes it
 * values and frees them afterwards, while ErrorIn and ErrorOf turn a raised runtime error into its
 * text. Some checks go straight to engine functions such as Buffer_WriteValue, Buffer_Get and
 * Buffer_Delete, to set up or compare what the builtins show. Teardown deletes every buffer, so a
 * test's first buffer lands in slot 0, and the tests address buffers by slot number in order of
 * creation. An extra Create placed early in a test therefore shifts the slots that later lines
 * refer to.
 */
#include <functional>

#include "data/data_test_support.h"

using namespace datatest;

namespace {

class BufferBuiltins : public DataTest {
 protected:
  Value Create(int32_t size, int32_t type, int32_t alignment) {
    return Call("buffer_create", {Real(size), Real(type), Real(alignment)});
  }
};

// Builds a handle from a bare index without asking the table, so a test can also name a slot that
// was deleted or never filled.
RValue BufferRef(int32_t index) { return Ref(kRefTagBuffer, index); }

}  // namespace

TEST_F(BufferBuiltins, TableSlotsAndCapacity) {
  Value first = Create(8, BUFFER_GROW, 1);
  ASSERT_EQ(first.Kind(), VALUE_REF);
  EXPECT_EQ(first.Index(), 0);
  EXPECT_EQ(Buffer_Capacity(), 32);
  Call("buffer_delete", {BufferRef(0)});
  EXPECT_EQ(Create(8, BUFFER_GROW, 1).Index(), 0);  // the freed slot again
  // Adds 32 buffers to the one in slot 0. The 33rd no longer fits the 32 slots, so the table grows
  // to 64 and the highest live index becomes 32.
  for (int i = 1; i < 33; ++i) Create(1, BUFFER_FIXED, 1);
  EXPECT_EQ(Buffer_Capacity(), 64);  // the 33rd live buffer
  int32_t highest = -1;
  int32_t capacity = 0;
  EXPECT_EQ(Buffer_CountLive(&highest, &capacity), 33);
  EXPECT_EQ(highest, 32);
  EXPECT_EQ(capacity, 64);
}

TEST_F(BufferBuiltins, CreationErrors) {
  const struct {
    double size, type, alignment;
    const char* error;
  } rows[] = {
      {-1, 0, 1, "buffer_create: Illegal size -1"},
      {8, 0, 0, "buffer_create: Illegal alignment size 0"},
      {8, 0, 1025, "buffer_create: Illegal alignment size 1025"},
      {8, 7, 1, "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
  };
  // Each row breaks one argument and leaves the others acceptable, so the message can be tied to
  // that argument. Alignment is refused at both 0 and 1025.
  for (const auto& r : rows) {
    EXPECT_EQ(ErrorIn("buffer_create", {Real(r.size), Real(r.type), Real(r.alignment)}), r.error);
  }
  int32_t highest = 0;
  EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 0);  // no slot stays taken
  // The default result when errors are swallowed.
  g_CodeErrorSwallow = true;
  // With errors swallowed the call returns instead of raising, which is what makes its default
  // result visible: a plain real -1, not a reference. The flag is global, so it is cleared at
  // once; left on, it would also hide errors from the calls that follow.
  Value failed = Create(-1, 0, 1);
  g_CodeErrorSwallow = false;
  EXPECT_EQ(failed.Kind(), VALUE_REAL);
  EXPECT_EQ(failed.Number(), -1);
}

// Separates two kinds of bad index. Slot 1 lies inside the table but is empty, giving "Illegal
// Buffer Index"; 5000 lies past the table and fails earlier, as an invalid reference.
TEST_F(BufferBuiltins, ArgumentErrors) {
  Create(4, BUFFER_FIXED, 1);
  Create(4, BUFFER_FIXED, 1);
  Call("buffer_delete", {BufferRef(1)});
  EXPECT_EQ(ErrorIn("buffer_tell", {BufferRef(1)}), "Illegal Buffer Index 1");
  // rfind with position 0 is a starts-with test. It leaves out the table limit at the end of the
  // message, which depends on how far the table has grown.
  EXPECT_EQ(ErrorIn("buffer_tell", {Real(5000)}).rfind("buffer_tell argument 1 invalid reference to (buffer) - requested 5000 max is ", 0), 0u);
  EXPECT_EQ(ErrorIn("buffer_tell", {Ref(kRefTagDsList, 0)}), "buffer_tell argument 1 incorrect type (ds_list) expecting a buffer");
  EXPECT_EQ(ErrorIn("buffer_write", {BufferRef(0), Real(BUFFER_U8), Undef()}),
            "buffer_write: argument 3 incorrect type (undefined) expecting a Number (QkGR)");
  EXPECT_EQ(ErrorIn("buffer_read", {BufferRef(0)}), "buffer_read() - wrong number of arguments");
  EXPECT_EQ(ErrorIn("buffer_set_used_size", {BufferRef(0), Real(-1)}), "Illegal size passed to buffer_set_used_size -1");
  // Deleting an empty slot is no error.
  EXPECT_EQ(ErrorIn("buffer_delete", {BufferRef(1)}), "");
}

TEST_F(BufferBuiltins, MessagesAreWrittenAndParsedThroughTheBuiltins) {
  // A message as the game builds one: seek to 0, flag, id, fields; then parse it.
  Value b = Create(256, BUFFER_FIXED, 1);
  Call("buffer_seek", {BufferRef(0), Real(BUFFER_SEEK_START), Real(0)});
  RValue flag = Real(3);
  // The direct engine write and the builtin share one position: this flag takes byte 0 and the
  // next buffer_write continues at byte 1. Both return 0 on success.
  EXPECT_EQ(Buffer_WriteValue(0, BUFFER_U8, &flag), 0);
  EXPECT_EQ(Call("buffer_write", {BufferRef(0), Real(BUFFER_U8), Real(42)}).Number(), 0);
  EXPECT_EQ(Call("buffer_write", {BufferRef(0), Real(BUFFER_U16), Real(1234)}).Number(), 0);
  EXPECT_EQ(Call("buffer_write", {BufferRef(0), Real(BUFFER_BOOL), Bool(true)}).Number(), 0);
  EXPECT_EQ(Call("buffer_write", {BufferRef(0), Real(BUFFER_STRING), Str("name")}).Number(), 0);
  // One byte each for the flag, the id and the bool, two for the U16, and five for "name" with its
  // terminator: 1 + 1 + 2 + 1 + 5 = 10. Alignment 1 adds no padding; a larger one could move the
  // fields.
  EXPECT_EQ(Call("buffer_tell", {BufferRef(0)}).Number(), 10);
  Value address = Call("buffer_get_address", {BufferRef(0)});
  ASSERT_EQ(address.Kind(), VALUE_PTR);
  EXPECT_EQ(static_cast<uint8_t*>(address->ptr)[0], 3);

  Call("buffer_seek", {BufferRef(0), Real(BUFFER_SEEK_START), Real(0)});
  const double expected[] = {3, 42, 1234, 1};
  // Reads must repeat the types in the order they were written, since the buffer stores no type
  // information. The first two are the flag and the id.
  const int32_t types[] = {BUFFER_U8, BUFFER_U8, BUFFER_U16, BUFFER_BOOL};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Call("buffer_read", {BufferRef(0), Real(types[i])}).Number(), expected[i]);
  EXPECT_EQ(Call("buffer_read", {BufferRef(0), Real(BUFFER_STRING)}).Text(), "name");
  // A read past the end of a standard buffer is an error; the result is 0.
  Call("buffer_seek", {BufferRef(0), Real(BUFFER_SEEK_END), Real(0)});
  // Seeking to the end with offset 0 puts the position at 256, one past the last byte, so even a
  // single byte cannot be read.
  EXPECT_EQ(ErrorIn("buffer_read", {BufferRef(0), Real(BUFFER_U8)}), "Attempting to read from outside the buffer, returning 0");
  g_CodeErrorSwallow = true;
  Value past = Call("buffer_read", {BufferRef(0), Real(BUFFER_U8)});
  g_CodeErrorSwallow = false;
  EXPECT_EQ(past.Number(), 0);
  // On a fast buffer it is not.
  Create(1, BUFFER_FAST, 1);
  // Position 4 is well outside this one-byte buffer, yet the read raises nothing.
  Call("buffer_seek", {BufferRef(1), Real(BUFFER_SEEK_START), Real(4)});
  EXPECT_EQ(ErrorIn("buffer_read", {BufferRef(1), Real(BUFFER_U8)}), "");
  // Without a buffer, the direct write reports the index.
  EXPECT_EQ(ErrorOf([&] { Buffer_WriteValue(9, BUFFER_U8, &flag); }), "Illegal Buffer Index 9");
}

TEST_F(BufferBuiltins, BoundedReadsStopAtTheEndWithoutAnError) {
  // A 256-byte receive buffer holding "hi\0" at 250, as a short message leaves it.
  Value b = Create(256, BUFFER_FIXED, 1);
  // The text fills bytes 250 and 251 and its terminator byte 252. The bytes after it are still 0,
  // which is why the accepted numeric rows below expect 0.
  Call("buffer_poke", {BufferRef(0), Real(250), Real(BUFFER_STRING), Str("hi")});
  // A numeric read is accepted when position plus width is at most 256: a U16 at 254 ends exactly
  // there, while at 255 it would need byte 256. The U32 at 252 reads the terminator and three zero
  // bytes.
  const struct {
    double position;
    int32_t type;
    double value;     // -1: refused
    double after;     // position afterwards
  } cases[] = {
      {254, BUFFER_U16, 0, 256},   // the last two bytes still fit
      {255, BUFFER_U16, -1, 255},  // one byte short: refused, nothing read
      {255, BUFFER_U8, 0, 256},
      {256, BUFFER_U8, -1, 256},
      {253, BUFFER_U32, -1, 253},
      {252, BUFFER_U32, 0, 256},
      {256, BUFFER_F64, -1, 256},
      {255, BUFFER_STRING, 0, 256},     // an empty text: its terminator is the last byte
      {256, BUFFER_STRING, -1, 256},    // a text must start before the end
      {1000, BUFFER_BOOL, -1, 1000},
  };
  for (const auto& c : cases) {
    Call("buffer_seek", {BufferRef(0), Real(BUFFER_SEEK_START), Real(c.position)});
    // A refused read raises nothing (an error would end the test here).
    Value got = Call("buffer_read_s", {BufferRef(0), Real(c.type)});
    // The table can use -1 as its mark for a refusal because no accepted row reads a negative
    // number. The refusal itself is also a real -1, even where a text was asked for.
    if (c.value < 0) {
      EXPECT_EQ(got.Kind(), VALUE_REAL);
      EXPECT_EQ(got.Number(), -1) << c.position << " " << c.type;
    } else if (c.type == BUFFER_STRING) {
      EXPECT_EQ(got.Text(), "");
    } else {
      EXPECT_EQ(got.Number(), c.value) << c.position << " " << c.type;
    }
    // A refused read leaves the position where the seek put it, so a caller can try again with a
    // smaller type. This includes 1000, which the seek does not pull back to the buffer's end.
    EXPECT_EQ(Call("buffer_tell", {BufferRef(0)}).Number(), c.after) << c.position << " " << c.type;
  }
  Call("buffer_seek", {BufferRef(0), Real(BUFFER_SEEK_START), Real(250)});
  EXPECT_EQ(Call("buffer_read_s", {BufferRef(0), Real(BUFFER_STRING)}).Text(), "hi");
  // A wrong buffer is still the reference getter's error.
  EXPECT_EQ(ErrorIn("buffer_read_s", {BufferRef(5), Real(BUFFER_U8)}), "Illegal Buffer Index 5");
}

TEST_F(BufferBuiltins, SeekBasesAndTheTextTypeAreTheirNumbers) {
  const struct {
    const char* name;
    double value;
  } names[] = {{"buffer_seek_start", 0}, {"buffer_seek_relative", 1}, {"buffer_seek_end", 2}, {"buffer_text", 13}};
  for (const auto& n : names) EXPECT_EQ(Call(n.name).Number(), n.value) << n.name;
  // The numbers work where the seek and write builtins take them.
  Value b = Create(8, BUFFER_FIXED, 1);
  // From the end, a positive offset counts backwards: 8 - 3 = 5. The relative seek then adds its
  // signed offset: 5 - 2 = 3.
  Call("buffer_seek", {BufferRef(0), Real(Call("buffer_seek_end").Number()), Real(3)});
  EXPECT_EQ(Call("buffer_tell", {BufferRef(0)}).Number(), 5);
  Call("buffer_seek", {BufferRef(0), Real(Call("buffer_seek_relative").Number()), Real(-2)});
  EXPECT_EQ(Call("buffer_tell", {BufferRef(0)}).Number(), 3);
  Call("buffer_seek", {BufferRef(0), Real(Call("buffer_seek_start").Number()), Real(0)});
  EXPECT_EQ(Call("buffer_write", {BufferRef(0), Real(Call("buffer_text").Number()), Str("abc")}).Number(), 0);
  EXPECT_EQ(Call("buffer_tell", {BufferRef(0)}).Number(), 3);  // no terminator
}

TEST_F(BufferBuiltins, ProbesNeverRaise) {
  Create(4, BUFFER_WRAP, 8);
  Create(4, BUFFER_FIXED, 1);
  Call("buffer_delete", {BufferRef(1)});
  struct Row {
    // A factory instead of a stored value: each row is used in two calls, and Call frees its
    // arguments. A stored string handle would already be released when the second call used it.
    std::function<RValue()> handle;
    bool exists;
    double type;
  };
  // Slot 0 is found through a reference, a plain number and a numeric string. A deleted slot, an
  // index never used, text that is no number, a reference of another kind and undefined are all
  // answered as missing.
  const Row rows[] = {
      {[] { return BufferRef(0); }, true, BUFFER_WRAP},    {[] { return Real(0); }, true, BUFFER_WRAP},
      {[] { return Str("0"); }, true, BUFFER_WRAP},        {[] { return BufferRef(1); }, false, -1},
      {[] { return Real(99); }, false, -1},                {[] { return Str("nope"); }, false, -1},
      {[] { return Ref(kRefTagDsMap, 0); }, false, -1},    {[] { return Undef(); }, false, -1},
  };
  for (const Row& r : rows) {
    // The inner check compares the answer, the outer one requires that no error was raised while
    // getting it.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Call("buffer_exists", {r.handle()}).Number(), r.exists ? 1 : 0); }), "");
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Call("buffer_get_type", {r.handle()}).Number(), r.type); }), "");
  }
  EXPECT_EQ(Call("buffer_get_alignment", {Real(0)}).Number(), 8);
  // The size comes from the type alone. A string has no fixed width and gives 0, as does the
  // unknown type 99.
  EXPECT_EQ(Call("buffer_sizeof", {Real(BUFFER_F64)}).Number(), 8);
  EXPECT_EQ(Call("buffer_sizeof", {Real(BUFFER_STRING)}).Number(), 0);
  EXPECT_EQ(Call("buffer_sizeof", {Real(99)}).Number(), 0);
}

TEST_F(BufferBuiltins, UsedSizeOnlyRises) {
  Create(16, BUFFER_FIXED, 1);
  // One byte written at offset 9 makes the used size 9 + 1 = 10, although bytes 0 to 8 were not
  // written.
  Call("buffer_poke", {BufferRef(0), Real(9), Real(BUFFER_U8), Real(1)});
  EXPECT_EQ(Call("buffer_get_used_size", {BufferRef(0)}).Number(), 10);
  Call("buffer_set_used_size", {BufferRef(0), Real(0)});
  EXPECT_EQ(Call("buffer_get_used_size", {BufferRef(0)}).Number(), 10);
  // A request above the buffer's size is cut to that size, so 99 becomes 16.
  Call("buffer_set_used_size", {BufferRef(0), Real(99)});
  EXPECT_EQ(Call("buffer_get_used_size", {BufferRef(0)}).Number(), 16);
  // Shrinking the buffer does lower the used size, from 16 to 4, so that it stays within the
  // buffer. Offset 9 is now outside, and a peek there gives undefined instead of an error.
  Call("buffer_resize", {BufferRef(0), Real(4)});
  EXPECT_EQ(Call("buffer_get_size", {BufferRef(0)}).Number(), 4);
  EXPECT_EQ(Call("buffer_get_used_size", {BufferRef(0)}).Number(), 4);
  Value peeked = Call("buffer_peek", {BufferRef(0), Real(9), Real(BUFFER_U8)});
  EXPECT_EQ(peeked.Kind(), VALUE_UNDEFINED);
}

TEST_F(BufferBuiltins, DeleteRefusesABufferWithLoadsInFlight) {
  Create(4, BUFFER_GROW, 1);
  // Sets the count by hand, so the refusal can be tested without starting a real load.
  Buffer_Get(0)->useCount = 1;
  EXPECT_EQ(ErrorIn("buffer_delete", {BufferRef(0)}), "Cannot delete buffer, it's in use by 1 others");
  EXPECT_NE(Buffer_Get(0), nullptr);
  Buffer_Delete(0);  // the engine's delete does not look
  EXPECT_EQ(Buffer_Get(0), nullptr);
}

TEST_F(BufferBuiltins, TransfersCheckTheirSurfaceAndVertexBuffer) {
  Create(16, BUFFER_GROW, 1);
  EXPECT_EQ(ErrorIn("buffer_get_surface", {BufferRef(0), Real(3), Real(0)}), "surface does not exist 3");
  EXPECT_EQ(ErrorIn("buffer_set_surface_depth", {BufferRef(0), Real(3), Real(0)}), "surface does not exist 3");
  EXPECT_EQ(ErrorIn("buffer_create_from_vertex_buffer", {Real(0), Real(BUFFER_GROW), Real(1)}),
            "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
  EXPECT_EQ(ErrorIn("buffer_create_from_vertex_buffer_ext", {Real(0), Real(BUFFER_GROW), Real(1), Real(0), Real(1)}),
            "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.");
  // Slot 0 is a live buffer here, so the destination passes and the missing vertex buffer is what
  // gets reported.
  EXPECT_EQ(ErrorIn("buffer_copy_from_vertex_buffer", {Real(0), Real(0), Real(1), BufferRef(0), Real(0)}),
            "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
  // The destination is read with the arguments, as every buffer argument: an
  // index past the table is the reference error, before the vertex buffer's checks.
  EXPECT_EQ(ErrorIn("buffer_copy_from_vertex_buffer", {Real(0), Real(0), Real(1), Real(9999), Real(0)}),
            "buffer_copy_from_vertex_buffer argument 4 invalid reference to (buffer) - requested 9999 max is " +
                std::to_string(Buffer_Capacity()));
}
