// The vertex writers: each writes one element of the vertex being built. The
// checked forms find the element by usage (or type) in the format and refuse a
// wrong call; the fast forms (release mode) append in format order, checking
// only what keeps the writes inside the buffer.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

namespace {

// By usage, an element must match in both type and usage; by type, the usage is ignored, so
// vertex_float3 can fill a position or a normal alike.
enum Match { kByUsage, kByType };

// Describes one writer for the checked and the fast form at once. argc includes the buffer
// argument, so vertex_position has 3 for the buffer, x and y.
struct Writer {
  const char* name;
  int32_t argc;
  int32_t usage;  // kByUsage
  int32_t type;
  Match match;
  bool warnsOrder;
};

constexpr Writer kPosition{"vertex_position", 3, 1, 2, kByUsage, true};
constexpr Writer kPosition3d{"vertex_position_3d", 4, 1, 3, kByUsage, true};
constexpr Writer kNormal{"vertex_normal", 4, 3, 3, kByUsage, true};
constexpr Writer kTexcoord{"vertex_texcoord", 3, 4, 2, kByUsage, true};
constexpr Writer kColour{"vertex_colour", 3, 2, 5, kByUsage, true};
// Same element as kColour, since both fill type 5 with usage 2. They differ only in how Encode
// makes the word.
constexpr Writer kArgb{"vertex_argb", 2, 2, 5, kByUsage, true};
// The usage of 0 in the kByType rows is a filler that is not compared.
constexpr Writer kFloat1{"vertex_float1", 2, 0, 1, kByType, false};
constexpr Writer kFloat2{"vertex_float2", 3, 0, 2, kByType, false};
constexpr Writer kFloat3{"vertex_float3", 4, 0, 3, kByType, false};
constexpr Writer kFloat4{"vertex_float4", 5, 0, 4, kByType, false};
constexpr Writer kUbyte4{"vertex_ubyte4", 5, 0, 6, kByType, false};

// A colour element: the colour's low three bytes under alpha * 255 (0 to 255).
uint32_t ColourWord(uint32_t colour, double alpha) {
  // The result must fit one byte before it is shifted to the top. Colour 0x0000FF with alpha 1.0
  // gives 0xFF0000FF; an alpha of 2.0 makes 510 and is held at 255.
  const double a = alpha * 255.0;
  const uint32_t byte = a >= 256.0 ? 255u : Real_ToUint32(a);  // NaN and below 0: 0
  return (colour & 0xFFFFFFu) | byte << 24;
}
// 0xAARRGGBB stored as 0xAABBGGRR.
uint32_t ArgbWord(uint32_t v) { return (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu); }

// The element's bytes from the arguments after the buffer.
void Encode(const Writer& w, const RValue* args, uint8_t out[16]) {
  // For these types the type number is also the number of floats, so at most 16 bytes are written,
  // the size of out.
  if (w.type >= 1 && w.type <= 4) {
    for (int32_t i = 0; i < w.type; ++i) {
      const float f = QkGetFloat(args, 1 + i);
      std::memcpy(out + 4 * i, &f, 4);
    }
    return;
  }
  uint32_t word = 0;
  // The writer is recognised by its address, because kColour and kArgb have equal types. It has to
  // be the constant itself: a copy would fall through to the four-byte case.
  if (&w == &kColour) {
    const double alpha = QkGetReal(args, 2);
    word = ColourWord(QkGetUint32(args, 1), alpha);
  } else if (&w == &kArgb) {
    word = ArgbWord(QkGetUint32(args, 1));
  } else {
    // The first value goes into the lowest byte: 1, 2, 3, 4 make 0x04030201. Only the low 8 bits
    // of each count, so 256 becomes 0 and -1 becomes 255.
    for (int i = 0; i < 4; ++i) word |= (uint32_t(QkGetInt32(args, 1 + i)) & 0xFFu) << (8 * i);
  }
  std::memcpy(out, &word, 4);
}

// Finds the element, makes room, encodes, then writes at the element's own offset. A refused call
// returns before writtenMask or writeOffset changes, so the vertex in progress can still be
// completed.
void WriteChecked(const Writer& w, int argc, const RValue* args) {
  if (argc != w.argc) {
    Code_Error("VERTEX BUILDER: Illegal argument count");
    return;
  }
  VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  if (vb == nullptr || vb->frozen) {
    Code_Error("VERTEX BUILDER: Illegal vertex buffer specified.");
    return;
  }
  if (vb->activeFormat == -1) {
    Code_Error("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    return;
  }
  const VertexFormat* format = VertexFormat_Find(vb->activeFormat);
  if (format == nullptr) {
    Code_Error("VERTEX BUILDER: vertex format invalid\n\n");
    return;
  }
  const VertexElement* target = nullptr;
  bool any = false;
  for (int32_t i = 0; i < format->elementCount && target == nullptr; ++i) {
    const VertexElement& e = format->elements[i];
    if (e.type != w.type || (w.match == kByUsage && e.usage != w.usage)) continue;
    any = true;
    // The first match not yet written wins. In a format with two texcoords, the first
    // vertex_texcoord call fills the first and the next call the second; any then tells "all
    // already written" apart from "not in this format".
    if ((vb->writtenMask & e.bit) == 0) target = &e;
  }
  if (!any) {
    Code_Error("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return;
  }
  if (target == nullptr) {
    Code_Error("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    return;
  }
  // Room for the whole vertex is made once, at its first element; the other elements then lie
  // inside it and need no test of their own.
  if (vb->writtenMask == 0 && !VertexBuffer_Reserve(vb, uint32_t(format->vertexSize), format->vertexSize)) return;
  uint8_t bytes[16];
  Encode(w, args, bytes);
  vb->writtenMask |= target->bit;
  if (w.warnsOrder) {
    // Walks the bits below the target's, which belong to earlier elements. With position, colour
    // and texcoord as 1, 2 and 4, writing the texcoord first warns twice. It is only a warning, as
    // the write below still goes to the correct offset.
    for (uint32_t bit = 1; bit < target->bit; bit <<= 1) {
      if ((vb->writtenMask & bit) == 0) {
        g_Console->Output(
            "warning - %s - vertex buffer is being filled out of order, should be filled in same order as format "
            "declaration\n",
            w.name);
      }
    }
  }
  // writeOffset stays at the start of the vertex until the vertex is complete, which is why the
  // element's offset can be added to it in any order.
  std::memcpy(vb->data + vb->writeOffset + target->offset, bytes, size_t(VertexFormat_TypeSize(w.type)));
  // The vertex counts only once each element's bit is set: with a mask of 7, after 1, 3 and then
  // 7. Clearing the mask starts the next one.
  if (vb->writtenMask == format->elementMask) {
    vb->writtenMask = 0;
    vb->writeOffset += uint32_t(format->vertexSize);
    ++vb->vertexCount;
  }
}

// Release mode trusts the order of the calls, not the buffer: an unknown or
// frozen buffer, or one not begun, is left alone (null), and the block grows
// before every write that would pass its end.
VertexBuffer* FastTarget(int32_t slot, int32_t type) {
  VertexBuffer* vb = VertexBuffer_Get(slot);
  if (vb == nullptr || vb->frozen || vb->activeFormat == -1) return nullptr;
  const VertexFormat* format = VertexFormat_Find(vb->activeFormat);
  const auto size = uint32_t(VertexFormat_TypeSize(type));
  // Every fast write makes room for a whole vertex, as the start of a checked
  // vertex does (and at least for what it writes).
  const int32_t stride = format != nullptr ? format->vertexSize : 0;
  // If the format can no longer be found, the stride is 0 and only the element's own size is
  // reserved.
  return VertexBuffer_Reserve(vb, std::max(uint32_t(std::max(stride, 0)), size), stride) ? vb : nullptr;
}

// Moves writeOffset by one element at a time, where the checked form moves it by a whole vertex
// and tracks progress in writtenMask. A vertex therefore has to be finished in the form that began
// it.
void FastAppend(VertexBuffer* vb, int32_t type, const void* bytes) {
  const auto size = uint32_t(VertexFormat_TypeSize(type));
  std::memcpy(vb->data + vb->writeOffset, bytes, size);
  vb->writeOffset += size;
  // Vertices are counted by calls, not by which elements were written: with three elements per
  // vertex, the third call resets the counter and adds one vertex.
  if (++vb->elementCounter >= vb->elementsPerVertex) {
    vb->elementCounter = 0;
    ++vb->vertexCount;
  }
}

// The target is found first, so the value arguments are not read for a buffer that cannot be
// written.
void WriteFast(const Writer& w, const RValue* args) {
  VertexBuffer* vb = FastTarget(VertexBuffer_Arg(args, 0), w.type);
  if (vb == nullptr) return;
  uint8_t bytes[16];
  Encode(w, args, bytes);
  FastAppend(vb, w.type, bytes);
}

// Compiled code's writers: the fast writers over plain numbers.
void WriteFloats(int32_t slot, std::initializer_list<float> values) {
  // The number of values is the type, as types 1 to 4 are that many floats: {x, y} is written as
  // type 2.
  const auto type = int32_t(values.size());
  if (VertexBuffer* vb = FastTarget(slot, type)) FastAppend(vb, type, std::data(values));
}
void WriteWord(int32_t slot, int32_t type, uint32_t word) {
  if (VertexBuffer* vb = FastTarget(slot, type)) FastAppend(vb, type, &word);
}

// One plain function is generated for each Writer, since a builtin receives no argument that could
// carry the description. Passing it by reference also keeps the address that Encode compares.
template <const Writer& W>
void Checked(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  WriteChecked(W, argc, args);
}
// Drops argc: the argument count is not tested in this form.
template <const Writer& W>
void Fast(RValue&, CInstance*, CInstance*, int, RValue* args) {
  WriteFast(W, args);
}

struct WriterRow {
  const char* name;
  BuiltinFn checked, fast;
  int32_t argc;
};

#define ORV_WRITER(name, w) {name, Checked<w>, Fast<w>, w.argc}
// The order matters: kRows and kAliasRows pick entries by index, and the "vertex_color" spelling
// must stay at index 11. A writer inserted before it shifts the numbers in both tables.
const WriterRow kWriters[] = {
    ORV_WRITER("vertex_position", kPosition), ORV_WRITER("vertex_position_3d", kPosition3d),
    ORV_WRITER("vertex_normal", kNormal),     ORV_WRITER("vertex_texcoord", kTexcoord),
    ORV_WRITER("vertex_colour", kColour),     ORV_WRITER("vertex_argb", kArgb),
    ORV_WRITER("vertex_float1", kFloat1),     ORV_WRITER("vertex_float2", kFloat2),
    ORV_WRITER("vertex_float3", kFloat3),     ORV_WRITER("vertex_float4", kFloat4),
    ORV_WRITER("vertex_ubyte4", kUbyte4),     ORV_WRITER("vertex_color", kColour),
};
#undef ORV_WRITER
constexpr size_t kWriterCount = sizeof kWriters / sizeof kWriters[0];

// Registered with the checked functions, so validation is on until
// VertexWriter_SetValidation(false) is called.
const BuiltinRow kRows[] = {
    {kWriters[0].name, kWriters[0].checked, kWriters[0].argc},
    {kWriters[1].name, kWriters[1].checked, kWriters[1].argc},
    {kWriters[2].name, kWriters[2].checked, kWriters[2].argc},
    {kWriters[3].name, kWriters[3].checked, kWriters[3].argc},
    {kWriters[4].name, kWriters[4].checked, kWriters[4].argc},
    {kWriters[5].name, kWriters[5].checked, kWriters[5].argc},
    {kWriters[6].name, kWriters[6].checked, kWriters[6].argc},
    {kWriters[7].name, kWriters[7].checked, kWriters[7].argc},
    {kWriters[8].name, kWriters[8].checked, kWriters[8].argc},
    {kWriters[9].name, kWriters[9].checked, kWriters[9].argc},
    {kWriters[10].name, kWriters[10].checked, kWriters[10].argc},
};
const BuiltinRow kAliasRows[] = {
    {kWriters[11].name, kWriters[11].checked, kWriters[11].argc},
};

}  // namespace

// These forms append in call order without comparing the element with the format, so the calls
// must follow the format's declaration.
void Vertex_Position(int32_t slot, float x, float y) { WriteFloats(slot, {x, y}); }
void Vertex_Position3d(int32_t slot, float x, float y, float z) { WriteFloats(slot, {x, y, z}); }
void Vertex_Normal(int32_t slot, float nx, float ny, float nz) { WriteFloats(slot, {nx, ny, nz}); }
void Vertex_Texcoord(int32_t slot, float u, float v) { WriteFloats(slot, {u, v}); }
void Vertex_Colour(int32_t slot, double colour, double alpha) {
  WriteWord(slot, kColour.type, ColourWord(Real_ToUint32(colour), alpha));
}
void Vertex_Argb(int32_t slot, double argb) { WriteWord(slot, kArgb.type, ArgbWord(Real_ToUint32(argb))); }
void Vertex_Float1(int32_t slot, float a) { WriteFloats(slot, {a}); }
void Vertex_Float2(int32_t slot, float a, float b) { WriteFloats(slot, {a, b}); }
void Vertex_Float3(int32_t slot, float a, float b, float c) { WriteFloats(slot, {a, b, c}); }
void Vertex_Float4(int32_t slot, float a, float b, float c, float d) { WriteFloats(slot, {a, b, c, d}); }
void Vertex_Ubyte4(int32_t slot, double b0, double b1, double b2, double b3) {
  uint32_t word = 0;
  const double bytes[4] = {b0, b1, b2, b3};
  // Packs as Encode does for vertex_ubyte4, first value lowest, so compiled and interpreted calls
  // give the same layout.
  for (int i = 0; i < 4; ++i) word |= (uint32_t(Real_ToInt32(bytes[i])) & 0xFFu) << (8 * i);
  WriteWord(slot, kUbyte4.type, word);
}

BuiltinGroup VertexWriter_Builtins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup VertexWriter_AliasBuiltins() { return BuiltinGroup_Of(kAliasRows); }

void VertexWriter_SetValidation(bool on) {
  // Goes through kWriters and not kRows, so "vertex_color" switches together with the other names.
  for (size_t i = 0; i < kWriterCount; ++i) Function_Replace(kWriters[i].name, on ? kWriters[i].checked : kWriters[i].fast);
}
