/*
 * Answers format questions from one table, keeps the current context's doubly linked list of
 * buffers, and turns raw samples into floats. An upload looks up the current context, takes its
 * lock, finds the buffer by id, checks size and format, and only then lets SetData change the
 * buffer, so a refused upload leaves it as it was. Without a current context the calls that need
 * one return without recording an error.
 */
#include "runtime/audio/al/al_buffer.h"

#include <algorithm>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/host/qkal_host.h"

namespace {

struct FormatInfo {
  int32_t format;
  int32_t channels;
  int32_t bytes;
  // The other rows still answer channel and sample size queries, but an upload in one of them is
  // refused.
  bool takesData;  // one of the eight mono and stereo formats
};
constexpr FormatInfo kFormatTable[] = {
    {0x1100, 1, 1, true},   {0x1101, 1, 2, true},   {0x1102, 2, 1, true},   {0x1103, 2, 2, true},
    {0x10010, 1, 4, true},  {0x10011, 2, 4, true},  {0x10012, 1, 8, true},  {0x10013, 2, 8, true},
    {0x1204, 4, 1, false},  {0x1205, 4, 2, false},  {0x1206, 4, 4, false},  {0x10004, 4, 1, false},
    {0x10005, 4, 2, false}, {0x120A, 6, 1, false},  {0x120B, 6, 2, false},  {0x120C, 6, 4, false},
    {0x120D, 7, 1, false},  {0x120E, 7, 2, false},  {0x120F, 7, 4, false},  {0x1210, 8, 1, false},
    {0x1211, 8, 2, false},  {0x1212, 8, 4, false},
};

const FormatInfo* FindFormat(int32_t format) {
  for (const FormatInfo& f : kFormatTable)
    if (f.format == format) return &f;
  return nullptr;
}

// Points the buffer at data; the caller has checked format and size.
void SetData(ALbuffer* b, const uint8_t* data, uint32_t size, int32_t format, int32_t frequency, int32_t frameBytes) {
  b->data = data;
  b->size = size;
  b->format = format;
  b->frequency = frequency;
  b->frameCount = int32_t(size / uint32_t(frameBytes));
  b->loopEnd = b->frameCount;
  b->loopStart = 0;
}

}  // namespace

int32_t qkalFormatChannels(int32_t format) {
  const FormatInfo* f = FindFormat(format);
  return f ? f->channels : 0;
}
int32_t qkalFormatBytesPerSample(int32_t format) {
  const FormatInfo* f = FindFormat(format);
  return f ? f->bytes : 0;
}
// Format 0x1103 gives 2 * 2 = 4, while 0x120B gives 0 although the table knows its 6 channels of 2
// bytes.
int32_t qkalFormatFrameBytesForData(int32_t format) {
  const FormatInfo* f = FindFormat(format);
  return f && f->takesData ? f->channels * f->bytes : 0;
}

// A loop start before the first frame would send the renderer's wrap before the data.
void ALbuffer::SetLoopStart(double seconds) {
  int32_t limit = loopEnd != 0 ? loopEnd : frameCount;
  // Keeps the start below the loop end. An empty buffer has limit 0, and an upper bound of -1
  // under the lower bound 0 would be undefined in std::clamp.
  int32_t highest = limit < 2 ? 0 : limit - 1;
  loopStart = std::clamp(al::TruncatedToInt(double(frequency) * seconds), 0, highest);
}

// Keeps the end at least one frame past the start and within the data. With 1000 frames and a
// start of 400, a wanted end of 100 becomes 401. SetLoopStart clamps against the current end, so
// to move both points later, set the end first.
void ALbuffer::SetLoopEnd(double seconds) {
  int32_t n = frameCount;
  int32_t lower = std::min(n, loopStart + 1);
  int32_t wanted = al::TruncatedToInt(double(frequency) * seconds);
  // Zero stands for the end of the data, and so does a time shorter than one frame, which
  // truncates to 0.
  if (wanted == 0) wanted = n;
  loopEnd = std::min(n, std::max(lower, wanted));
}

void qkalGenBuffers(int32_t count, int32_t* ids) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  for (int32_t i = 0; i < count; ++i) {
    auto* b = new ALbuffer;
    b->id = c->nextBufferId++;
    b->previous = c->buffersTail;
    if (c->buffersTail)
      c->buffersTail->next = b;
    else
      c->buffersHead = b;
    c->buffersTail = b;
    ids[i] = b->id;
  }
}

// Unknown ids are skipped without an error, and so is the second mention of a repeated id, because
// the first one has already left the list.
void qkalDeleteBuffers(int32_t count, const int32_t* ids) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  for (int32_t i = 0; i < count; ++i) {
    ALbuffer* b = c->FindBuffer(ids[i]);
    if (!b) continue;
    (b->previous ? b->previous->next : c->buffersHead) = b->next;
    (b->next ? b->next->previous : c->buffersTail) = b->previous;
    // Owned memory goes back through QkAL_Free, so only memory that function can release may be
    // marked as owned.
    if (b->ownsData) QkAL_Free(const_cast<uint8_t*>(b->data));
    delete b;
  }
}

bool qkalIsBuffer(int32_t id) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return false;
  QkALLock hold(c->lock);
  return c->FindBuffer(id) != nullptr;
}

void qkalBufferSetOwnsData(int32_t id) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  if (ALbuffer* b = c->FindBuffer(id)) b->ownsData = true;
}

void qkalBufferSetName(int32_t id, const char* name) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  // Assigning a null pointer to a std::string is undefined, so null becomes the empty name.
  if (ALbuffer* b = c->FindBuffer(id)) b->name = name ? name : "";
}

void qkalBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t frequency) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  ALbuffer* b = c->FindBuffer(id);
  if (!b || size <= 0) {
    qkalSetError(c, al::kInvalidValue);
    return;
  }
  int32_t frameBytes = qkalFormatFrameBytesForData(format);
  // Has to come before the remainder below, which would otherwise divide by zero.
  if (frameBytes == 0) {
    qkalSetError(c, al::kInvalidEnum);
    return;
  }
  // Only whole frames are taken: 10 bytes at 4 bytes a frame leave 2 over and are refused.
  if (size % frameBytes != 0) {
    qkalSetError(c, al::kInvalidValue);
    return;
  }
  // The pointer itself is stored, so the caller's memory has to stay valid for as long as the
  // buffer uses it.
  SetData(b, static_cast<const uint8_t*>(data), uint32_t(size), format, frequency, frameBytes);
}

void qkalBufferAudioData(AudioDataBuffer* block) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  ALbuffer* b = c->FindBuffer(block->GetBufferId());
  if (!b || block->GetUsedBytes() < 1) {
    qkalSetError(c, al::kInvalidValue);
    return;
  }
  int32_t frameBytes = qkalFormatFrameBytesForData(block->GetFormat());
  if (frameBytes == 0) {
    qkalSetError(c, al::kInvalidEnum);
    return;
  }
  if (block->GetUsedBytes() % uint64_t(frameBytes) != 0) {
    qkalSetError(c, al::kInvalidValue);
    return;
  }
  SetData(b, block->GetData(), uint32_t(block->GetUsedBytes()), block->GetFormat(), block->GetSampleRate(), frameBytes);
  // Points into the block, so the block has to outlive the buffer's use of its segments as well as
  // of its data.
  b->segments = &block->GetSegments();
}

void qkalGetBufferi(int32_t id, int32_t parameter, int32_t* out) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  if (!out) {
    qkalSetError(c, al::kInvalidValue);
    return;
  }
  ALbuffer* b = c->FindBuffer(id);
  if (!b) {
    qkalSetError(c, al::kInvalidName);
    return;
  }
  switch (parameter) {
    case al::kFrequency: *out = b->frequency; break;
    // A buffer without data has format 0, which the table lacks, so bits and channels both read 0.
    case al::kBits: *out = qkalFormatBytesPerSample(b->format) * 8; break;
    case al::kChannels: *out = qkalFormatChannels(b->format); break;
    case al::kSize: *out = int32_t(b->size); break;
    default: qkalSetError(c, al::kInvalidEnum);
  }
}

// The count is in samples, not frames: 10 stereo frames need a count of 20. A sample size without
// a case leaves the destination untouched.
void qkalConvertToFloat(float* destination, const void* source, int32_t bytesPerSample, int32_t count) {
  switch (bytesPerSample) {
    case 1: {
      auto* in = static_cast<const uint8_t*>(source);
      for (int32_t i = 0; i < count; ++i) {
        int v = int(in[i]) - 128;
        // Each side has its own divisor so that both ends reach full scale: byte 0 gives -128 /
        // 128 = -1, 128 gives 0 and 255 gives 127 / 127 = 1.
        destination[i] = v >= 0 ? float(v) / 127.0f : float(v) / 128.0f;
      }
      break;
    }
    case 2: {
      auto* in = static_cast<const uint8_t*>(source);
      for (int32_t i = 0; i < count; ++i) {
        // Built from single bytes, low byte first, so the source needs no 2-byte alignment. Bytes
        // 0x00 0x80 make -32768, which becomes -1.
        int16_t s = int16_t(uint16_t(in[2 * i] | (in[2 * i + 1] << 8)));
        destination[i] = s >= 0 ? float(s) / 32767.0f : float(s) / 32768.0f;
      }
      break;
    }
    case 4: {
      auto* in = static_cast<const float*>(source);
      std::copy(in, in + count, destination);
      break;
    }
    case 8: {
      auto* in = static_cast<const double*>(source);
      for (int32_t i = 0; i < count; ++i) destination[i] = float(in[i]);
      break;
    }
    default: break;
  }
}
