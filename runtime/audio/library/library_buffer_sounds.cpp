// Sounds made at run time: buffer sounds over caller memory, play queues that play
// caller buffers one after another and report each finished one, and streams
// played from files. Their slots are reused, so their ids are too.
#include <cstdio>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/voice_play_request.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/library_voices.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/stream/vorbis_stream.h"
#include "runtime/audio/stream/wav_file_stream.h"

using qkal::Check;
using qkal::Fail;

namespace {

using Table = std::vector<std::unique_ptr<SoundRecord>>;

constexpr const char* kNoQueue = "Index did not map to an existing audio queue\n";

// The first empty slot of a table (appended when none), holding a new record.
size_t NewSlot(Table& table) {
  // The lowest empty slot wins: with slots 0 and 2 filled and 1 empty, the result is 1. With no
  // gap the table grows by one.
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i]) continue;
    table[i] = std::make_unique<SoundRecord>();
    return i;
  }
  table.push_back(std::make_unique<SoundRecord>());
  return table.size() - 1;
}

// The record of an id in a table's range (base .. base + 99999), or null.
SoundRecord* InTable(Table& table, int32_t id, int32_t base) {
  // The lower bound is tested first, so the subtraction cannot go negative before the cast to
  // size_t. With base 100000, id 100007 reads slot 7.
  if (id < base || id >= base + 100000 || size_t(id - base) >= table.size()) return nullptr;
  return table[size_t(id - base)].get();
}

// Must run before the slot is freed. Ids are reused, so a voice left playing on this one would end
// up naming whichever sound takes the slot next.
void StopVoicesOf(int32_t soundId) {
  for (AudioNoise* v : Audio_Library().voices)
    if (v->soundId == soundId) Audio_StopSoundNoise(v, true);
}

// The slot must be filled, which callers check through InTable. The AL buffer goes first, while
// the record still holds its id; the emptied slot is then open to NewSlot.
void FreeSlot(Table& table, int32_t index) {
  table[size_t(index)]->FreeALBuffer();
  table[size_t(index)].reset();
}

}  // namespace

// ---- buffer sounds ------------------------------------------------------------------

QkALResult QkAL_BufferSoundCreate(const void* data, int32_t userBufferId, int32_t sampleType, int32_t sampleRate,
                                  int32_t offset, int32_t length, int32_t channels, int32_t* outId) {
  if (!outId) return Fail(NullArgument, qkal::kNullArgument);
  const char* op = "QkAL_BufferSoundCreate";
  Table& table = Audio_GetSoundTables().bufferSounds;
  const size_t slot = NewSlot(table);
  SoundRecord* s = table[slot].get();
  // Stays -1 until the data has been accepted, so the record does not name a buffer that may be
  // deleted again below.
  s->alBuffer = -1;
  int32_t id = 0;
  qkalGenBuffers(1, &id);
  // Each failure from here on empties the slot again, so a refused sound leaves no half-filled
  // record behind and outId is not written.
  if (Audio_CheckALStep("Generating buffer", qkal::kMainFile, op) != 0) {
    table[slot].reset();
    return Fail(Failed, "Failed to generate an audio buffer for a buffer sound\n");
  }
  // Both arguments are codes, not counts: sampleType 1 means 8-bit and anything else 16-bit,
  // channels 1 means stereo and anything else mono.
  const bool eightBit = sampleType == 1, stereo = channels == 1;
  // Relies on the AL formats being numbered in the order mono 8, mono 16, stereo 8, stereo 16.
  // Stereo 16-bit is kMono8 + 1 + 2, the last of the four.
  const int32_t format = al::kMono8 + (eightBit ? 0 : 1) + (stereo ? 2 : 0);
  // A null data pointer cannot be offset into: it is refused like data the buffer
  // does not take.
  if (data) qkalBufferData(id, format, static_cast<const uint8_t*>(data) + offset, length, sampleRate);
  if (Audio_CheckALStep("Buffering data", qkal::kMainFile, op) != 0 || !data) {
    qkalDeleteBuffers(1, &id);
    table[slot].reset();
    return Fail(Failed, "Failed to buffer the given data\n");
  }
  const int32_t frameBytes = (eightBit ? 1 : 2) * (stereo ? 2 : 1);
  s->alBuffer = id;
  s->info.channels = stereo ? 2 : 1;
  s->info.sampleRate = sampleRate;
  // The integer division drops an incomplete last frame. For 16-bit stereo a frame is 4 bytes, so
  // 176400 bytes at 44100 Hz are 44100 frames, or 1.0 second.
  s->info.duration = double(float(length / frameBytes) / float(sampleRate));
  s->userBufferId = userBufferId;
  *outId = int32_t(100000 + slot);
  char name[32];
  std::snprintf(name, sizeof name, "buffer sound: %d", *outId);
  s->name = name;
  return Ok;
}

QkALResult QkAL_BufferSoundFree(int32_t id, int32_t* outUserBufferId) {
  if (!outUserBufferId) return Fail(NullArgument, qkal::kNullArgument);
  Table& table = Audio_GetSoundTables().bufferSounds;
  SoundRecord* s = InTable(table, id, 100000);
  if (!s) return Fail(NotFound, "Index did not map to an existing buffer sound\n");
  // Voices stop while the record they play still exists, and the caller's buffer id is read out
  // before FreeSlot destroys the record.
  StopVoicesOf(id);
  *outUserBufferId = s->userBufferId;
  FreeSlot(table, id - 100000);
  return Ok;
}

// ---- play queues --------------------------------------------------------------------

QkALResult QkAL_QueueCreate(int32_t sampleWidth, int32_t sampleRate, int32_t channels, uint8_t events,
                            int32_t* outId) {
  if (!outId) return Fail(NullArgument, qkal::kNullArgument);
  Table& table = Audio_GetSoundTables().queues;
  const size_t slot = NewSlot(table);
  SoundRecord* q = table[slot].get();
  // A queue has no AL buffer of its own: its sound comes from the buffer sounds that
  // QkAL_QueueBuffer appends to its voice's source.
  q->alBuffer = -1;
  q->info.sampleRate = sampleRate;
  q->info.channels = 1;
  q->queueSampleWidth = sampleWidth;
  // Kept as the code the caller gave, because QkAL_QueueBuffer passes it on to
  // QkAL_BufferSoundCreate, which interprets it.
  q->queueChannels = channels;
  q->isQueue = true;
  q->queueEvents = events != 0;
  *outId = int32_t(200000 + slot);
  QkAL_Log(5, "create queue %d\n", *outId);
  return Ok;
}

QkALResult QkAL_QueueBuffer(int32_t queueId, const void* data, int32_t userBufferId, int32_t offset, int32_t length,
                            int32_t* outVoiceId) {
  if (!outVoiceId) return Fail(NullArgument, qkal::kNullArgument);
  SoundRecord* q = InTable(Audio_GetSoundTables().queues, queueId, 200000);
  if (!q) return Fail(NotFound, kNoQueue);
  int32_t bufferSound = -1;
  // The result is not looked at: on failure bufferSound stays -1, which the lookup below turns
  // into null.
  QkAL_BufferSoundCreate(data, userBufferId, q->queueSampleWidth == 1 ? 1 : 2, q->info.sampleRate, offset, length,
                         q->queueChannels, &bufferSound);
  SoundRecord* b = Audio_LookupAsset(bufferSound);
  if (!b) return Fail(Failed, "Failed to create a buffer sound from a given buffer\n");
  // The first buffer reserves a voice and later ones join the same source. A voice that is fading
  // out is on its way to stopping, so a new one takes over from it.
  if (!q->queueVoice || q->queueVoice->fadingOut) {
    AudioNoise* voice = Audio_GetSoundSourceToPlay(queueId, 10.0f);
    if (!voice) return Fail(Failed, "Failed to reserve a voice for an audio queue\n");
    voice->Init(VoicePlayRequest::ForSound(queueId, false, 10.0f));
    q->queueVoice = voice;
  }
  const int32_t source = q->queueVoice->SourceId();
  // AL keeps the queued buffers in order. The buffer sound stays in its table after this call,
  // since the source goes on using its AL buffer.
  qkalSourceQueueBuffers(source, 1, &b->alBuffer);
  Check("Queueing source buffer", "QkAL_QueueBuffer");
  // A looping source would replay its queue instead of marking buffers as processed, and finished
  // buffers could then not be reported.
  qkalSourcei(source, al::kLooping, 0);
  Check("Setting source loop state", "QkAL_QueueBuffer");
  *outVoiceId = q->queueVoice->voiceId;
  return Ok;
}

QkALResult QkAL_QueueFree(int32_t queueId) {
  Table& table = Audio_GetSoundTables().queues;
  SoundRecord* q = InTable(table, queueId, 200000);
  if (!q) return Fail(NotFound, kNoQueue);
  // The order matters: the source plays and stops, the queue is updated while the voice still
  // belongs to it, and only then is the voice stopped and the record freed. A queue without a
  // voice goes straight to freeing its slot.
  if (AudioNoise* voice = q->queueVoice) {
    // Playing and stopping at once marks every queued buffer processed, so each
    // comes back as an event.
    qkalSourcePlay(voice->SourceId());
    Check("Playing source", "QkAL_QueueFree");
    Audio_StopSourceNow(voice->SourceId());
    Check("Stopping source", "QkAL_QueueFree");
    Audio_UpdateQueue(voice, queueId, true);
    Audio_StopSoundNoise(voice, true);
  }
  FreeSlot(table, queueId - 200000);
  return Ok;
}

QkALResult QkAL_QueueGetNumBuffers(int32_t queueId, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  if (!Audio_LookupAsset(queueId)) return Fail(NotFound, kNoQueue);
  *out = 0;
  // Only the first voice on this queue that is not fading out is asked. A queue without such a
  // voice reports 0 buffers and still returns Ok.
  for (AudioNoise* v : Audio_Library().voices) {
    if (v->soundId != queueId || v->fadingOut) continue;
    qkalGetSourcei(v->SourceId(), al::kBuffersQueued, out);
    Check("Getting source buffers queued", "QkAL_QueueGetNumBuffers");
    break;
  }
  return Ok;
}

QkALResult QkAL_QueueGetNumEvents(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = int32_t(Audio_Library().queueEvents.size());
  return Ok;
}

// Without somewhere to copy to, the events stay for a later call.
QkALResult QkAL_QueueGetEvents(QkAL_QueueEvent* out) {
  std::vector<QkAL_QueueEvent>& events = Audio_Library().queueEvents;
  if (!out) return Ok;
  // out needs room for as many entries as QkAL_QueueGetNumEvents reports, since no size is passed
  // to check against. Clearing afterwards means each event is delivered once.
  for (const QkAL_QueueEvent& e : events) *out++ = e;
  events.clear();
  return Ok;
}

// ---- streams ------------------------------------------------------------------------------

QkALResult QkAL_StreamCreate(const char* path, uint8_t compressed, int32_t* outId) {
  if (!outId || !path) return Fail(NullArgument, qkal::kNullArgument);
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (AudioFileSystem* files = engine->GetFileSystem()) files->FindStream(path);  // never shared: always new
  Table& table = Audio_GetSoundTables().streams;
  const size_t slot = NewSlot(table);
  SoundRecord* s = table[slot].get();
  // No AL buffer is made here: the record only keeps the path and the facts about the file.
  s->alBuffer = 0;
  s->streamed = true;
  s->compressed = compressed != 0;
  s->name = s->filePath = path;
  s->info.channels = 1;
  // The caller's flag, not the file's extension, decides which reader is asked for the file's
  // info.
  if (s->compressed)
    VorbisFileStream::GetInfo(path, &s->info);
  else
    WavFileStream::GetInfo(path, &s->info);
  *outId = int32_t(300000 + slot);
  return Ok;
}

QkALResult QkAL_StreamFree(int32_t id) {
  if (!*AudioEngine_GetInstance()) return Fail(NotInitialised, qkal::kNoEngine);
  Table& table = Audio_GetSoundTables().streams;
  if (!InTable(table, id, 300000)) return Fail(NotFound, "Index did not map to an existing audio stream\n");
  // As with buffer sounds, voices on this id stop before the record goes and the id becomes free
  // for another stream.
  StopVoicesOf(id);
  FreeSlot(table, id - 300000);
  return Ok;
}
