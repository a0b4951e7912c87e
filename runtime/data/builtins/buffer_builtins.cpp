/*
 * Exposes the buffer table and IBuffer's typed access to scripts as builtins. A typical body sets
 * a default result, checks the argument count, resolves the first argument to a buffer and passes
 * the converted arguments to an IBuffer method; an early return then leaves the default in place.
 * Buffer_Arg raises an error for a bad buffer, while Probe stays quiet for the builtins that only
 * ask about one. Buffer_RegisterBuiltins has to run first: it makes the mutexes and adds both row
 * tables, which also name bodies defined in buffer_bulk_builtins.cpp.
 */
#include "runtime/data/builtins/buffer_builtins.h"

#include <algorithm>

#include "runtime/builtins/builtin_families.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

IBuffer* Buffer_Arg(RValue* args, int i, int32_t* index) {
  const int32_t n = QkGetRef(args, i, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false);
  // The index is handed out even when no buffer is found, so a caller can still use it.
  if (index != nullptr) *index = n;
  IBuffer* b = Buffer_Get(n);
  if (b == nullptr) Code_Error("Illegal Buffer Index %d", n);
  return b;
}

void Buffer_SetRef(RValue& result, int32_t index) {
  RValue_Free(&result);
  RValue_SetRef(&result, kRefTagBuffer, index);
}

namespace {

DATA_BUILTIN(F_BufferCreate) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 3)) return;
  const int32_t size = QkGetInt32(args, 0);
  const int32_t type = QkGetInt32(args, 1);
  const int32_t alignment = QkGetInt32(args, 2);
  // Size and alignment are checked here because Buffer_Create checks only the kind. A size of 0 is
  // allowed, and so are both ends of the range 1 to 1024.
  if (size < 0) {
    Code_Error("buffer_create: Illegal size %d", size);
    return;
  }
  if (alignment < 1 || alignment > 1024) {
    Code_Error("buffer_create: Illegal alignment size %d", alignment);
    return;
  }
  const int32_t index = Buffer_Create(size, type, alignment);
  // On failure the result stays the number -1; on success it becomes a buffer reference.
  if (index >= 0) Buffer_SetRef(result, index);
}

DATA_BUILTIN(F_BufferDelete) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  const int32_t index = QkGetRef(args, 0, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false);
  int32_t users = 0;
  {
    // The lock covers the lookup, the use count and the deletion, so no other thread can delete
    // the buffer in between. Buffer_Delete takes the same mutex again, so it must be one that its
    // holder can re-enter.
    MutexGuard guard(Buffer_AllocMutex());
    IBuffer* b = Buffer_Get(index);
    // Deleting a buffer that does not exist is silently ignored, unlike most uses of a bad index.
    if (b == nullptr) return;
    users = b->useCount;
    if (users <= 0) Buffer_Delete(index);
  }
  // Raised after "Buffer_Alloc" is released.
  if (users > 0) Code_Error("Cannot delete buffer, it's in use by %d others", users);
}

DATA_BUILTIN(F_BufferWrite) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 3)) return;
  IBuffer* b = Buffer_Arg(args, 0);
  if (b == nullptr) return;
  const int32_t type = QkGetInt32(args, 1);
  if (RValue_Kind(&args[2]) == VALUE_UNDEFINED) {
    Code_Error("%s: argument 3 incorrect type (%s) expecting a Number (QkGR)", Function_GetName(g_CurrentBuiltin),
               RValue_GetKindName(&args[2]));
  }
  Builtin_SetReal(result, b->Write(type, &args[2]));
}

DATA_BUILTIN(F_BufferRead) {
  Builtin_SetReal(result, 0);
  if (!Builtin_CheckArgc(argc, 2)) return;
  IBuffer* b = Buffer_Arg(args, 0);
  if (b == nullptr) return;
  const int32_t code = b->Read(QkGetInt32(args, 1), &result);
  // Only a read past the end raises the error. An unknown type also gives a failing code, but Read
  // leaves a plain 0 for it, so the script gets 0 without an error.
  if (code != kBufferOk && RValue_Kind(&result) == VALUE_REAL && result.real == kBufferReadPastEnd) {
    Builtin_SetReal(result, 0);
    Code_Error("Attempting to read from outside the buffer, returning 0");
  }
}

DATA_BUILTIN(F_BufferPoke) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) b->Poke(QkGetInt32(args, 1), QkGetInt32(args, 2), &args[3]);
}

DATA_BUILTIN(F_BufferPeek) {
  RValue_Free(&result);
  // Peek leaves its output alone when the offset is out of range, so this is the value the script
  // then sees.
  RValue_SetUndefined(&result);
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) b->Peek(QkGetInt32(args, 1), QkGetInt32(args, 2), &result);
}

DATA_BUILTIN(F_BufferSeek) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 3)) return;
  // The script gets the position after clamping or wrapping, which may differ from the one it
  // asked for.
  if (IBuffer* b = Buffer_Arg(args, 0)) Builtin_SetReal(result, b->Seek(QkGetInt32(args, 1), QkGetInt32(args, 2)));
}

// The buffer a probing builtin names, or null; never raises.
IBuffer* Probe(const RValue* args) {
  // Only kinds that can stand for an index go on to the lookup. Anything else, such as undefined,
  // simply means no buffer.
  switch (RValue_Kind(&args[0])) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return Buffer_Get(Builtin_QuietIndex(args, 0, kRefTagBuffer));
    default:
      return nullptr;
  }
}

DATA_BUILTIN(F_BufferExists) {
  Builtin_SetBool(result, false);
  if (!Builtin_CheckArgc(argc, 1)) return;
  Builtin_SetBool(result, Probe(args) != nullptr);
}

// One body serves buffer_get_alignment (true) and buffer_get_type (false). A missing buffer gives
// -1 without an error, whereas the measuring builtins below raise one.
template <bool Alignment>
DATA_BUILTIN(F_BufferGetProperty) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (IBuffer* b = Probe(args)) Builtin_SetReal(result, Alignment ? b->alignment : int32_t(b->type));
}

// buffer_get_size, buffer_tell, buffer_get_used_size.
template <int What>
DATA_BUILTIN(F_BufferMeasure) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 1)) return;
  IBuffer* b = Buffer_Arg(args, 0);
  if (b == nullptr) return;
  Builtin_SetReal(result, What == 0 ? b->size : (What == 1 ? b->position : b->usedSize));
}

DATA_BUILTIN(F_BufferResize) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  if (IBuffer* b = Buffer_Arg(args, 0)) b->Resize(QkGetInt32(args, 1));
}

DATA_BUILTIN(F_BufferSizeof) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  Builtin_SetReal(result, Buffer_SizeOf(QkGetInt32(args, 0)));
}

DATA_BUILTIN(F_BufferGetAddress) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  IBuffer* b = Buffer_Arg(args, 0);
  if (b == nullptr) return;
  RValue_Free(&result);
  // This is the buffer's own memory, not a copy, so the pointer is good only while the buffer
  // keeps that block; deleting the buffer ends it.
  result.ptr = b->data;
  result.flags = 0;
  result.kind = VALUE_PTR;
}

DATA_BUILTIN(F_BufferSetUsedSize) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  IBuffer* b = Buffer_Arg(args, 0);
  if (b == nullptr) return;
  const int32_t n = QkGetInt32(args, 1);
  if (n < 0) {
    Code_Error("Illegal size passed to buffer_set_used_size %d", n);
    return;
  }
  // The used size can only be raised, and never beyond the size. With 40 used of 100, passing 20
  // leaves 40, passing 60 gives 60 and passing 500 gives 100.
  b->usedSize = std::min(std::max(b->usedSize, uint32_t(n)), b->size);
}

// One value only when it fits before the end of the buffer's size; -1 otherwise,
// with nothing read and no error (the game's received messages are read this
// way: a field cut short must not stop the handler). A string's size counts as
// 0, so only a read that starts at or past the end is refused.
DATA_BUILTIN(F_BufferReadSafe) {
  Builtin_SetReal(result, -1);
  if (!Builtin_CheckArgc(argc, 2)) return;
  IBuffer* b = Buffer_Arg(args, 0);
  if (b == nullptr) return;
  const int32_t type = QkGetInt32(args, 1);
  // Summed in 64 bits from the unaligned position. A 4-byte type at position 6 of an 8-byte buffer
  // ends at 10, so it is refused and the position does not move.
  const int64_t end = int64_t(b->position) + Buffer_SizeOf(type);
  const bool text = type == BUFFER_STRING || type == BUFFER_TEXT;
  if (end > int64_t(b->size) || (text && end >= int64_t(b->size))) return;
  const int32_t code = b->Read(type, &result);
  // The check above does not see alignment. With size 7, alignment 4 and position 5, a 2-byte type
  // ends at 7 and passes, but Read first aligns to 8 and finds nothing there.
  if (code != kBufferOk && RValue_Kind(&result) == VALUE_REAL && result.real == kBufferReadPastEnd) {
    Builtin_SetReal(result, -1);  // alignment carried the read past the end
  }
}

// The seek bases and the unterminated text type, as the numbers scripts pass.
template <int32_t Value>
DATA_BUILTIN(F_BufferConstant) {
  // Takes no arguments and checks none; the value is fixed by the template parameter in the row.
  Builtin_SetReal(result, Value);
}

// The last number in a row is the argument count, and it matches the one that the body passes to
// Builtin_CheckArgc, so change both together.
const BuiltinFunction kRows[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_load_partial", F_BufferLoadPartial, 5},
    {"buffer_save_async", F_BufferSaveAsync, 4},
    {"buffer_load_async", F_BufferLoadAsync, 4},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
    {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_copy_stride", F_BufferCopyStride, 8},
    {"buffer_exists", F_BufferExists, 1},
    {"buffer_get_type", F_BufferGetProperty<false>, 1},
    {"buffer_get_alignment", F_BufferGetProperty<true>, 1},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_get_size", F_BufferMeasure<0>, 1},
    {"buffer_tell", F_BufferMeasure<1>, 1},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_md5", F_BufferMd5, 3},
    {"buffer_sha1", F_BufferSha1, 3},
    {"buffer_crc32", F_BufferCrc32, 3},
    {"buffer_base64_encode", F_BufferBase64Encode, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_get_surface", F_BufferGetSurface, 3},
    {"buffer_get_surface_depth", F_BufferGetSurfaceDepth, 3},
    {"buffer_set_surface", F_BufferSetSurface, 3},
    {"buffer_set_surface_depth", F_BufferSetSurfaceDepth, 3},
    {"buffer_get_used_size", F_BufferMeasure<2>, 1},
    {"buffer_set_used_size", F_BufferSetUsedSize, 2},
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
    {"buffer_compress", F_BufferCompress, 3},
    {"buffer_decompress", F_BufferDecompress, 1},
};

// Names the game data gives this family after its own builtins.
const BuiltinFunction kGameDataRows[] = {
    {"buffer_read_s", F_BufferReadSafe, 2},
    {"buffer_seek_start", F_BufferConstant<BUFFER_SEEK_START>, 0},
    {"buffer_seek_end", F_BufferConstant<BUFFER_SEEK_END>, 0},
    {"buffer_seek_relative", F_BufferConstant<BUFFER_SEEK_RELATIVE>, 0},
    {"buffer_text", F_BufferConstant<BUFFER_TEXT>, 0},
};

}  // namespace

void Buffer_RegisterBuiltins() {
  // Created only when absent, so a repeated call keeps the mutex that others may already hold.
  if (g_pBufferMutex == nullptr) g_pBufferMutex = new Mutex("g_pBufferMutex");
  // Called only for its effect: the first call creates the table's mutex, here during registration
  // and not in the middle of a script.
  Buffer_AllocMutex();
  Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0]));
  Builtin_AddRows(kGameDataRows, int(sizeof kGameDataRows / sizeof kGameDataRows[0]));
}
