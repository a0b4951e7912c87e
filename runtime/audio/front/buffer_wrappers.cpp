// Wrappers on sounds made at run time: buffer sounds and play queues, which play
// straight from engine buffers (each library reader holds one audio reference
// on its buffer, and a hold on the block it reads, so a resize or an engine
// deletion of the buffer cannot free that memory under the mixer), and streams
// of files.
#include <deque>
#include <unordered_map>

#include "runtime/audio/front/audio_play.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/audio/audio_tick.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_hold.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"

namespace {

// Both ends are included: 8000 and 48000 pass, 7999 does not.
bool SupportedRate(int32_t rate) { return rate >= 8000 && rate <= 48000; }
bool SupportedFormat(int32_t format) { return format == BUFFER_U8 || format == BUFFER_S16; }
// Every format but buffer_u8 counts as two bytes, so SupportedFormat has to have passed before
// this result means anything.
int32_t BytesPerSample(int32_t format) { return format == BUFFER_U8 ? 1 : 2; }

// The texts of one builtin's buffer checks.
struct BufferCheckTexts {
  // These texts are used in two ways. `invalid` and `empty` are format strings taking the buffer
  // index, and `tooShort` takes offset then length; `grow`, `negativeOffset` and `noLength` are
  // printed through "%s" and take no arguments. A changed text must keep its placeholders in
  // number and order.
  const char* invalid;
  const char* grow;
  const char* empty;
  const char* negativeOffset;
  const char* tooShort;
  const char* noLength;
};

// The texts are matched to the fields by position, so they must stay in the order BufferCheckTexts
// declares.
const BufferCheckTexts kSoundChecks{
    "audio_create_buffer_sound: invalid buffer id: %d\n",
    "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n",
    "audio_create_buffer_sound: buffer with index %d is empty\n",
    "audio_create_buffer_sound: offset cannot be a negative value\n",
    "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d\n",
    "audio_create_buffer_sound: length must be greater than zero\n",
};
const BufferCheckTexts kQueueChecks{
    "audio_queue_sound: invalid buffer id: %d\n",
    "audio_queue_sound: unsupported buffer type (buffer_grow)\n",
    "audio_queue_sound: buffer with index %d is empty\n",
    "audio_queue_sound: offset cannot be a negative value\n",
    "audio_queue_sound: not enough data in buffer to queue sound with offset %d and length %d\n",
    "audio_queue_sound: length must be greater than zero\n",
};

// The buffer when the first checks pass (the sound checks its format, rate and
// channels between the buffer checks and the range checks); null after a report.
IBuffer* CheckedBuffer(const BufferCheckTexts& texts, int32_t index) {
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Audio_ReportError(texts.invalid, index);
    return nullptr;
  }
  if (b->type == BUFFER_GROW) {
    Audio_ReportError("%s", texts.grow);
    return nullptr;
  }
  // What counts is the bytes in use, not the size allocated: a buffer nobody has written to is
  // refused here.
  if (b->usedSize == 0) {
    Audio_ReportError(texts.empty, index);
    return nullptr;
  }
  return b;
}

// The sign of `length` is not tested here. Offset 10 with length -5 sums to 5 and passes, so both
// callers refuse a length of zero or less themselves afterwards.
bool CheckedRange(const BufferCheckTexts& texts, const IBuffer* b, int32_t offset, int32_t length) {
  if (offset < 0) {
    Audio_ReportError("%s", texts.negativeOffset);
    return false;
  }
  // The sum is made in 64 bits because two large int32 values would overflow: 2147483647 + 1 must
  // compare as 2147483648. With 1000 bytes used, offset 600 and length 400 just fit, and length
  // 401 is refused.
  if (int64_t(offset) + int64_t(length) > int64_t(b->usedSize)) {
    Audio_ReportError(texts.tooShort, offset, length);
    return false;
  }
  return true;
}

// The blocks the library reads (main thread): each buffer sound's, and each
// queue's queued buffers in the order they play, which is the order they come back.
struct QueuedBlock {
  int32_t buffer;
  uint8_t* block;
};
// Keyed by the sound id the library returned. Each entry stands for one Buffer_HoldBlock that must
// be matched by one Buffer_ReleaseBlock.
std::unordered_map<int32_t, uint8_t*>& SoundBlocks() {
  static std::unordered_map<int32_t, uint8_t*> blocks;
  return blocks;
}
// Keyed by queue id. An entry is made by the first buffer queued and erased when its last one
// comes back.
std::unordered_map<int32_t, std::deque<QueuedBlock>>& QueueBlocks() {
  static std::unordered_map<int32_t, std::deque<QueuedBlock>> blocks;
  return blocks;
}

}  // namespace

void Audio_QueueBufferReturned(int32_t queue, int32_t buffer) {
  // The audio reference goes even when no block is recorded for the queue, since the two are
  // tracked apart.
  Audio_ReleaseBufferReference(buffer);
  auto it = QueueBlocks().find(queue);
  if (it == QueueBlocks().end()) return;
  std::deque<QueuedBlock>& queued = it->second;
  for (auto q = queued.begin(); q != queued.end(); ++q) {
    // One buffer may be queued several times, and each return gives up one hold. With buffers 5,
    // 7, 5 queued, a returned 5 removes the first entry and leaves 7, 5. The loop has to stop
    // there, as the erase makes `q` invalid.
    if (q->buffer != buffer) continue;
    Buffer_ReleaseBlock(q->block);
    queued.erase(q);
    break;
  }
  if (queued.empty()) QueueBlocks().erase(it);
}

// Only the block holds go here; the buffers' useCount is left as it is. Both maps are cleared so
// that no block is released twice.
void Audio_ReleaseBufferHolds() {
  for (auto& [id, block] : SoundBlocks()) Buffer_ReleaseBlock(block);
  SoundBlocks().clear();
  for (auto& [id, queued] : QueueBlocks())
    for (const QueuedBlock& q : queued) Buffer_ReleaseBlock(q.block);
  QueueBlocks().clear();
}

void Audio_ReleaseBufferReference(int32_t buffer) {
  IBuffer* b = Buffer_Get(buffer);
  if (b == nullptr) return;
  // The test sees the count before the decrement: 1 drops to 0 silently, while 0 drops to -1 and
  // prints the message.
  if (b->useCount-- <= 0) g_Console->Output("Decrementing buffer ref count to less than zero\n");
}

int32_t Audio_BufferSoundCreate(int32_t buffer, int32_t format, int32_t sampleRate, int32_t offset, int32_t length,
                                int32_t channels) {
  if (!Audio_Guard("Audio_BufferSoundCreate")) return -1;
  IBuffer* b = CheckedBuffer(kSoundChecks, buffer);
  if (b == nullptr) return -1;
  if (!SupportedFormat(format)) {
    Audio_ReportError("audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n");
    return -1;
  }
  if (!SupportedRate(sampleRate)) {
    Audio_ReportError(
        "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
    return -1;
  }
  if (!CheckedRange(kSoundChecks, b, offset, length)) return -1;
  // The cast folds both bounds into one test: -1 becomes 4294967295 and is refused, leaving 0, 1
  // and 2.
  if (uint32_t(channels) > 2) {
    Audio_ReportError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d\n");
    return -1;
  }
  if (length <= 0) {
    Audio_ReportError("%s", kSoundChecks.noLength);
    return -1;
  }
  int32_t id = -1;
  Audio_ReportResult(
      QkAL_BufferSoundCreate(b->Data(), buffer, BytesPerSample(format), sampleRate, offset, length, channels, &id));
  // The id, still -1 unless the library wrote one, decides success. The reference and the hold are
  // taken only past this point, so a refused sound leaves nothing to undo.
  if (id == -1) return -1;
  ++b->useCount;
  SoundBlocks()[id] = Buffer_HoldBlock(b);
  return id;
}

bool Audio_BufferSoundFree(int32_t id) {
  if (!Audio_Guard("Audio_BufferSoundFree")) return false;
  int32_t buffer = -1;
  Audio_ReportResult(QkAL_BufferSoundFree(id, &buffer));
  // The library names the buffer the sound was playing from; without one, neither the reference
  // nor the hold is touched.
  if (buffer == -1) return false;
  Audio_ReleaseBufferReference(buffer);
  // The hold goes after the library has freed the sound, because until then the mixer may still
  // read the block.
  auto held = SoundBlocks().find(id);
  if (held != SoundBlocks().end()) {
    Buffer_ReleaseBlock(held->second);
    SoundBlocks().erase(held);
  }
  return true;
}

int32_t Audio_QueueCreate(int32_t format, int32_t sampleRate, int32_t channels, bool events) {
  if (!Audio_Guard("Audio_QueueCreate")) return -1;
  if (uint32_t(channels) > 2) {
    Audio_ReportError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n");
    return -1;
  }
  if (!SupportedRate(sampleRate)) {
    Audio_ReportError("audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
    return -1;
  }
  if (!SupportedFormat(format)) {
    Audio_ReportError("audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)\n");
    return -1;
  }
  int32_t id = -1;
  Audio_ReportResult(QkAL_QueueCreate(BytesPerSample(format), sampleRate, channels, events ? 1 : 0, &id));
  return id;
}

// No reference or hold is dropped in this function itself: the entries in QueueBlocks stay until
// Audio_QueueBufferReturned takes them one by one, or Audio_ReleaseBufferHolds takes them
// together.
bool Audio_QueueFree(int32_t id) {
  if (!Audio_Guard("Audio_QueueFree")) return false;
  if (Audio_ReportResult(QkAL_QueueFree(id)) != Ok) return false;
  // The freed queue's buffers come back in this frame's events.
  Audio_GenerateQueueEvents();
  return true;
}

int32_t Audio_QueueBuffer(int32_t id, int32_t buffer, int32_t offset, int32_t length) {
  if (!Audio_Guard("Audio_QueueBuffer")) return -1;
  IBuffer* b = CheckedBuffer(kQueueChecks, buffer);
  if (b == nullptr || !CheckedRange(kQueueChecks, b, offset, length)) return -1;
  if (length <= 0) {
    Audio_ReportError("%s", kQueueChecks.noLength);
    return -1;
  }
  int32_t voice = -1;
  Audio_ReportResult(QkAL_QueueBuffer(id, b->Data(), buffer, offset, length, &voice));
  if (voice == -1) return -1;
  ++b->useCount;
  // Must be appended at the back, since Audio_QueueBufferReturned takes the earliest match as the
  // one that has finished.
  QueueBlocks()[id].push_back({buffer, Buffer_HoldBlock(b)});
  return voice;
}

int32_t Audio_QueueGetNumBuffers(int32_t id) {
  return Audio_Query<int32_t>("Audio_QueueGetNumBuffers", 0,
                              [&](int32_t* v) { return QkAL_QueueGetNumBuffers(id, v); });
}

int32_t Audio_StreamCreate(const char* fileName) {
  if (!Audio_Guard("Audio_StreamCreate")) return -1;
  char path[kLoadSavePathSize] = {};
  // The save area is tried first, so a saved file hides a bundled one of the same name.
  if (LoadSave_SaveFileExists(fileName)) LoadSave_GetSavePath(path, fileName);
  else if (LoadSave_BundleFileExists(fileName)) LoadSave_GetBundlePath(path, fileName);
  else {
    Audio_ReportError("audio_create_stream: could not find file '%s'\n", fileName);
    return -1;
  }
  int32_t id = -1;
  // Marking the id makes Audio_SoundPlay skip its own lookup, which asks the bundle alone and not
  // the save area where this file may be.
  if (Audio_ReportResult(QkAL_StreamCreate(path, 1, &id)) == Ok) Audio_MarkStreamVerified(id, true);
  return id;
}

int32_t Audio_StreamFree(int32_t id) {
  if (!Audio_Guard("Audio_StreamFree")) return -1;
  if (Audio_ReportResult(QkAL_StreamFree(id)) != Ok) return -1;
  // Forgotten so that the id, should it be given out again, has its file looked for afresh.
  Audio_MarkStreamVerified(id, false);
  return 1;
}
