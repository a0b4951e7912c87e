// The script functions of shaders and texture stages ("Shaders.." family).
#include <algorithm>
#include <vector>

#include "runtime/builtins/builtin_families.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/array_ref.h"

namespace {

// The type tag of shader references. Arguments are checked against it and shader_current hands it
// out, so what shader_current returns can go straight back into shader_set.
constexpr int32_t kRefTagShader = 0x1000008;

// A shader argument checked against the table (the getter's reference errors).
Shader* ShaderArg(RValue* args, int index) {
  // Resolves the argument to a table index first and then to the record. The record can be null,
  // so each caller tests it before use.
  return Shader_Get(QkGetRef(args, index, kRefTagShader, Shader_Count(), nullptr, false, false));
}

// Flush, and apply a change that is still pending, before a uniform is sent.
void UniformPreamble() {
  // Geometry batched so far belongs with the old uniform values, so it is drawn before they
  // change. GL sends uniforms to the program in use, so a shader that is still waiting must then
  // be applied, or the value would go to the previous one.
  Graphics::Flush();
  if (Shader_ChangePending()) Shader_Apply();
}

// direct: compiled code's form, whose arguments are plain values.
void SetUniformValues(RValue* args, int argc, bool integer, bool direct = false) {
  // Only the handle is required. With nothing after it n is 0, and the send is still made with no
  // values.
  if (!Builtin_HasArguments(argc, 1, integer ? "shader_set_uniform_i" : "shader_set_uniform_f")) return;
  const int32_t handle = direct ? RValue_ToInt32(&args[0]) : QkGetInt32(args, 0);
  double values[4] = {};
  // At most four values go out, the size of the largest vector. An argc of 3 gives n = 2; an argc
  // of 7 gives n = 4 and the last two arguments are ignored.
  const int32_t n = argc - 1 < 4 ? argc - 1 : 4;
  for (int32_t i = 0; i < n; ++i) {
    const RValue* v = &args[i + 1];
    // In the script form integers are read as reals too and left for Shader_SetUniformI to
    // convert. The direct form converts them here; a double holds each int32 exactly, so the
    // detour through values loses nothing.
    values[i] = !direct ? QkGetReal(args, i + 1) : integer ? double(RValue_ToInt32(v)) : RValue_ToReal(v);
  }
  UniformPreamble();
  if (integer) {
    Shader_SetUniformI(handle, n, values);
  } else {
    Shader_SetUniformFValues(handle, n, values);
  }
}

// The array argument (kind exactly array) or null after "Illegal argument type".
ArrayRef* ArrayArg(RValue* args, int index) {
  // An array value without storage is refused as well, so callers can dereference the result after
  // a single null test.
  if (RValue_Kind(&args[index]) != VALUE_ARRAY || args[index].arr == nullptr) {
    Code_Error("Illegal argument type");
    return nullptr;
  }
  return args[index].arr;
}

// The values of one uniform call: on the stack for arrays of an ordinary size
// (no allocation per call), on the heap only past it. Zero-filled.
template <class T>
class UniformValues {
 public:
  explicit UniformValues(size_t n) {
    // The vector is resized before its address is taken, since resizing later would move the data.
    // A count of 256 still fits the stack; 257 goes to the heap.
    if (n > kOnStack) m_heap.resize(n);
    m_data = n > kOnStack ? m_heap.data() : m_stack;
    // m_stack starts uninitialised, so without this fill the padding elements that callers never
    // write would hold garbage. Only the first n elements are cleared, and there is no bounds
    // check past them.
    std::fill(m_data, m_data + n, T{});
  }
  // m_data may point into the object's own m_stack, so a copy would keep pointing at the storage
  // of the original.
  UniformValues(const UniformValues&) = delete;
  UniformValues& operator=(const UniformValues&) = delete;
  T* data() { return m_data; }
  T& operator[](size_t i) { return m_data[i]; }

 private:
  // Counted with the padding: a float array of 252 elements plus its 4 zeros still stays on the
  // stack.
  static constexpr size_t kOnStack = 256;
  T m_stack[kOnStack];
  std::vector<T> m_heap;
  T* m_data = nullptr;
};

// The texture record of a handle (a texture id or a page entry the engine
// handed out) after a synchronous residency request; null when the handle names
// no texture, or one that is missing or not resident.
const TexturePage* TextureOfHandle(intptr_t handle) {
  // The order matters: a negative id must not reach the table, and the load is requested before
  // the record is fetched, so the caller gets a record whose texture is loaded.
  const int32_t id = TextureHandle_Id(handle);
  if (id < 0 || !GR_Texture_RequestLoad(id, false, true, true, true)) return nullptr;
  return GR_Texture_Get(id, false, true, true, true);
}

void F_ShaderSet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  // Out of range is Shader_Set's own error; only the type is checked here.
  Shader_Set(QkGetRef(args, 0, kRefTagShader, Shader_Count(), nullptr, true, false));
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetRef(args, 0, kRefTagShader, Shader_Count(), nullptr, false, false);
  RValue_SetString(&result, Shader_GetName(index));
}

void F_ShaderReset(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetUndefined(&result);
  Shader_Reset();
}

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*) {
  const Shader* s = Shader_GetRequestedShader();
  // The record counts only while the table still holds this same pointer at its index. Otherwise
  // the script gets -1, just as when no shader is set.
  if (s == nullptr || Shader_Get(s->index) != s) {
    RValue_SetReal(&result, -1);
  } else {
    RValue_SetRef(&result, kRefTagShader, s->index);
  }
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const Shader* s = ShaderArg(args, 0);
  const char* name = QkGetString(args, 1);
  // The number is the handle a script later passes as the first argument of the shader_set_uniform
  // functions. A null shader gives -1.
  RValue_SetReal(&result, s != nullptr ? Shader_GetUniformIndex(s, name) : -1);
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const Shader* s = ShaderArg(args, 0);
  const char* name = QkGetString(args, 1);
  RValue_SetReal(&result, s != nullptr ? Shader_GetSamplerIndex(s, name) : -1);
}

void F_ShaderSetUniformI(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetUndefined(&result);
  SetUniformValues(args, argc, true);
}

void F_ShaderSetUniformF(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetUndefined(&result);
  SetUniformValues(args, argc, false);
}

// The array forms: the elements after the preamble, with `pad` zeros after the
// last one (so that a partial last vector of the float form reads zeros).
template <class T, class Convert, class Send>
void SetUniformArray(RValue* args, size_t pad, Convert convert, Send send) {
  // The array is checked before anything is flushed, so a wrong argument type leaves the batch and
  // the pending shader alone. An empty array is found only after the preamble: the flush has then
  // happened, but no uniform is sent.
  ArrayRef* a = ArrayArg(args, 1);
  if (a == nullptr) return;
  const int32_t handle = QkGetInt32(args, 0);
  UniformPreamble();
  if (a->length <= 0) {
    Code_Error("Illegal array count");
    return;
  }
  // With pad 4, an array of 5 floats gets 9 elements. Read as vec4s, the second vector is then the
  // fifth value followed by three zeros instead of memory past the end.
  UniformValues<T> values(size_t(a->length) + pad);
  for (int32_t i = 0; i < a->length; ++i) values[size_t(i)] = convert(ArrayRef_ItemAt(a, i));
  // The count passed on is the array's own length, without the padding.
  send(handle, a->length, values.data());
}

void F_ShaderSetUniformIArray(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  SetUniformArray<int32_t>(args, 0, RValue_ToInt32, Shader_SetUniformIArray);
}

void F_ShaderSetUniformFArray(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  SetUniformArray<float>(
      args, 4, [](const RValue* v) { return float(RValue_ToReal(v)); }, Shader_SetUniformF);
}

// (handle, buffer, offset, count): count 32-bit floats read from the buffer at
// offset, all of them inside its size.
void F_ShaderSetUniformFBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  // Buffer, offset and count are checked in this order, each with its own error, and all before
  // the flush, so a refused call changes no drawing state.
  const int32_t index = QkGetRefChecked(args, 1, kRefTagBuffer, nullptr, false, false);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Code_Error("Illegal Buffer Index %d", index);
    return;
  }
  const int32_t offset = QkGetInt32(args, 2);
  if (offset < 0) {
    Code_Error("Illegal Buffer Offset %d", offset);
    return;
  }
  const int32_t count = QkGetInt32(args, 3);
  // The sum is done in 64 bits because four times a large count overflows an int32. In a buffer of
  // 64 bytes, offset 48 with count 4 ends exactly at 64 and passes; count 5 would end at 68 and is
  // refused.
  if (count <= 0 || int64_t(offset) + 4 * int64_t(count) > int64_t(buffer->size)) {
    Code_Error("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
    return;
  }
  const int32_t handle = QkGetInt32(args, 0);
  UniformPreamble();
  // Four zeros after the values, as the array form, for a partial last vector.
  UniformValues<float> values(size_t(count) + 4);
  // One value serves the whole loop. It starts as undefined so that the first Peek finds an
  // initialised value, and it is released after each read before the next Peek fills it again.
  RValue value;
  RValue_SetUndefined(&value);
  for (int32_t i = 0; i < count; ++i) {
    buffer->Peek(offset + 4 * i, BUFFER_F32, &value);
    values[size_t(i)] = QkGetFloat(&value, 0);
    RValue_Free(&value);
  }
  Shader_SetUniformF(handle, count, values.data());
}

void F_ShaderSetUniformMatrix(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  const int32_t handle = QkGetInt32(args, 0);
  UniformPreamble();
  float world[16];
  // The script passes only the handle; the matrix sent is the world matrix in force at the time of
  // the call.
  GR_GetMatrix(kMatrixWorld, world);
  Shader_SetUniformMatrix(handle, 1, world);
}

void F_ShaderSetUniformMatrixArray(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  ArrayRef* a = ArrayArg(args, 1);
  if (a == nullptr) return;
  const int32_t handle = QkGetInt32(args, 0);
  UniformPreamble();
  // Rounds down to whole matrices of 16 elements. An array of 40 gives 32, two matrices, and its
  // last 8 elements are ignored; an array of 15 gives 0 and ends in the error. No padding is
  // needed, as no matrix is partial.
  const int32_t count = a->length / 16 * 16;
  if (count <= 0) {
    Code_Error("Illegal array count");
    return;
  }
  UniformValues<float> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[size_t(i)] = float(RValue_ToReal(ArrayRef_ItemAt(a, i)));
  // The count here is in matrices, not in floats as for Shader_SetUniformF.
  Shader_SetUniformMatrix(handle, count / 16, values.data());
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const Shader* s = ShaderArg(args, 0);
  // Compiled means that the record exists and carries no error text. A null record gives 0.
  RValue_SetReal(&result, s != nullptr && s->errorText == nullptr ? 1 : 0);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // The answer follows the device, so it is 0 until the graphics are initialised.
  RValue_SetReal(&result, Graphics::IsInitialised() ? 1 : 0);
}

void F_TextureSetStage(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  // Tested before the handle is read, because a texture handle is a plain number or pointer. The
  // message counts arguments from 1, so its argument 2 is args[1].
  if (RValue_Kind(&args[1]) == VALUE_REF) {
    Code_Error("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
    return;
  }
  const intptr_t handle = QkGetPtrOrInt(args, 1);
  // The last argument tells the stage whether the handle was a page entry rather than a bare
  // texture id; the id alone no longer shows that.
  GR_Texture_SetStage(QkGetInt32(args, 0), TextureHandle_Id(handle), TextureHandle_Entry(handle) != nullptr);
}

void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TexturePage* p = TextureOfHandle(QkGetPtrOrInt(args, 0));
  // Without a usable texture the size is 1.0, that of a texture one texel across, so a script
  // dividing by it does not divide by zero.
  RValue_SetReal(&result, p != nullptr ? p->texelWidth : 1.0);
}

void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TexturePage* p = TextureOfHandle(QkGetPtrOrInt(args, 0));
  RValue_SetReal(&result, p != nullptr ? p->texelHeight : 1.0);
}

}  // namespace

// These two serve compiled code, which passes plain values; they differ from the script functions
// only in how the arguments are read.
void Shader_SetUniformIArgs(int argc, RValue* args) { SetUniformValues(args, argc, true, true); }
void Shader_SetUniformFArgs(int argc, RValue* args) { SetUniformValues(args, argc, false, true); }

void Shader_RegisterBuiltins() {
  // shader_set stands for the whole family: once it is known, a second call adds nothing. A
  // function added here must therefore be registered in the same run as the others.
  if (Function_FindBuiltin("shader_set") >= 0) return;
  Function_Add("shader_set", F_ShaderSet, 1, false);
  Function_Add("shader_get_name", F_ShaderGetName, 1, false);
  Function_Add("shader_reset", F_ShaderReset, 1, false);
  Function_Add("shader_current", F_ShaderCurrent, 0, false);
  Function_Add("shader_get_uniform", F_ShaderGetUniform, 2, false);
  Function_Add("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, false);
  // A count of -1 leaves the number of arguments open, which is why SetUniformValues checks argc
  // itself.
  Function_Add("shader_set_uniform_i", F_ShaderSetUniformI, -1, false);
  Function_Add("shader_set_uniform_f", F_ShaderSetUniformF, -1, false);
  Function_Add("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, false);
  Function_Add("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, false);
  Function_Add("shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4, false);
  Function_Add("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, false);
  Function_Add("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, false);
  Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1, false);
  Function_Add("shaders_are_supported", F_ShadersAreSupported, 0, false);
  Function_Add("texture_set_stage", F_TextureSetStage, 2, false);
  Function_Add("texture_get_texel_width", F_TextureGetTexelWidth, 1, false);
  Function_Add("texture_get_texel_height", F_TextureGetTexelHeight, 1, false);
}
