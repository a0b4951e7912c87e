#include "runtime/audio/mixer/mixer_resample.h"

#include <cstring>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/device/alc_device.h"

namespace {

struct Decode8 {
  static constexpr int kBytes = 1;
  static float At(const uint8_t* p) { return float(int(*p) - 128) * (1.0f / 128.0f); }
};
struct Decode16 {
  static constexpr int kBytes = 2;
  static float At(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return float(v) * (1.0f / 32768.0f);
  }
};
struct DecodeFloat {
  static constexpr int kBytes = 4;
  static float At(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
};

// A read position: the buffer in use and a frame in it.
struct Cursor {
  const ALbuffer* buffer;
  int32_t frame;
};

// The frame read after `at`: the loop start when the loop end lies between, else
// the next frame, in the queue successor past the end, or `at` itself when there
// is nothing after it.
Cursor NextSample(Cursor at, bool looping) {
  const ALbuffer* b = at.buffer;
  int32_t following = at.frame + 1;
  if (looping && at.frame < b->loopEnd && following >= b->loopEnd)
    return {b, b->loopStart + (following - b->loopEnd)};
  if (following >= b->frameCount) {
    const ALbuffer* next = b->queueNext;
    int32_t inNext = following - b->frameCount;
    if (next && inNext < next->frameCount) return {next, inNext};
    return at;
  }
  return {b, following};
}

// Moves the cursor on by whole frames; false when the data has ended.
bool StepCursor(Cursor& at, int32_t whole, bool looping) {
  const ALbuffer* b = at.buffer;
  int32_t before = at.frame;
  at.frame += whole;
  if (looping && at.frame >= b->loopEnd && before < b->loopEnd && b->loopEnd > b->loopStart) {
    at.frame = b->loopStart + (at.frame - b->loopEnd) % (b->loopEnd - b->loopStart);
    return true;
  }
  while (at.frame >= at.buffer->frameCount) {
    const ALbuffer* next = at.buffer->queueNext;
    if (!next) return false;
    at.frame -= at.buffer->frameCount;
    at.buffer = next;
  }
  return true;
}

// Frames after `at` that can be read and stepped without meeting the loop end or
// the end of the buffer: positions 0..n all have their next frame right after them.
int32_t InteriorRun(Cursor at, int32_t fraction, int32_t step, bool looping, int32_t most) {
  const ALbuffer* b = at.buffer;
  int32_t limit = looping && at.frame < b->loopEnd ? b->loopEnd : b->frameCount;
  int64_t room = int64_t(limit - 1 - at.frame) << kMixerFractionBits;
  if (room - fraction <= 0) return 0;
  if (step == 0) return most;
  int64_t count = (room - fraction - 1) / step;  // positions 1..count stay inside
  return int32_t(count < most ? count : most);
}

template <int Channels, class Decode>
int32_t Resample(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* s, const ALCdevice_struct* d) {
  constexpr int kFrameBytes = Channels * Decode::kBytes;
  const int32_t step = Mixer_ComputeStep(s->lastPitchFactor, s->pitch, buffer->frequency, d->frequency);
  const bool looping = s->looping;
  Cursor at{buffer, s->sampleOffset};
  if (at.frame < 0 || !StepCursor(at, 0, false) || frames <= 0) return 0;
  int32_t fraction = s->positionFraction;
  for (int32_t i = 0;;) {
    // The straight stretch: plain indexing, no boundary checks.
    int32_t run = InteriorRun(at, fraction, step, looping, frames - 1 - i);
    if (run > 0) {
      const uint8_t* base = at.buffer->data + size_t(at.frame) * kFrameBytes;
      int64_t acc = fraction;
      float* o = out + size_t(i) * Channels;
      if (step == kMixerFractionOne) {
        // Same rate, pitch 1: a fixed weight over consecutive frames (vectorises).
        const float w = float(fraction) * (1.0f / kMixerFractionOne);
        for (int32_t k = 0; k < run * Channels; ++k) {
          float a = Decode::At(base + size_t(k) * Decode::kBytes);
          float b = Decode::At(base + size_t(k) * Decode::kBytes + kFrameBytes);
          o[k] = b * w + a * (1.0f - w);
        }
        acc += int64_t(run) * step;
      } else {
        for (int32_t k = 0; k < run; ++k) {
          const uint8_t* cur = base + size_t(acc >> kMixerFractionBits) * kFrameBytes;
          const float w = float(acc & (kMixerFractionOne - 1)) * (1.0f / kMixerFractionOne);
          for (int c = 0; c < Channels; ++c) {
            float a = Decode::At(cur + c * Decode::kBytes);
            float b = Decode::At(cur + kFrameBytes + c * Decode::kBytes);
            o[k * Channels + c] = b * w + a * (1.0f - w);
          }
          acc += step;
        }
      }
      at.frame += int32_t(acc >> kMixerFractionBits);
      fraction = int32_t(acc & (kMixerFractionOne - 1));
      i += run;
    }
    // One frame at a boundary (or the last of the block): the general read and step.
    Cursor next = NextSample(at, looping);
    const uint8_t* cur = at.buffer->data + size_t(at.frame) * kFrameBytes;
    const uint8_t* nxt = next.buffer->data + size_t(next.frame) * kFrameBytes;
    const float w = float(fraction) * (1.0f / kMixerFractionOne);
    for (int c = 0; c < Channels; ++c) {
      float a = Decode::At(cur + c * Decode::kBytes);
      float b = Decode::At(nxt + c * Decode::kBytes);
      out[i * Channels + c] = b * w + a * (1.0f - w);
    }
    int32_t sum = fraction + step;
    fraction = sum & (kMixerFractionOne - 1);
    if (!StepCursor(at, sum >> kMixerFractionBits, looping)) return i;
    if (++i >= frames) return frames;
  }
}

}  // namespace

int32_t Mixer_ComputeStep(float pitchFactor, float pitch, int32_t bufferFrequency, uint32_t deviceFrequency) {
  if (deviceFrequency == 0) return 0;
  float step = pitchFactor * pitch;
  step = step * float(bufferFrequency);
  step = step / float(deviceFrequency);
  step = step * 16384.0f;
  // Kept inside the fixed-point range (a NaN or a wild doppler factor must not
  // overflow the position arithmetic).
  if (!(step > 0.0f)) return 0;
  if (step > float(1 << 28)) return 1 << 28;
  return int32_t(step);
}

int32_t Mixer_ResampleMono8(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d) {
  return Resample<1, Decode8>(o, n, b, s, d);
}
int32_t Mixer_ResampleMono16(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d) {
  return Resample<1, Decode16>(o, n, b, s, d);
}
int32_t Mixer_ResampleMonoFloat(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d) {
  return Resample<1, DecodeFloat>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereo8(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d) {
  return Resample<2, Decode8>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereo16(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d) {
  return Resample<2, Decode16>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereoFloat(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                                  const ALCdevice_struct* d) {
  return Resample<2, DecodeFloat>(o, n, b, s, d);
}

MixerResampleFunction Mixer_FindResampler(int32_t channels, int32_t bytes) {
  static constexpr MixerResampleFunction kTable[3][5] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {nullptr, Mixer_ResampleMono8, Mixer_ResampleMono16, nullptr, Mixer_ResampleMonoFloat},
      {nullptr, Mixer_ResampleStereo8, Mixer_ResampleStereo16, nullptr, Mixer_ResampleStereoFloat},
  };
  if (channels < 0 || channels > 2 || bytes < 0 || bytes > 4) return nullptr;
  return kTable[channels][bytes];
}
