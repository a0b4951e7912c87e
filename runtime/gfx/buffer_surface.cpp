// Pixels between buffers and surfaces: rows appended at the position, or the
// buffer's bytes uploaded into the surface's colour or depth texture.
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Row after row at the position, each refused alone when it does not fit.
void AppendRows(IBuffer* b, const uint8_t* pixels, int32_t rows, int64_t rowBytes) {
  for (int32_t y = 0; y < rows; ++y) b->WriteBlock(1, pixels + y * rowBytes, int32_t(rowBytes));
}

// The surface's size and one of its device textures; false when any is missing.
bool SurfaceTexture(int32_t surface, bool depth, int32_t* w, int32_t* h, Texture** texture) {
  *w = GR_Surface_GetWidth(surface);
  *h = GR_Surface_GetHeight(surface);
  *texture = GR_Texture_GetDevice(depth ? GR_Surface_GetDepthTexture(surface) : GR_Surface_GetTexture(surface));
  return *w > 0 && *h > 0 && *texture != nullptr;
}

}  // namespace

void IBuffer::GetSurface(int32_t surface) {
  int32_t w, h;
  Texture* texture;
  if (!SurfaceTexture(surface, false, &w, &h, &texture)) return;
  uint8_t* pixels = Graphics::ReadSurfacePixels(texture, 0, 0, w, h);
  if (pixels == nullptr) return;
  AppendRows(this, pixels, h, int64_t(w) * Graphics::BytesPerTexel(GR_Surface_GetFormat(surface)));
  MemoryManager::Free(pixels);
}

bool IBuffer::GetSurfaceDepth(int32_t surface) {
  int32_t w, h;
  Texture* depth;
  if (!SurfaceTexture(surface, true, &w, &h, &depth)) return false;
  float* values = Graphics::ReadDepthPixels(depth);
  if (values == nullptr) return false;
  AppendRows(this, reinterpret_cast<const uint8_t*>(values), h, int64_t(w) * int64_t(sizeof(float)));
  MemoryManager::Free(values);
  return true;
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
  int32_t w, h;
  Texture* texture;
  if (!SurfaceTexture(surface, false, &w, &h, &texture) || offset < 0) return;
  const int64_t bytes = int64_t(w) * h * Graphics::BytesPerTexel(GR_Surface_GetFormat(surface));
  if (int64_t(size) < int64_t(offset) + bytes) return;
  Graphics::WriteSurfacePixels(data + offset, texture, 0, 0, w, h);
}

bool IBuffer::SetSurfaceDepth(int32_t surface, int32_t offset) {
  int32_t w, h;
  Texture* depth;
  if (!SurfaceTexture(surface, true, &w, &h, &depth) || offset < 0) return false;
  const int64_t bytes = int64_t(w) * h * int64_t(sizeof(float));
  if (int64_t(size) < int64_t(offset) + bytes) return false;
  auto* values = static_cast<float*>(MemoryManager::Alloc(size_t(bytes), __FILE__, __LINE__, false));
  if (values == nullptr) return false;
  std::memcpy(values, data + offset, size_t(bytes));
  const bool ok = Graphics::WriteDepthPixels(values, depth);
  MemoryManager::Free(values);
  return ok;
}
