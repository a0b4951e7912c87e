// Pixels between buffers and surfaces: rows appended at the position, or the
// buffer's bytes uploaded into the surface's colour or depth texture.
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/gfx/surface_pixels_stub.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Looks the size up by format number; a number outside 0 to 16 counts as one byte, which also
// keeps the index inside the table.
int32_t BytesPerPixel(int32_t format) {
  static const int32_t kBytes[] = {1, 1, 1, 1, 1, 1, 4, 1, 4, 2, 4, 2, 1, 2, 8, 16, 1};
  return format >= 0 && format <= 16 ? kBytes[format] : 1;
}

// Row after row at the position, each refused alone when it does not fit.
void AppendRows(IBuffer* b, const uint8_t* pixels, int32_t rows, int64_t rowBytes) {
  // The row length is 64-bit, so the product with y is too and can't overflow for a large image.
  for (int32_t y = 0; y < rows; ++y) b->WriteBlock(1, pixels + y * rowBytes, int32_t(rowBytes));
}

}  // namespace

// Copies the surface's colour pixels into the buffer, top array row first, as packed rows of width
// times bytes per pixel. A missing texture, an empty surface or a failed read leaves the buffer
// unchanged.
void IBuffer::GetSurface(int32_t surface) {
  const int32_t w = GR_Surface_GetWidth(surface);
  const int32_t h = GR_Surface_GetHeight(surface);
  const int64_t texture = GR_Surface_GetTexture(surface);
  if (w <= 0 || h <= 0 || texture < 0) return;
  uint8_t* pixels = Graphics::ReadSurfacePixels(texture, 0, 0, w, h);
  if (pixels == nullptr) return;
  AppendRows(this, pixels, h, int64_t(w) * BytesPerPixel(GR_Surface_GetFormat(surface)));
  MemoryManager::Free(pixels);
}

// Depth goes in as one float per pixel. True means that the depth values were read; a row the
// buffer refuses doesn't change the result.
bool IBuffer::GetSurfaceDepth(int32_t surface) {
  const int32_t w = GR_Surface_GetWidth(surface);
  const int32_t h = GR_Surface_GetHeight(surface);
  const int64_t depth = GR_Surface_GetDepthTexture(surface);
  if (w <= 0 || h <= 0 || depth < 0) return false;
  float* values = Graphics::ReadDepthPixels(depth);
  if (values == nullptr) return false;
  AppendRows(this, reinterpret_cast<const uint8_t*>(values), h, int64_t(w) * int64_t(sizeof(float)));
  MemoryManager::Free(values);
  return true;
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
  const int32_t w = GR_Surface_GetWidth(surface);
  const int32_t h = GR_Surface_GetHeight(surface);
  const int64_t texture = GR_Surface_GetTexture(surface);
  if (w <= 0 || h <= 0 || texture < 0 || offset < 0) return;
  const int64_t bytes = int64_t(w) * h * BytesPerPixel(GR_Surface_GetFormat(surface));
  // All or nothing: the whole image must lie within the buffer's size, whatever its used size. A
  // 64 by 32 surface at 4 bytes per pixel takes 8192 bytes, so offset 100 needs a buffer of at
  // least 8292.
  if (int64_t(size) < int64_t(offset) + bytes) return;
  Graphics::UploadPixels(texture, data + offset, w, h);
}

bool IBuffer::SetSurfaceDepth(int32_t surface, int32_t offset) {
  const int32_t w = GR_Surface_GetWidth(surface);
  const int32_t h = GR_Surface_GetHeight(surface);
  const int64_t depth = GR_Surface_GetDepthTexture(surface);
  if (w <= 0 || h <= 0 || depth < 0 || offset < 0) return false;
  const int64_t bytes = int64_t(w) * h * int64_t(sizeof(float));
  if (int64_t(size) < int64_t(offset) + bytes) return false;
  // The offset can be any byte, so `data + offset` need not be aligned for a float. Copying into a
  // separate block gives WriteDepthPixels proper floats to read.
  auto* values = static_cast<float*>(MemoryManager::Alloc(size_t(bytes), __FILE__, __LINE__, false));
  if (values == nullptr) return false;
  std::memcpy(values, data + offset, size_t(bytes));
  const bool ok = Graphics::WriteDepthPixels(values, depth);
  // The temporary block is freed whether or not the write succeeded, and the write's own result is
  // returned.
  MemoryManager::Free(values);
  return ok;
}
