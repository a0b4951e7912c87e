// The render pass and the source advance of an output device: every playing
// source is resampled into its bus with ramped per-channel gains, the buses run
// their effects into one mix, and the mix is converted to the device's format.
// Lock order: the bus registry, then the context; no lock is taken per sample.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/al/device_handover.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/mixer/bus_registry.h"
#include "runtime/audio/mixer/mixer_render.h"
#include "runtime/audio/mixer/mixer_resample.h"
#include "runtime/platform/real_to_int.h"

namespace {

// Stays 0 until a pass has finished, which tells MixSource there is no earlier pass to measure a
// start time against.
std::atomic<int64_t> g_LastMixTime{0};

// A zero mask on either side means the source is not heard on that device.
bool Hears(const ALsource* s, const ALCdevice_struct* d) { return (s->listenerMask & d->listenerMask) != 0; }

// Saturating, and 0 for a sample that is no number.
void ConvertTo16(const float* in, int16_t* out, long count) {
  // Full scale is 32768, so -1.0 lands exactly on -32768 while 1.0 gives 32768 and saturates to
  // 32767.
  for (long i = 0; i < count; ++i) out[i] = Real_ToInt<int16_t>(double(in[i]) * 32768.0);
}

// Adds one source to its bus: resample into the scratch buffer, then mix from there with gains
// ramping from the last pass's values to new ones. Needs the context's lock held and the
// registry's buffers already prepared for this block.
void MixSource(ALsource* s, ALCcontext_struct* c, ALCdevice_struct* d, AudioBusRegistry* registry, int32_t frames,
               int32_t outChannels, int64_t lastMix) {
  if (!s->bus) s->bus = registry->GetMainBus();
  float* destination = s->bus->GetBuffer().GetData();
  const ALbuffer* b = s->currentBuffer;
  if (!b) return;

  int32_t n = frames;
  // Zero stands for a full block; AdvanceSources then falls back to its own frame count.
  s->framesThisPass = 0;
  if (s->sampleOffset == 0 && lastMix > 0) {
    double a = std::trunc(double(b->frequency) * double(s->startTime - lastMix) / 1e9);
    if (a > 0 && a < frames) {
      destination += long(a) * outChannels;
      n = frames - int32_t(a);
      // Kept so that AdvanceSources moves the source by the shortened count and not by the whole
      // block.
      s->framesThisPass = n;
    }
  }

  bool fresh = s->firstMix;
  if (fresh) {
    // A first mix passes a ramp length of 0, and Mixer_MixToOutput then applies the current gains
    // alone. They are therefore seeded here, so the source starts at its level instead of fading
    // in from stale values.
    s->currentGain = s->targetGain;
    float seed[10];
    s->ComputeGains(c, d, seed, true, s->targetGain);
    std::copy(seed, seed + 9, s->channelGains);
    s->firstMix = false;
  }
  float target[10];
  s->ComputeGains(c, d, target, true, s->targetGain);

  const int32_t channels = qkalFormatChannels(b->format);
  const int32_t bytes = qkalFormatBytesPerSample(b->format);
  MixerResampleFunction resample = Mixer_FindResampler(channels, bytes);
  s->lastPitchFactor = target[9];  // set first, so a source that cannot be mixed still advances
  if (!resample) {
    QkAL_Log(2, "no mixing function for %d source channels %d source bytes\n", channels, bytes);
    return;
  }
  // One scratch buffer serves every source in turn, so its content is spent once this source is
  // mixed.
  float* scratch = registry->GetScratch().GetData();
  // The resampler reads lastPitchFactor through the source, so it must be set before this call. It
  // returns fewer than n frames when the data runs out, and only those are mixed.
  int32_t produced = resample(scratch, n, b, s, d);
  Mixer_MixToOutput(d, channels, scratch, outChannels, destination, s->channelGains, target, fresh ? 0 : n, 0,
                    std::min(produced, n));
  // This pass's target is the next pass's starting point, which joins the ramps without a jump. It
  // must follow the mix, which still reads the old gains.
  std::copy(target, target + 9, s->channelGains);  // the pitch factor, entry 9, is already kept
  s->currentGain = s->targetGain;
}

}  // namespace

int64_t Mixer_GetLastMixTime() { return g_LastMixTime.load(); }
void Mixer_SetLastMixTime(int64_t nanoseconds) { g_LastMixTime.store(nanoseconds); }

// Without a context, a registry or a main bus it returns before touching the output or the mix
// time.
void ALCdevice_struct::RenderSamples(void* output, int32_t frames) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!c || !registry || !registry->GetMainBus()) return;
  QkALLock registryHold(registry->GetLock());
  const int32_t outChannels = qkalFormatChannels(format);
  const int32_t outBytes = qkalFormatBytesPerSample(format);
  bool room = false;
  {
    QkALLock contextHold(c->lock);
    for (ALsource* s : c->sources)
      if (s->state != al::kInitial && s->state != al::kStopped) s->BufferNewData(c);

    // The scratch buffer has to hold the widest source before it is folded to the output layout,
    // so the heard sources are measured before any is mixed.
    int32_t widest = 0;
    for (ALsource* s : c->playing.Items())
      if (Hears(s, this) && s->currentBuffer) widest = std::max(widest, qkalFormatChannels(s->currentBuffer->format));
    room = registry->Prepare(widest, outChannels, frames);

    const int64_t lastMix = g_LastMixTime.load();
    if (room) {
      for (ALsource* s : c->playing.Items())
        if (Hears(s, this)) MixSource(s, c, this, registry, frames, outChannels, lastMix);
    }
  }

  const long count = long(outChannels) * frames;
  AudioBuffer& mix = registry->GetScratch();
  // The scratch buffer can be reshaped for the final mix because the sources are already in their
  // buses by now.
  float* samples = room ? mix.Resize(outChannels, frames) : nullptr;
  if (samples == nullptr) {
    // A buffer of the pass could not get the room for this block: it is silent.
    std::memset(output, 0, size_t(count) * size_t(std::max(outBytes, 0)));
  } else {
    registry->ProcessBuses(samples, outChannels, frames);
    AudioEngine* engine = *AudioEngine_GetInstance();
    if (engine && engine->GetDebugMode()) engine->WriteDebugSignal(mix);
    if (outBytes == 4)
      std::copy(samples, samples + count, static_cast<float*>(output));
    else if (outBytes == 2)
      ConvertTo16(samples, static_cast<int16_t*>(output), count);
  }

  int64_t now = Audio_SteadyNow();
  g_LastMixTime.store(now);
  Audio_SetMixPassEnd(now, frames, frequency);
}

// Moves the sources on after a render pass, which only read them. It repeats the resampler's step
// arithmetic and loop rule, so the next pass resumes where the last one stopped reading.
void ALCdevice_struct::AdvanceSources(int32_t frames) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  {
    QkALLock hold(c->lock);
    for (ALsource* s : c->sources) {
      // MixSource takes over the target gain only after a block has ramped to it, so a fade to 0
      // is rendered before the source stops.
      if (s->state == al::kStopping && s->currentGain == 0.0f) {
        c->StopSource(s);
        continue;
      }
      if (s->state != al::kPlaying || !s->currentBuffer) continue;
      ALbuffer* b = s->currentBuffer;
      const int64_t n = s->framesThisPass >= 1 ? s->framesThisPass : frames;
      const int64_t step = Mixer_ComputeStep(s->lastPitchFactor, s->pitch, b->frequency, frequency);
      // In 64 bits, since a step can reach 1 << 28. A 24000 Hz buffer on a 48000 Hz device at
      // pitch 1 has step 8192; from fraction 4096, 1025 frames sum to 8400896, which is 512 whole
      // frames and a fraction of 12288.
      const int64_t sum = s->positionFraction + n * step;
      const int32_t before = s->sampleOffset;
      int64_t offset = int64_t(s->sampleOffset) + (sum >> kMixerFractionBits);
      s->positionFraction = int32_t(sum & (kMixerFractionOne - 1));
      for (;;) {
        b = s->currentBuffer;
        // Testing the old offset too lets a source that was already past the loop end play on to
        // the buffer's end. The last condition keeps the modulo below from dividing by zero.
        if (s->looping && offset >= b->loopEnd && before < b->loopEnd && b->loopEnd > b->loopStart) {
          // With a loop from 100 to 300, offset 750 is 450 past the end; 450 % 200 is 50, so it
          // lands on 150.
          offset = (offset - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
          s->sampleOffset = int32_t(offset);
          break;
        }
        if (offset < b->frameCount) {
          s->sampleOffset = int32_t(offset);
          break;
        }
        if (s->sourceType != al::kStreaming) {
          c->StopSource(s);
          break;
        }
        // The overshoot carries into the next buffer: offset 4100 in a 4096-frame buffer continues
        // at frame 4. A short successor can be passed as well, hence the loop.
        offset -= b->frameCount;
        bool more = b->queueNext != nullptr;
        s->FinishCurrentBuffer(c, int32_t(std::min<int64_t>(offset, INT32_MAX)));
        if (!more || !s->currentBuffer || s->state != al::kPlaying) break;
      }
    }
  }
  // The ids are taken under the context's lock and handed on outside it, so the
  // bookkeeping's own lock never nests inside the context's.
  thread_local std::vector<int32_t> ended;
  {
    QkALLock hold(c->lock);
    // The swap leaves the context an empty vector with its old capacity. That relies on the clear
    // below; otherwise these ids would come back with a later pass.
    ended.swap(c->stoppedSourceIds);
  }
  if (!ended.empty()) {
    if (EndOfPlaybackQueue* queue = Audio_GetEndOfPlaybackQueue()) queue->OnSourcesEnded(ended);
    ended.clear();
  }
}
