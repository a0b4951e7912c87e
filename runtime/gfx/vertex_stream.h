// The stream buffer that draws from memory upload their vertices through (the
// batch's draws among them). Main thread, GL context current.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Graphics {

// False once the driver refused the stream (draws then use client arrays) or
// where it has no buffer objects.
bool StreamUsable();
// Binds the stream to GL_ARRAY_BUFFER and copies `bytes` of `data` into it; the
// byte offset of the copy, or -1 (nothing bound) when the driver refused.
intptr_t StreamUpload(const void* data, size_t bytes);
// End of a frame: the stream sizes its ring by what one frame writes.
void StreamFrameEnd();

// What the stream holds, for tests: the bytes of its buffer, and how many
// buffers it has made since the context started.
size_t StreamBufferBytes();
int64_t StreamBuffersMade();

}  // namespace Graphics
