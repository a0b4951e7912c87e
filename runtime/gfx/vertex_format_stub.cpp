#include "runtime/gfx/vertex_format_stub.h"

namespace {
constexpr int kSlots = 64;
VertexFormat* s_formats[kSlots] = {};
}  // namespace

// Stubs until vertex formats land: a small table of caller-registered formats.
VertexFormat* VertexFormat_Find(int32_t handle) {
  for (VertexFormat* f : s_formats) {
    if (f != nullptr && f->handle == handle) return f;
  }
  return nullptr;
}

void VertexFormat_Register(VertexFormat* format) {
  for (VertexFormat*& f : s_formats) {
    if (f == nullptr) {
      f = format;
      return;
    }
  }
}

void VertexFormat_Unregister(VertexFormat* format) {
  for (VertexFormat*& f : s_formats) {
    if (f == format) f = nullptr;
  }
}
