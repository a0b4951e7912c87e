// The one dynamic vertex batch. Callers reserve vertices for a (primitive type,
// texture, layout) triple and write them; the batch is drawn with one GL call
// when any of those, or a render state, or the program changes. Triangle strips
// merge through degenerate vertices instead of breaking the batch.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/gfx/back_buffer_depth.h"
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/gfx/vertex_stream.h"
#include "runtime/platform/console.h"
#include "runtime/platform/debug_frame_figures.h"
#include "runtime/platform/memory_manager.h"

BatchStats g_BatchStats;

namespace {
constexpr int32_t kMaxVerts = 16384;
constexpr int32_t kMaxBatchBytes = 0x90000;
// Slots kept free for the degenerate vertices of a strip join.
constexpr int32_t kJoinHeadroom = 3;

struct Batch {
  int32_t type = -1;
  Texture* texture = nullptr;
  int32_t layout = 0;
  int32_t stride = 0;
  uint8_t* memory = nullptr;
  int32_t capacityBytes = 0;
  int32_t capacityVerts = 0;
  int32_t count = 0;
  int32_t join = 0;
  // Every vertex and texel of the batch is opaque: 1 the texels drawn, 2 their ring too.
  int32_t opaque = 0;
};
Batch s_batch;

int32_t NextPowerOfTwo(int32_t n) {
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

void RecomputeCapacity() { s_batch.capacityVerts = s_batch.stride > 0 ? s_batch.capacityBytes / s_batch.stride : 0; }

// The block grown to hold `verts` vertices and the join headroom (the next power
// of two); false, the block and its size as they were, when it cannot grow.
bool GrowBlock(int64_t verts) {
  Batch& b = s_batch;
  const int64_t need = (verts + kJoinHeadroom) * b.stride;
  if (need > (int64_t(1) << 30)) {
    MemoryManager::OutOfMemory(size_t(need));
    return false;
  }
  const int32_t capacity = NextPowerOfTwo(static_cast<int32_t>(need));
  if (MemoryManager::ReAllocPtr(&b.memory, static_cast<size_t>(capacity), __FILE__, __LINE__) == nullptr) return false;
  b.capacityBytes = capacity;
  RecomputeCapacity();
  return true;
}

void CopyVertex(int32_t to, int32_t from) {
  const size_t stride = static_cast<size_t>(s_batch.stride);
  std::memcpy(s_batch.memory + stride * static_cast<size_t>(to), s_batch.memory + stride * static_cast<size_t>(from),
              stride);
}

// The first vertex of the new strip is written by the caller after AllocVerts
// returns, so the degenerate copies are made at the next reservation or flush.
void CompleteJoin() {
  const int32_t j = s_batch.join;
  if (j == 0) return;
  CopyVertex(j, j - 1);
  if ((j & 1) == 0) {
    CopyVertex(j + 1, j + 2);
  } else {
    CopyVertex(j + 1, j + 3);
    CopyVertex(j + 2, j + 3);
  }
  s_batch.join = 0;
}

uint32_t GLMode(int32_t type) {
  switch (type) {
    case kPrimPointList: return GL_POINTS;
    case kPrimLineList: return GL_LINES;
    case kPrimLineStrip: return GL_LINE_STRIP;
    case kPrimTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Unbinds the stream at the end of a draw that used it.
struct StreamBinding {
  bool bound = false;
  ~StreamBinding() {
    if (bound) g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
  }
};

// Under the default blend (source alpha and its inverse for colour and alpha,
// added) a fragment of alpha 1 writes its own colour and alpha 1, exactly what
// it writes unblended. The built-in shaders keep the vertex and texel alpha;
// a script's shader may not.
// A linear filter reads the ring of texels around a region too, and mip levels
// mix in texels beyond it.
bool OpaqueTexelsRead(const Texture* texture, bool ringOpaque) {
  if (texture == nullptr || (texture->flags & kTexHasMips) != 0) return false;
  const int32_t stage = Graphics::BaseTextureStage();
  return ringOpaque || (g_States.GetSentSamplerState(stage, kSS_MagFilter) == 0 &&
                        g_States.GetSentSamplerState(stage, kSS_MinFilter) == 0);
}

bool DefaultBlendSent() {
  const RenderStateManager& s = g_States;
  return Shader_GetRequested() < 0 && s.GetSentRenderState(kRS_BlendEnable) != 0 &&
         s.GetSentRenderState(kRS_SrcBlend) == 5 && s.GetSentRenderState(kRS_DestBlend) == 6 &&
         s.GetSentRenderState(kRS_SrcBlendAlpha) == 5 && s.GetSentRenderState(kRS_DestBlendAlpha) == 6 &&
         s.GetSentRenderState(kRS_BlendEquation) == 0 && s.GetSentRenderState(kRS_BlendEquationAlpha) == 0;
}

void Pointer(int32_t location, int32_t components, uint32_t type, bool normalised, int32_t stride, const uint8_t* base,
             int32_t offset) {
  if (location < 0) return;
  // Integer arithmetic: with an array buffer bound `base` is null and the
  // pointer is an offset into the buffer.
  const auto address = reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(offset);
  g_GL.VertexAttribPointer(static_cast<GLuint>(location), components, type, normalised ? GL_TRUE : GL_FALSE, stride,
                           reinterpret_cast<const void*>(address));
}

int32_t LocationForUsage(const ShaderProgram* p, int32_t usage) {
  switch (usage) {
    case 1: return p->positionLocation;
    case 2: return p->colourLocation;
    case 3: return p->normalLocation;
    case 4: return p->textureCoordLocation;
    default: return -1;
  }
}
}  // namespace

void VertexFormat::BuildDeviceLayout() {
  FreeDeviceLayout();
  if (elementCount <= 0) return;
  device = static_cast<VertexDeviceElement*>(
      MemoryManager::Alloc(sizeof(VertexDeviceElement) * static_cast<size_t>(elementCount), __FILE__, __LINE__, true));
  if (device == nullptr) return;
  for (int32_t i = 0; i < elementCount; ++i) {
    VertexDeviceElement& d = device[i];
    switch (elements[i].type) {
      case 1: case 2: case 3: case 4:
        d = {GL_FLOAT, elements[i].type, false, 0};
        break;
      case 5: d = {GL_UNSIGNED_BYTE, 4, true, 0}; break;
      case 6: d = {GL_UNSIGNED_BYTE, 4, false, 0}; break;
      default: d = {GL_FLOAT, 4, false, 0}; break;
    }
    // Counted by the exact usage: a custom usage (up to 14) is no second
    // position, colour, normal or texture coordinate.
    for (int32_t j = 0; j < i; ++j) {
      if (elements[j].usage == elements[i].usage) ++d.usageIndex;
    }
  }
}

void VertexFormat::FreeDeviceLayout() {
  MemoryManager::Free(device);
  device = nullptr;
}

namespace Graphics {

int32_t BaseTextureStage() { return Shader_GetRequested() >= 0 ? Shader_BaseTextureStage() : 0; }

bool BatchHolds(int32_t layout, int32_t count) {
  const int32_t stride = LayoutStride(layout);
  return stride > 0 && count <= s_batch.capacityBytes / stride - kJoinHeadroom;
}

int32_t GetMaxVerts() { return kMaxVerts; }
int32_t GetMaxBatchBytes() { return kMaxBatchBytes; }
bool SupportsFrozenBuffers() { return true; }
int32_t BatchType() { return s_batch.type; }
int32_t BatchCount() { return s_batch.count; }
Texture* BatchTexture() { return s_batch.texture; }
const uint8_t* BatchMemory() { return s_batch.memory; }

void ForgetBatchTexture(Texture* texture) {
  if (texture != nullptr && s_batch.texture == texture) s_batch.texture = nullptr;
}

int32_t LayoutStride(int32_t layout) {
  if ((layout & kVertexFormatHandleBit) != 0) {
    const VertexFormat* f = VertexFormat_Find(layout);
    if (f == nullptr || f->vertexSize <= 0) {
      g_Console->Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(layout));
      return 1;
    }
    return f->vertexSize;
  }
  if (layout == kLayoutPositionColour || layout == kLayoutTextureColourPosition) return layout;
  return kLayoutPositionNormalColourTex;
}

namespace {
void* Reserve(int32_t type, Texture* texture, int32_t layout, int32_t n, int32_t* firstIndex, int32_t opaque) {
  Batch& b = s_batch;
  int32_t reserve;
  const bool flush = type != b.type || texture != b.texture || layout != b.layout || opaque != b.opaque ||
                     type == kPrimLineStrip ||
                     type == kPrimTriangleFan || b.count + n > b.capacityVerts - kJoinHeadroom || g_States.AnyDirty() != 0 ||
                     Shader_SwitchPending();
  if (flush) {
    const int32_t before = b.count;
    Flush();
    b.type = type;
    b.texture = texture;
    b.layout = layout;
    b.opaque = opaque;
    b.stride = LayoutStride(layout);
    RecomputeCapacity();
    // The batch was full when the flush came from the capacity test: size the
    // block for both counts (with the join headroom), or a block whose last
    // three slots decide the flush would never grow.
    reserve = before + n > b.capacityVerts - kJoinHeadroom ? before : 0;
    if (reserve + n > kMaxVerts) reserve = 0;
  } else {
    reserve = b.count;
  }
  int32_t extra = 0;
  if (b.type == kPrimTriangleStrip) {
    if (b.join != 0) CompleteJoin();
    if (b.count > 0) extra = (b.count & 1) == 0 ? 2 : 3;
  }
  if (reserve + extra + n > b.capacityVerts - kJoinHeadroom && !GrowBlock(int64_t(reserve) + extra + n)) {
    // The block stays as it was (the failure is reported): what it holds is
    // drawn, and the new vertices go alone into it when they fit, else nowhere.
    if (b.count > 0) {
      Flush();
      b.type = type;
      b.texture = texture;
      b.layout = layout;
      b.opaque = opaque;
      extra = 0;
    }
    if (n > b.capacityVerts - kJoinHeadroom) return nullptr;
  }
  if (extra != 0) {
    // The new strip joins the previous one through degenerate vertices.
    b.join = b.count;
    b.count += extra;
  }
  uint8_t* out = b.memory + static_cast<size_t>(b.count) * static_cast<size_t>(b.stride);
  if (firstIndex != nullptr) *firstIndex = b.count;
  b.count += n;
  return out;
}
}  // namespace

void* AllocVerts(int32_t type, Texture* texture, int32_t layout, int32_t n, int32_t* firstIndex) {
  return Reserve(type, texture, layout, n, firstIndex, 0);
}

void* AllocOpaqueVerts(int32_t type, Texture* texture, int32_t layout, int32_t n, bool ringOpaque) {
  return Reserve(type, texture, layout, n, nullptr, ringOpaque ? 2 : 1);
}

void UnallocVerts(int32_t n) {
  s_batch.count -= n;
  if (s_batch.count < 0) s_batch.count = 0;
}

void CloseStripJoin() { CompleteJoin(); }

void Flush() {
  Batch& b = s_batch;
  if (b.type != -1) {
    if (b.count > g_BatchStats.largestBatch) g_BatchStats.largestBatch = b.count;
    CompleteJoin();
    SetTexture(BaseTextureStage(), b.texture);
    if (b.count != 0) {
      const bool unblended = b.opaque != 0 && OpaqueTexelsRead(b.texture, b.opaque == 2) && DefaultBlendSent();
      if (unblended) g_GL.Disable(GL_BLEND);
      DrawPrimitives(b.type, b.count, 0, b.memory, b.layout);
      if (unblended) g_GL.Enable(GL_BLEND);
    }
    b.type = -1;
    b.count = 0;
    b.join = 0;
    b.opaque = 0;
    ++g_BatchStats.drawCalls;
    ++VertexBatchCount;
  }
  g_States.ApplyDirtyStates();
  Shader_ApplyPending();
}

void DrawPrimitives(int32_t type, int32_t n, int32_t first, const void* data, int32_t layout) {
  if (!IsInitialised()) return;
  const uint32_t mode = GLMode(type);
  if (type == kPrimPointList || type == kPrimTriangleList || type == kPrimTriangleStrip || type == kPrimTriangleFan) {
    g_BatchStats.drawnVertices += n;
  }
  ShaderProgram* p = SelectProgram(layout);
  if (p == nullptr) return;
  const auto* base = static_cast<const uint8_t*>(data);
  StreamBinding streamed;
  if (base != nullptr && StreamUsable()) {
    const VertexFormat* f = (layout & kVertexFormatHandleBit) != 0 ? VertexFormat_Find(layout) : nullptr;
    const int32_t stride = f != nullptr ? f->vertexSize : (layout & kVertexFormatHandleBit) == 0 ? LayoutStride(layout) : 0;
    if (stride > 0) {
      const size_t from = static_cast<size_t>(first) * static_cast<size_t>(stride);
      const intptr_t at = StreamUpload(base + from, static_cast<size_t>(n) * static_cast<size_t>(stride));
      if (at >= 0) {
        // With the stream bound the attribute pointers are offsets into it.
        streamed.bound = true;
        base = reinterpret_cast<const uint8_t*>(at);
        first = 0;
      }
    }
  }
  if ((layout & kVertexFormatHandleBit) == 0) {
    if (layout == kLayoutPositionColour) {
      Pointer(p->positionLocation, 3, GL_FLOAT, false, 16, base, 0);
      Pointer(p->colourLocation, 4, GL_UNSIGNED_BYTE, true, 16, base, 12);
    } else if (layout == kLayoutTextureColourPosition) {
      Pointer(p->textureCoordLocation, 2, GL_FLOAT, false, 24, base, 0);
      Pointer(p->colourLocation, 4, GL_UNSIGNED_BYTE, true, 24, base, 8);
      Pointer(p->positionLocation, 3, GL_FLOAT, false, 24, base, 12);
    } else {
      Pointer(p->positionLocation, 3, GL_FLOAT, false, 36, base, 0);
      Pointer(p->normalLocation, 3, GL_FLOAT, false, 36, base, 12);
      Pointer(p->colourLocation, 4, GL_UNSIGNED_BYTE, true, 36, base, 24);
      Pointer(p->textureCoordLocation, 2, GL_FLOAT, false, 36, base, 28);
    }
  } else {
    VertexFormat* f = VertexFormat_Find(layout);
    if (f == nullptr) {
      g_Console->Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(layout));
      DisableEnabledAttributes();
      return;
    }
    if (f->device == nullptr) f->BuildDeviceLayout();
    if (f->device == nullptr) {
      DisableEnabledAttributes();
      return;
    }
    const int32_t stride = f->vertexSize;
    if (!p->hasAttribTable) {
      for (int32_t e = f->elementCount - 1; e >= 0; --e) {
        const VertexDeviceElement& d = f->device[e];
        Pointer(LocationForUsage(p, f->elements[e].usage), d.components, d.glType, d.normalised, stride, base,
                f->elements[e].offset);
      }
    } else if (p->attribUsages != nullptr) {
      for (int32_t a = 0; a < p->attribCount; ++a) {
        if (p->attribLocations[a] < 0) continue;
        for (int32_t e = 0; e < f->elementCount; ++e) {
          if (f->elements[e].usage == p->attribUsages[a] && f->device[e].usageIndex == p->attribUsageIndices[a]) {
            const VertexDeviceElement& d = f->device[e];
            Pointer(p->attribLocations[a], d.components, d.glType, d.normalised, stride, base, f->elements[e].offset);
            break;
          }
        }
      }
    } else {
      const int32_t count = p->attribCount < f->elementCount ? p->attribCount : f->elementCount;
      for (int32_t a = 0; a < count; ++a) {
        const VertexDeviceElement& d = f->device[a];
        Pointer(p->attribLocations[a], d.components, d.glType, d.normalised, stride, base, f->elements[a].offset);
      }
    }
  }
  RebindDirtyStages(p->samplerCount);
  if (IsBackBufferTarget() &&
      (g_States.GetSentRenderState(kRS_ZTestEnable) != 0 || g_States.GetSentRenderState(kRS_StencilEnable) != 0)) {
    BackBuffer_ForgetDepthStencil();
  }
  g_GL.DrawArrays(mode, first, n);
  DisableEnabledAttributes();
}

void DrawIfAny(int32_t type, int32_t n, const void* data, int32_t layout) {
  if (n != 0) DrawPrimitives(type, n, 0, data, layout);
}

void DrawVertexBuffer(int32_t type, int32_t n, int32_t byteOffset, int32_t layout, Texture* texture,
                      DeviceVertexBuffer* buffer) {
  if (n <= 0 || buffer == nullptr || buffer->glBuffer == nullptr) return;
  Flush();
  SetTexture(BaseTextureStage(), texture);
  g_GL.BindBuffer(GL_ARRAY_BUFFER, *buffer->glBuffer);
  const int32_t stride = LayoutStride(layout);
  // With an array buffer bound the attribute pointers are offsets into it.
  DrawPrimitives(type, n, byteOffset / stride, nullptr, layout);
  g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
  ++g_BatchStats.drawCalls;
  ++VertexBatchCount;
}

void ResetBatch() {
  s_batch.type = -1;
  s_batch.opaque = 0;
  s_batch.count = 0;
  s_batch.join = 0;
  g_BatchStats.drawnVertices = 0;
}

void ReleaseBatchBlock() {
  Batch& b = s_batch;
  MemoryManager::Free(b.memory);
  b.memory = nullptr;
  b.capacityBytes = 0;
  b.capacityVerts = 0;
  b.type = -1;
  b.count = 0;
  b.join = 0;
  b.opaque = 0;
}

}  // namespace Graphics

bool DeviceVertexBuffer::CreateDeviceBuffer(int32_t layoutValue, int32_t vertexCount, uint32_t usageFlags) {
  if (!g_GLCaps.vbos) return false;
  layout = layoutValue;
  stride = Graphics::LayoutStride(layoutValue);
  count = vertexCount;
  usage = usageFlags;
  if (glBuffer != nullptr) {
    if (GLApi_Loaded()) g_GL.DeleteBuffers(1, glBuffer);
  } else {
    glBuffer = static_cast<uint32_t*>(MemoryManager::Alloc(sizeof(uint32_t), __FILE__, __LINE__, true));
    if (glBuffer == nullptr) return false;
  }
  *glBuffer = 0;
  if (GLApi_Loaded()) g_GL.GenBuffers(1, glBuffer);
  return true;
}

void DeviceVertexBuffer::UploadDeviceBuffer(const void* bytes, size_t size) {
  if (!g_GLCaps.vbos || glBuffer == nullptr || !GLApi_Loaded()) return;
  g_GL.BindBuffer(GL_ARRAY_BUFFER, *glBuffer);
  g_GL.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), bytes, (usage & 2) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool DeviceVertexBuffer::HasDeviceBuffer() const { return g_GLCaps.vbos && glBuffer != nullptr; }

void DeviceVertexBuffer::FreeDeviceBuffer() {
  if (glBuffer == nullptr) return;
  if (GLApi_Loaded()) g_GL.DeleteBuffers(1, glBuffer);
  MemoryManager::Free(glBuffer);
  glBuffer = nullptr;
}
