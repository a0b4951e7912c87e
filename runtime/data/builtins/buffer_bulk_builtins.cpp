// Buffer builtins that move bytes in bulk: files, asynchronous groups, copies,
// fills, digests, base64, compression, surfaces and vertex buffers.
#include <algorithm>

#include "runtime/data/buffer_async.h"
#include "runtime/data/builtins/buffer_builtins.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

constexpr int32_t kRefTagSurface = 0x08000004;
constexpr int32_t kRefTagVertexBuffer = 0x08000002;

// A new empty grow buffer filled by `fill`; its reference, or false (discarded).
template <class Fill>
bool AdoptFilled(RValue& result, Fill fill) {
  // The buffer is filled before it gets a slot, so a failed fill never shows up in the table. On a
  // false return `result` is untouched, which is why callers set their failure value first.
  IBuffer* b = Buffer_NewEmpty();
  if (!fill(b)) {
    delete b;
    return false;
  }
  const int32_t index = Buffer_Adopt(b);
  // Buffer_Adopt has already deleted the object in this case, so it must not be deleted again.
  if (index < 0) return false;
  Buffer_SetRef(result, index);
  return true;
}

// The surface of args[1] after the buffer of args[0]; false after an error.
bool SurfaceArgs(RValue* args, IBuffer** buffer, int32_t* surface) {
  *buffer = Buffer_Arg(args, 0);
  // Returns before the surface argument is read, so a call with both arguments bad reports the
  // buffer.
  if (*buffer == nullptr) return false;
  *surface = QkGetRefChecked(args, 1, kRefTagSurface, nullptr, true, false);
  // Asks whether the surface itself exists, on top of the reference check made by the getter.
  if (!GR_Surface_Exists(*surface)) {
    Code_Error("surface does not exist %d", *surface);
    return false;
  }
  return true;
}

// Passed to the reference getter as its test of whether a slot holds a vertex buffer.
bool ValidVertexBuffer(int32_t slot) { return VertexBuffer_Get(slot) != nullptr; }

// The vertex buffer of args[0], checked in the order the messages are listed;
// the vertex size of its format (0 when the format is gone). Null after an error.
VertexBuffer* VertexSource(RValue* args, const char* prefix, bool copy, int32_t* vertexSize) {
  const int32_t slot = QkGetRefChecked(args, 0, kRefTagVertexBuffer, ValidVertexBuffer, true, false);
  VertexBuffer* vb = VertexBuffer_Get(slot);
  if (vb == nullptr) {
    // `copy` only picks the wording: the copy builtin and the create builtins have their own
    // messages for the same three failures.
    Code_Error(copy ? "%sIllegal Vertex Buffer Index" : "%sSpecified vertex buffer doesn't exist.", prefix);
    return nullptr;
  }
  if (vb->frozen) {
    Code_Error(copy ? "%sCan't copy from frozen vertex buffer." : "%sCan't create buffer from frozen vertex buffer.",
               prefix);
    return nullptr;
  }
  // No vertices, no submitted format (-1) and no memory all count as empty. Past this point,
  // vertexCount is at least 1 and data is not null, which the range check and the copies rely on.
  if (vb->vertexCount <= 0 || vb->submitFormat == -1 || vb->data == nullptr) {
    Code_Error(copy ? "%sCan't copy from empty vertex buffer." : "%sCan't create buffer from empty vertex buffer.",
               prefix);
    return nullptr;
  }
  // A missing format is not reported here. The size becomes 0, and VertexRange raises the error
  // after its checks of the count and the start.
  const VertexFormat* format = VertexFormat_Find(vb->submitFormat);
  *vertexSize = format != nullptr ? format->vertexSize : 0;
  return vb;
}

// start and count checked against the vertex buffer; n the vertices copied.
bool VertexRange(const VertexBuffer* vb, int32_t vertexSize, int32_t start, int32_t count, const char* prefix,
                 int32_t* n) {
  if (count < 1) {
    Code_Error("%sSpecified number of verts invalid.", prefix);
    return false;
  }
  // Once this passes, at least one vertex remains from `start`, so the clipped n below cannot be
  // 0. With 100 vertices, start 90 and count 50 give n = 10: asking for too many shortens the copy
  // and raises no error.
  if (start < 0 || start >= vb->vertexCount) {
    Code_Error("%sSpecified start vertex out of range.", prefix);
    return false;
  }
  if (vertexSize <= 0) {
    Code_Error("%svertex format is invalid.", prefix);
    return false;
  }
  *n = std::min(count, vb->vertexCount - start);
  return true;
}

int32_t CreateFromVertices(RValue& result, const VertexBuffer* vb, int32_t vertexSize, int32_t start, int32_t n,
                           int32_t type, int32_t alignment) {
  // Multiplied in 64 bits, since the product of two int32 values can overflow. A total over
  // INT32_MAX makes no buffer and raises nothing; the caller's reference to -1 stays as the
  // result.
  const int64_t bytes = int64_t(vertexSize) * n;
  if (bytes > INT32_MAX) return -1;
  const int32_t index = Buffer_Create(int32_t(bytes), type, alignment);
  // Buffer_Get gives null for -1, so the single test below covers a refused kind as well as a
  // table that could not grow.
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Code_Error("buffer_create_from_vertex_buffer: Error occurred created buffer");
    return -1;
  }
  // The start is applied to the source pointer, so the copy itself runs from offset 0 to offset 0.
  // With 20-byte vertices, start 10 and n 5 copy 100 bytes from byte 200. Neither growing nor
  // wrapping is asked for, because the buffer was made with exactly this size.
  IBuffer::CopyFromMemory(b, vb->data + int64_t(start) * vertexSize, int32_t(bytes), 0, int32_t(bytes), 0, false,
                          false, false);
  Buffer_SetRef(result, index);
  return index;
}

// One side of a copy: its buffer, or null after "Illegal <side> Buffer Index %d".
IBuffer* CopySide(int32_t index, const char* side) {
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) Code_Error("Illegal %s Buffer Index %d", side, index);
  return b;
}

bool Distinct(const IBuffer* source, const IBuffer* destination) {
  // Compares the objects, not the arguments, so a reference and a plain number that name the same
  // buffer are caught too.
  if (source != destination) return true;
  Code_Error("Source and Destination buffers can't be the same");
  return false;
}

}  // namespace

DATA_BUILTIN(F_BufferSave) {
  Builtin_SetReal(result, 0);
  if (!Builtin_CheckArgc(argc, 2)) return;
  // The same Save call as in the _ext form, with 0 and -1 in place of the script's last two
  // numbers.
  if (IBuffer* b = Buffer_Arg(args, 0)) b->Save(QkGetString(args, 1), 0, -1);
}

DATA_BUILTIN(F_BufferSaveExt) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) b->Save(QkGetString(args, 1), QkGetInt32(args, 2), QkGetInt32(args, 3));
}

DATA_BUILTIN(F_BufferLoad) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 1)) return;
  const char* name = QkGetString(args, 0);
  // The lambda holds only the name's pointer, which is enough because it runs before AdoptFilled
  // returns. A failed load goes to the console and leaves -1 as the result, without a script
  // error.
  if (!AdoptFilled(result, [name](IBuffer* b) { return b->LoadFile(name, 0, -1, 0); })) {
    g_Console->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
  }
}

DATA_BUILTIN(F_BufferLoadExt) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  // Loads into an existing buffer, unlike buffer_load, which makes a new one. The three load
  // builtins share LoadFile: buffer_load fixes all three numbers, this one takes the last from the
  // script, and buffer_load_partial takes all of them.
  if (IBuffer* b = Buffer_Arg(args, 0)) b->LoadFile(QkGetString(args, 1), 0, -1, QkGetInt32(args, 2));
}

DATA_BUILTIN(F_BufferLoadPartial) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) {
    b->LoadFile(QkGetString(args, 1), QkGetInt32(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4));
  }
}

template <bool Save>
void AsyncRequest(RValue& result, int argc, RValue* args) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 4)) return;
  // The request is given the index and not a buffer pointer, and nothing here checks that the
  // index names a buffer.
  const int32_t index = QkGetRef(args, 0, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false);
  const char* name = QkGetString(args, 1);
  const int32_t offset = QkGetInt32(args, 2);
  const int32_t size = QkGetInt32(args, 3);
  // The two calls differ only in direction, and the script gets the returned number as it is.
  const int32_t id = Save ? Buffer_SaveAsync(index, name, offset, size, nullptr, nullptr, 0, true, nullptr)
                          : Buffer_LoadAsync(index, name, offset, size, nullptr, nullptr, 0, true, nullptr);
  Builtin_SetReal(result, id);
}

DATA_BUILTIN(F_BufferSaveAsync) { AsyncRequest<true>(result, argc, args); }
DATA_BUILTIN(F_BufferLoadAsync) { AsyncRequest<false>(result, argc, args); }

DATA_BUILTIN(F_BufferAsyncGroupBegin) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  Buffer_AsyncGroupBegin(QkGetString(args, 0));
}

DATA_BUILTIN(F_BufferAsyncGroupEnd) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 0)) return;
  Builtin_SetReal(result, Buffer_AsyncGroupEnd());
}

DATA_BUILTIN(F_BufferAsyncGroupOption) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  // The argument array is passed on unconverted, so Buffer_AsyncGroupOption does the reading of
  // both arguments.
  Builtin_SetReal(result, Buffer_AsyncGroupOption(args));
}

DATA_BUILTIN(F_BufferCopy) {
  Builtin_SetReal(result, 0);
  if (!Builtin_CheckArgc(argc, 5)) return;
  // The source is resolved and checked before the destination is even read, so with both bad the
  // error names the source.
  IBuffer* source = CopySide(QkGetRef(args, 0, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false), "Source");
  if (source == nullptr) return;
  IBuffer* destination =
      CopySide(QkGetRef(args, 3, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false), "Destination");
  if (destination == nullptr || !Distinct(source, destination)) return;
  source->CopyTo(QkGetInt32(args, 1), QkGetInt32(args, 2), destination, QkGetInt32(args, 4), true);
}

DATA_BUILTIN(F_BufferCopyStride) {
  Builtin_SetReal(result, 0);
  if (!Builtin_CheckArgc(argc, 8)) return;
  IBuffer* source = CopySide(QkGetInt32(args, 0), "Source");
  if (source == nullptr) return;
  const int32_t size = QkGetInt32(args, 2);
  // Size and count are tested before the destination is looked up, which fixes the order of the
  // errors. Zero passes both tests and is left to Buffer_CopyStride.
  if (size < 0) {
    Code_Error("Size cannot be a negative number");
    return;
  }
  const int32_t count = QkGetInt32(args, 4);
  if (count < 0) {
    Code_Error("Count cannot be a negative number");
    return;
  }
  IBuffer* destination = CopySide(QkGetInt32(args, 5), "Destination");
  if (destination == nullptr || !Distinct(source, destination)) return;
  Buffer_CopyStride(source, QkGetInt32(args, 1), size, QkGetInt32(args, 3), count, destination, QkGetInt32(args, 6),
                    QkGetInt32(args, 7));
}

DATA_BUILTIN(F_BufferFill) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) {
    // The order changes here: the script passes its size last, but Fill takes it right after the
    // offset, ahead of the type. The value goes in as an RValue, so Fill can encode it for that
    // type.
    b->Fill(QkGetInt32(args, 1), QkGetInt32(args, 4), QkGetInt32(args, 2), &args[3], -1, true);
  }
}

// The method is a template argument, so the four builtins below share one body. The chosen method
// writes straight into `result`, which gets no default here, so a bad buffer leaves it as it came
// in.
template <void (IBuffer::*Digest)(RValue*, int32_t, int32_t)>
void DigestBuiltin(RValue& result, int argc, RValue* args) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) (b->*Digest)(&result, QkGetInt32(args, 1), QkGetInt32(args, 2));
}

DATA_BUILTIN(F_BufferMd5) { DigestBuiltin<&IBuffer::MD5>(result, argc, args); }
DATA_BUILTIN(F_BufferSha1) { DigestBuiltin<&IBuffer::SHA1>(result, argc, args); }
DATA_BUILTIN(F_BufferCrc32) { DigestBuiltin<&IBuffer::CRC32>(result, argc, args); }
DATA_BUILTIN(F_BufferBase64Encode) { DigestBuiltin<&IBuffer::Base64Encode>(result, argc, args); }

DATA_BUILTIN(F_BufferBase64Decode) {
  // The failure value is a buffer reference with index -1, not the number -1 that buffer_load
  // gives. A failed decode leaves it in place and raises nothing.
  Buffer_SetRef(result, -1);
  if (!Builtin_CheckArgc(argc, 1)) return;
  const char* text = QkGetString(args, 0);
  AdoptFilled(result, [text](IBuffer* b) { return b->Base64Decode(text, 0, -1); });
}

DATA_BUILTIN(F_BufferBase64DecodeExt) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  // Decodes into an existing buffer, with the script's third argument passed where
  // buffer_base64_decode uses 0.
  if (IBuffer* b = Buffer_Arg(args, 0)) b->Base64Decode(QkGetString(args, 1), QkGetInt32(args, 2), -1);
}

DATA_BUILTIN(F_BufferGetSurface) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  IBuffer* b = nullptr;
  int32_t surface = -1;
  if (!SurfaceArgs(args, &b, &surface)) return;
  // GetSurface takes no offset, so the script's offset is handed over through the position. This
  // moves the script's own position as a side effect, and a negative offset becomes 0.
  b->Seek(BUFFER_SEEK_START, QkGetInt32(args, 2));
  b->GetSurface(surface);
}

DATA_BUILTIN(F_BufferGetSurfaceDepth) {
  Builtin_SetBool(result, false);
  if (!Builtin_CheckArgc(argc, 3)) return;
  IBuffer* b = nullptr;
  int32_t surface = -1;
  if (!SurfaceArgs(args, &b, &surface)) return;
  b->Seek(BUFFER_SEEK_START, QkGetInt32(args, 2));
  Builtin_SetBool(result, b->GetSurfaceDepth(surface));
}

DATA_BUILTIN(F_BufferSetSurface) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  IBuffer* b = nullptr;
  int32_t surface = -1;
  // In this direction the offset is an argument of the method, so no seek is needed first.
  if (SurfaceArgs(args, &b, &surface)) b->SetSurface(surface, QkGetInt32(args, 2));
}

DATA_BUILTIN(F_BufferSetSurfaceDepth) {
  Builtin_SetBool(result, false);
  if (!Builtin_CheckArgc(argc, 3)) return;
  IBuffer* b = nullptr;
  int32_t surface = -1;
  if (SurfaceArgs(args, &b, &surface)) Builtin_SetBool(result, b->SetSurfaceDepth(surface, QkGetInt32(args, 2)));
}

// buffer_create_from_vertex_buffer (all vertices) and its _ext twin (a range).
template <bool Ext>
void CreateFromVertexBuffer(RValue& result, int argc, RValue* args) {
  Buffer_SetRef(result, -1);
  if (!Builtin_CheckArgc(argc, Ext ? 5 : 3)) return;
  const char* prefix = Ext ? "buffer_create_from_vertex_buffer_ext: " : "buffer_create_from_vertex_buffer: ";
  int32_t vertexSize = 0;
  VertexBuffer* vb = VertexSource(args, prefix, false, &vertexSize);
  if (vb == nullptr) return;
  const int32_t alignment = QkGetInt32(args, 2);
  // Checked here, before any memory is asked for, with the same bounds as buffer_create;
  // Buffer_Create itself tests only the kind.
  if (alignment < 1 || alignment > 1024) {
    Code_Error("%sIllegal alignment size", prefix);
    return;
  }
  // Without _ext the whole buffer; a vertex buffer whose format is gone has no
  // vertex size to copy by in either form.
  const int32_t start = Ext ? QkGetInt32(args, 3) : 0;
  int32_t n = 0;
  // Without _ext, start is 0 and the count is the vertex count, which VertexSource has shown to be
  // at least 1, so only the missing-format check can still fail.
  if (!VertexRange(vb, vertexSize, start, Ext ? QkGetInt32(args, 4) : vb->vertexCount, prefix, &n)) return;
  CreateFromVertices(result, vb, vertexSize, start, n, QkGetInt32(args, 1), alignment);
}

DATA_BUILTIN(F_BufferCreateFromVertexBuffer) { CreateFromVertexBuffer<false>(result, argc, args); }
DATA_BUILTIN(F_BufferCreateFromVertexBufferExt) { CreateFromVertexBuffer<true>(result, argc, args); }

DATA_BUILTIN(F_BufferCopyFromVertexBuffer) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  const char* prefix = "buffer_copy_from_vertex_buffer: ";
  const int32_t start = QkGetInt32(args, 1);
  const int32_t count = QkGetInt32(args, 2);
  // Only the index is taken here. The buffer is looked up after the vertex checks, so a bad vertex
  // buffer or range is reported before a bad destination.
  const int32_t di = QkGetRef(args, 3, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false);
  const int32_t destinationOffset = QkGetInt32(args, 4);
  int32_t vertexSize = 0;
  VertexBuffer* vb = VertexSource(args, prefix, true, &vertexSize);
  if (vb == nullptr) return;
  int32_t n = 0;
  if (!VertexRange(vb, vertexSize, start, count, prefix, &n)) return;
  IBuffer* destination = Buffer_Get(di);
  if (destination == nullptr) {
    Code_Error("%sIllegal Destination Buffer Index", prefix);
    return;
  }
  // The 64-bit total also guards the 32-bit products below: start + n never exceeds the vertex
  // count, so start * vertexSize and n * vertexSize both stay within a total that fits.
  const int64_t total = int64_t(vertexSize) * vb->vertexCount;
  if (total > INT32_MAX) return;
  // Describes the whole vertex block as the source and selects the range by offset and length:
  // with 24-byte vertices, start 10 and n 5 give offset 240 and 120 bytes. Growing is allowed for
  // a grow buffer and also for a buffer of any kind whose size is 0; wrapping is allowed only for
  // a wrap buffer.
  IBuffer::CopyFromMemory(destination, vb->data, int32_t(total), start * vertexSize, n * vertexSize,
                          destinationOffset, destination->type == BUFFER_GROW || destination->size == 0,
                          destination->type == BUFFER_WRAP, false);
}

// buffer_compress and buffer_decompress: a new buffer of the source's kind.
template <bool Compress>
void Transform(RValue& result, int argc, RValue* args) {
  Buffer_SetRef(result, -1);
  if (!Builtin_CheckArgc(argc, Compress ? 3 : 1)) return;
  const int32_t index = QkGetRef(args, 0, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false);
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Code_Error(Compress ? "Error in buffer_compress(): Illegal Buffer Index"
                        : "Error in buffer_decompress(): Illegal Buffer Index");
    return;
  }
  int32_t length = 0;
  // The block comes back as memory this function must dispose of: it is either freed below or
  // handed on with `owns` set.
  uint8_t* block = Compress ? b->Compress(QkGetInt32(args, 1), QkGetInt32(args, 2), &length) : b->Decompress(&length);
  // Null and zero length both count as failure. The block is released and the script keeps the
  // reference to -1, with no error raised.
  if (block == nullptr || length == 0) {
    MemoryManager::Free(block);
    return;
  }
  // A fast buffer copies the block in and frees it; others take it over.
  const int32_t made = Buffer_CreateFromMemory(block, length, true, int32_t(b->type), b->alignment);
  // When the table cannot grow, Buffer_Adopt has already deleted the new buffer, so nothing is
  // left to release here.
  if (made >= 0) Buffer_SetRef(result, made);
}

DATA_BUILTIN(F_BufferCompress) { Transform<true>(result, argc, args); }
DATA_BUILTIN(F_BufferDecompress) { Transform<false>(result, argc, args); }
