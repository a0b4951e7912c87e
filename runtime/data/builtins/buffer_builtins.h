// The buffer builtin family: Buffer_RegisterBuiltins (the "Buffers.." step)
// makes "g_pBufferMutex" and "Buffer_Alloc" and registers the rows in order.
// The bodies live in buffer_builtins.cpp (table, typed access) and
// buffer_bulk_builtins.cpp (files, copies, digests, compression, transfers).
#pragma once

#include "runtime/data/buffer.h"
#include "runtime/data/builtins/builtin_support.h"

void Buffer_RegisterBuiltins();

// The buffer of args[i] (a buffer reference or an index): the reference getter's
// errors, then "Illegal Buffer Index %d" for an empty slot; null after an error.
IBuffer* Buffer_Arg(RValue* args, int i, int32_t* index = nullptr);
// A buffer reference result.
void Buffer_SetRef(RValue& result, int32_t index);

DATA_BUILTIN(F_BufferSave);
DATA_BUILTIN(F_BufferSaveExt);
DATA_BUILTIN(F_BufferLoad);
DATA_BUILTIN(F_BufferLoadExt);
DATA_BUILTIN(F_BufferLoadPartial);
DATA_BUILTIN(F_BufferSaveAsync);
DATA_BUILTIN(F_BufferLoadAsync);
DATA_BUILTIN(F_BufferAsyncGroupBegin);
DATA_BUILTIN(F_BufferAsyncGroupEnd);
DATA_BUILTIN(F_BufferAsyncGroupOption);
DATA_BUILTIN(F_BufferCopy);
DATA_BUILTIN(F_BufferCopyStride);
DATA_BUILTIN(F_BufferFill);
DATA_BUILTIN(F_BufferMd5);
DATA_BUILTIN(F_BufferSha1);
DATA_BUILTIN(F_BufferCrc32);
DATA_BUILTIN(F_BufferBase64Encode);
DATA_BUILTIN(F_BufferBase64Decode);
DATA_BUILTIN(F_BufferBase64DecodeExt);
DATA_BUILTIN(F_BufferGetSurface);
DATA_BUILTIN(F_BufferGetSurfaceDepth);
DATA_BUILTIN(F_BufferSetSurface);
DATA_BUILTIN(F_BufferSetSurfaceDepth);
DATA_BUILTIN(F_BufferCreateFromVertexBuffer);
DATA_BUILTIN(F_BufferCreateFromVertexBufferExt);
DATA_BUILTIN(F_BufferCopyFromVertexBuffer);
DATA_BUILTIN(F_BufferCompress);
DATA_BUILTIN(F_BufferDecompress);
