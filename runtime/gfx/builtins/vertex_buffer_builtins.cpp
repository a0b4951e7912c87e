// Vertex buffers as scripts handle them: create, delete, begin and end the
// builder, submit (copied into the batch, or drawn from the device when
// frozen), freeze, and the queries.
#include <algorithm>
#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

int32_t VertexBuffer_Arg(const RValue* args, int index) {
  return QkGetRefValue(args, index, kVertexBufferRefTag, false);
}

namespace {

constexpr uint32_t kDefaultCapacity = 32768;
constexpr uint32_t kMinimumCapacity = 256;
// The size a script asks for is a first reservation: writes grow the buffer past
// it, so a mistaken huge one is not taken from the machine at once.
constexpr uint32_t kLargestFirstCapacity = uint32_t(64) << 20;

// The buffer of the slot when it exists and is not frozen; null otherwise.
VertexBuffer* OpenSlot(int32_t slot) {
  VertexBuffer* vb = VertexBuffer_Get(slot);
  return vb != nullptr && !vb->frozen ? vb : nullptr;
}
VertexBuffer* Open(const RValue* args) { return OpenSlot(VertexBuffer_Arg(args, 0)); }

// vertex_begin once its buffer is known to be open.
void Begin(VertexBuffer* vb, int32_t handle) {
  const VertexFormat* format = VertexFormat_Find(handle);
  if (format == nullptr) {
    Code_Error("Illegal vertex format specified");
    return;
  }
  vb->writtenMask = 0;
  vb->activeFormat = handle;
  vb->elementsPerVertex = format->elementCount;
  vb->writeOffset = 0;
  vb->vertexCount = 0;
  vb->elementCounter = 0;
}

void End(VertexBuffer* vb) {
  if (vb == nullptr) {
    Code_Error("Illegal vertex buffer specified.");
    return;
  }
  if (vb->writtenMask != 0 || vb->elementCounter != 0) {
    Code_Error("Must finish writing vertex before end.");
    return;
  }
  vb->submitFormat = vb->activeFormat;
  vb->activeFormat = -1;
}

BUILTIN(F_VertexCreateBuffer) {
  if (argc != 0) {
    Code_Error("vertex_create_buffer: Illegal argument count");
    Result_SetRef(result, kVertexBufferRefTag, -1);
    return;
  }
  Result_SetRef(result, kVertexBufferRefTag, VertexBuffer_Create(kDefaultCapacity));
}

BUILTIN(F_VertexCreateBufferExt) {
  const uint32_t size = std::clamp(QkGetUint32(args, 0), kMinimumCapacity, kLargestFirstCapacity);
  Result_SetRef(result, kVertexBufferRefTag, VertexBuffer_Create(size));
}

BUILTIN(F_VertexDeleteBuffer) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("vertex_delete_buffer: Illegal argument count");
    return;
  }
  if (!VertexBuffer_Delete(VertexBuffer_Arg(args, 0))) Code_Error("vertex_delete_buffer: Invalid vertex buffer specified");
}

BUILTIN(F_VertexBegin) {
  VertexBuffer* vb = Open(args);
  if (vb == nullptr) {
    Code_Error("Illegal vertex buffer specified");
    return;
  }
  // The format is read only once the buffer has passed.
  Begin(vb, VertexFormat_Arg(args, 1));
}

BUILTIN(F_VertexEnd) { End(Open(args)); }

// The texture a submit names, -1 for none: a texture id whose page a
// synchronous request makes resident, or a page entry the engine handed out
// (pointer or number alike) whose page can be made resident. Anything else
// raises the error: no value a script makes up is read as an address.
bool SubmitTexture(const RValue* args, int index, Texture** out) {
  *out = nullptr;
  const intptr_t value = QkGetPtrOrInt(args, index);
  if (value == -1) return true;
  const int32_t id = TextureHandle_Id(value);
  const TexturePage* page = id >= 0 && GR_Texture_RequestLoad(id, false, true, true, true) ? GR_Texture_Lookup(id) : nullptr;
  if (page == nullptr || page->texture == nullptr || page->borrowed) {
    Code_Error("vertex_submit: trying to use a texture that does not exist");
    return false;
  }
  *out = page->texture;
  return true;
}

void Submit(RValue& result, int argc, const RValue* args, bool ext) {
  const char* prefix = ext ? "vertex_submit_ext:" : "vertex_submit:";
  Result_SetReal(result, -1);
  if (argc != (ext ? 5 : 3)) {
    Code_Error("%s Illegal argument count", prefix);
    return;
  }
  VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  if (vb == nullptr) {
    Code_Error("%s Illegal vertex buffer specified.", prefix);
    return;
  }
  if (vb->submitFormat == -1) {
    Code_Error("%s Must finish with vertex_end() before submitting.", prefix);
    return;
  }
  const int32_t type = QkGetInt32(args, 1);
  if (type < 1 || type > (vb->frozen ? 5 : 6)) {
    Code_Error("%s Primitive type error.", prefix);
    return;
  }
  int32_t first = 0, number = -1;
  if (ext) {
    first = QkGetInt32(args, 3);
    number = QkGetInt32(args, 4);
    if (first < 0) {
      Code_Error("vertex_submit_ext: offset cannot be a negative number!");
      return;
    }
  }
  Texture* texture;
  if (!SubmitTexture(args, 2, &texture)) return;
  if (!VertexBuffer_Submit(vb, type, texture, first, number)) Code_Error("vertex_submit: vertex format invalid");
}

BUILTIN(F_VertexSubmit) { Submit(result, argc, args, false); }
BUILTIN(F_VertexSubmitExt) { Submit(result, argc, args, true); }

// Release mode: no checks but the negative offset of the _ext form and the
// submit's own refusal of a slot without a buffer; the texture is still one
// the engine knows, so the call stays safe.
void SubmitFast(RValue& result, int argc, const RValue* args, bool ext) {
  Result_SetReal(result, -1);
  const int32_t first = ext && argc > 3 ? QkGetInt32(args, 3) : 0;
  const int32_t number = ext && argc > 4 ? QkGetInt32(args, 4) : -1;
  if (first < 0) {
    Code_Error("vertex_submit_ext: offset cannot be a negative number!");
    return;
  }
  VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  // The submit itself refuses a slot without a buffer.
  if (vb == nullptr) {
    Code_Error("Vertex Submit being passed an invalid buffer index");
    return;
  }
  Texture* texture;
  if (argc < 3 || !SubmitTexture(args, 2, &texture)) return;
  if (!VertexBuffer_Submit(vb, QkGetInt32(args, 1), texture, first, number)) {
    Code_Error("vertex_submit: vertex format invalid");
  }
}

BUILTIN(F_VertexSubmitFast) { SubmitFast(result, argc, args, false); }
BUILTIN(F_VertexSubmitExtFast) { SubmitFast(result, argc, args, true); }

BUILTIN(F_VertexFreeze) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("vertex_freeze: Illegal argument count");
    return;
  }
  VertexBuffer* vb = Open(args);
  if (vb == nullptr) {
    Code_Error("vertex_freeze: Illegal vertex buffer specified.");
    return;
  }
  if (vb->activeFormat != -1) {
    Code_Error("vertex_freeze: must end the vertex builder first");
    return;
  }
  Result_SetReal(result, VertexBuffer_Freeze(vb));
}

// Release mode: frozen without the builder check; a buffer that does not
// exist or is frozen already gives -1.
BUILTIN(F_VertexFreezeFast) {
  VertexBuffer* vb = Open(args);
  Result_SetReal(result, vb != nullptr ? VertexBuffer_Freeze(vb) : -1);
}

BUILTIN(F_VertexGetNumber) {
  Result_SetReal(result, 0);
  if (argc != 1) {
    Code_Error("vertex_get_number: Illegal argument count");
    return;
  }
  const VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  if (vb == nullptr) {
    Code_Error("vertex_get_number: specified vertex buffer doesn't exists");
    return;
  }
  Result_SetReal(result, vb->vertexCount);
}

BUILTIN(F_VertexGetBufferSize) {
  Result_SetReal(result, -1);
  const VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Arg(args, 0));
  if (vb == nullptr) {
    Code_Error("Vertex Buffer index is out of range");
    return;
  }
  Result_SetReal(result, vb->capacity);
}

BUILTIN(F_VertexBufferExists) {
  Result_SetBool(result, VertexBuffer_Get(QkGetRefValue(args, 0, kVertexBufferRefTag, true)) != nullptr);
}

const BuiltinRow kRows[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
};

const BuiltinRow kSubmitRows[] = {
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_submit_ext", F_VertexSubmitExt, 5},
    {"vertex_freeze", F_VertexFreeze, 1},
    {"vertex_get_number", F_VertexGetNumber, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
    {"vertex_buffer_exists", F_VertexBufferExists, 1},
};

}  // namespace

void VertexBuffer_Begin(int32_t slot, int32_t formatHandle) {
  VertexBuffer* vb = OpenSlot(slot);
  if (vb == nullptr) {
    Code_Error("Illegal vertex buffer specified");
    return;
  }
  Begin(vb, formatHandle);
}

void VertexBuffer_End(int32_t slot) { End(OpenSlot(slot)); }

BuiltinGroup VertexBuffer_Builtins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup VertexBuffer_SubmitBuiltins() { return BuiltinGroup_Of(kSubmitRows); }

void VertexBuffer_SetValidation(bool on) {
  VertexWriter_SetValidation(on);
  Function_Replace("vertex_submit", on ? F_VertexSubmit : F_VertexSubmitFast);
  Function_Replace("vertex_submit_ext", on ? F_VertexSubmitExt : F_VertexSubmitExtFast);
  Function_Replace("vertex_freeze", on ? F_VertexFreeze : F_VertexFreezeFast);
}
