// Draws from memory write their vertices one after another into a ring of four
// segments of one buffer, mapped once for good. A fence closes each segment, and
// the ring moves into a segment only once the draws that read it are done, so
// nothing in flight reads the bytes being written and steady drawing makes no
// buffer. (Client-side arrays made the driver allocate and copy on every draw;
// a new buffer whenever one filled cost the software driver a zero-fill and page
// faults, tens of milliseconds each.)
//
// The ring starts small, since start-up pays for what it makes, and doubles when
// one frame wraps it twice or the segment ahead is still being read, up to a
// limit past which it waits instead. Each fence makes the software rasteriser
// flush what it has queued, so a frame crosses a few large segments rather than
// fencing every draw.
//
// Without buffer storage or fences each draw maps its range unsynchronised and a
// full buffer is orphaned.
#include "runtime/gfx/vertex_stream.h"

#include <algorithm>
#include <cstring>

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"

namespace {

constexpr int kSegments = 4;
constexpr size_t kFirstSegmentBytes = size_t{64} << 10;
constexpr size_t kMostSegmentBytes = size_t{16} << 20;
constexpr GLuint64 kWaitForever = ~GLuint64{0};

struct VertexStream {
  GLuint buffer = 0;
  size_t size = 0;          // bytes of the buffer's storage
  size_t segmentBytes = 0;  // ring form only
  size_t used = 0;          // where the next upload goes
  int segment = 0;
  GLsync fences[kSegments] = {};
  uint8_t* persistent = nullptr;  // ring form: the whole buffer, mapped for good
  bool failed = false;
  int64_t frame = 0;
  int64_t lastWrapFrame = -1;  // the frame that last went round the ring (or filled the orphaned buffer)
  int64_t buffersMade = 0;
};
VertexStream s_stream;

bool RingPossible() { return g_GLCaps.bufferStorage && g_GLCaps.sync; }

size_t SegmentBytesFor(size_t at_least, size_t bytes) {
  size_t segment = std::max(at_least, kFirstSegmentBytes);
  while (segment < bytes) segment *= 2;
  return segment;
}

void DropFences(VertexStream& s) {
  for (GLsync& fence : s.fences) {
    if (fence != nullptr) g_GL.DeleteSync(fence);
    fence = nullptr;
  }
}

// Deletes the buffer (which ends its mapping; draws in flight keep its storage)
// and binds a new one without storage.
bool NewBuffer(VertexStream& s) {
  DropFences(s);
  s.persistent = nullptr;
  s.size = s.segmentBytes = s.used = 0;
  s.segment = 0;
  if (s.buffer != 0) {
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.DeleteBuffers(1, &s.buffer);
    s.buffer = 0;
  }
  g_GL.GenBuffers(1, &s.buffer);
  if (s.buffer == 0) return false;
  ++s.buffersMade;
  g_GL.BindBuffer(GL_ARRAY_BUFFER, s.buffer);
  return true;
}

// A new ring of segments of `segmentBytes`, mapped for good. False when the
// driver refuses: the bound buffer is then a new one without storage (storage
// made immutable cannot take the orphaning form), or none.
bool MakeRing(VertexStream& s, size_t segmentBytes) {
  if (!NewBuffer(s)) return false;
  constexpr GLbitfield kFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
  const size_t size = segmentBytes * kSegments;
  g_GL.BufferStorage(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, kFlags);
  // Without the storage the map is refused too.
  s.persistent = static_cast<uint8_t*>(g_GL.MapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), kFlags));
  if (s.persistent != nullptr) {
    s.size = size;
    s.segmentBytes = segmentBytes;
    return true;
  }
  NewBuffer(s);
  return false;
}

// Closes the current segment with a fence and moves into the next once the
// draws reading it are done, or makes the ring anew, larger.
void NextSegment(VertexStream& s, size_t bytes) {
  s.fences[s.segment] = g_GL.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  const int next = (s.segment + 1) % kSegments;
  bool grow = false;
  if (next == 0) {
    grow = s.lastWrapFrame == s.frame;
    s.lastWrapFrame = s.frame;
  }
  GLsync& fence = s.fences[next];
  if (!grow && fence != nullptr) grow = g_GL.ClientWaitSync(fence, 0, 0) == GL_TIMEOUT_EXPIRED;
  if (grow && s.segmentBytes < kMostSegmentBytes) {
    MakeRing(s, SegmentBytesFor(s.segmentBytes * 2, bytes));
    return;
  }
  if (fence != nullptr) {
    g_GL.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitForever);
    g_GL.DeleteSync(fence);
    fence = nullptr;
  }
  s.segment = next;
  s.used = static_cast<size_t>(next) * s.segmentBytes;
}

// The mapped form's copy; false when the driver refused the map or lost the store.
bool MappedCopy(VertexStream& s, const void* data, size_t bytes) {
  if (s.used + bytes > s.size) {
    // Orphaned storage is fresh: larger when one frame fills it twice.
    size_t size = std::max(s.size, kFirstSegmentBytes * kSegments);
    if (s.lastWrapFrame == s.frame && s.size != 0) size *= 2;
    while (size < bytes) size *= 2;
    s.lastWrapFrame = s.frame;
    s.size = size;
    g_GL.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.size), nullptr, GL_STREAM_DRAW);
    s.used = 0;
  }
  void* to = g_GL.MapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(s.used), static_cast<GLsizeiptr>(bytes),
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (to == nullptr) {
    s.failed = true;
    return false;
  }
  std::memcpy(to, data, bytes);
  if (g_GL.UnmapBuffer(GL_ARRAY_BUFFER) == GL_FALSE) {
    // The store was lost (a display change): start over in fresh storage.
    s.size = 0;
    return false;
  }
  return true;
}

}  // namespace

namespace Graphics {

bool StreamUsable() { return g_GLCaps.vbos && g_GLCaps.major >= 3 && !s_stream.failed; }

intptr_t StreamUpload(const void* data, size_t bytes) {
  VertexStream& s = s_stream;
  if (s.buffer == 0) {
    const bool made = RingPossible() ? MakeRing(s, SegmentBytesFor(0, bytes)) || s.buffer != 0 : NewBuffer(s);
    if (!made) {
      s.failed = true;
      return -1;
    }
  } else {
    g_GL.BindBuffer(GL_ARRAY_BUFFER, s.buffer);
  }
  if (s.persistent != nullptr) {
    if (bytes > s.segmentBytes) {
      MakeRing(s, SegmentBytesFor(s.segmentBytes, bytes));
    } else if (s.used + bytes > static_cast<size_t>(s.segment + 1) * s.segmentBytes) {
      NextSegment(s, bytes);
    }
  }
  if (s.buffer == 0) {
    s.failed = true;
    return -1;
  }
  if (s.persistent != nullptr) {
    std::memcpy(s.persistent + s.used, data, bytes);
  } else if (!MappedCopy(s, data, bytes)) {
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    return -1;
  }
  const size_t at = s.used;
  s.used += (bytes + 63) & ~size_t{63};
  return static_cast<intptr_t>(at);
}

void StreamFrameEnd() { ++s_stream.frame; }

size_t StreamBufferBytes() { return s_stream.size; }
int64_t StreamBuffersMade() { return s_stream.buffersMade; }

void ForgetVertexStream() { s_stream = VertexStream{}; }

void ReleaseVertexStream() {
  if (GLApi_Loaded()) {
    DropFences(s_stream);
    // Deleting the buffer also ends its mapping.
    if (s_stream.buffer != 0) g_GL.DeleteBuffers(1, &s_stream.buffer);
  }
  ForgetVertexStream();
}

}  // namespace Graphics
