/*
 * Drains what the audio library has queued and posts most of it as asynchronous events whose data
 * travels in ds maps. Audio_Tick runs the library's tick first, then collects ended voices,
 * returned queue buffers, finished group loads and recorded input, in that order. The stages open
 * with an Audio_Guard under their own name, and library results go through Audio_ReportResult,
 * which also yields the code that ends the pop loops. A buffer made for recorded input belongs to
 * this code until it is handed over with its event.
 */
#include "runtime/audio/audio_tick.h"

#include <vector>

#include "runtime/audio/audio.h"
#include "runtime/audio/audio_chunks.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/host/audio_host_log.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {

void GenerateEndOfPlaybackEvents() {
  if (!Audio_Guard("Audio_GenerateEndOfPlaybackEvents")) return;
  QkAL_EndOfPlaybackEvent e{};
  // One call empties the queue: the loop ends at the first result other than Ok.
  while (Audio_ReportResult(QkAL_PopEndOfPlaybackEvent(&e)) == Ok) {
    // The leading 3 counts the entries; an entry is a key, a number and a string pointer, null
    // here because the values are numbers.
    Async_PostEvent(CreateDsMap(3, "sound_id", double(e.voiceId), nullptr, "asset_id", double(e.soundId), nullptr,
                                "was_stopped", e.stopped ? 1.0 : 0.0, nullptr),
                    kAsyncEventPlaybackEnded);
  }
}

void TickGroups() {
  if (!Audio_Guard("Audio_TickGroups")) return;
  Audio_ProcessGroupFiles();
  int32_t group = -1;
  while (Audio_ReportResult(QkAL_GroupPopLoaded(&group)) == Ok) {
    Async_PostEvent(CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", double(group), nullptr),
                    kAsyncEventAudioGroupLoad);
    // Reset so that a pop which writes nothing cannot repeat the previous group's id.
    group = -1;
  }
  void* block = nullptr;
  while (Audio_ReportResult(QkAL_GroupPopEvent(&block)) == Ok) {
    // A popped block is owned here and goes back through MemoryManager; no event is posted for it.
    MemoryManager::Free(block);
    block = nullptr;
  }
}

void TickInputs() {
  if (!Audio_Guard("Audio_TickInputs")) return;
  int32_t count = 0;
  Audio_ReportResult(QkAL_InputGetNumActive(&count));
  // Input handles are the indices 0 to count - 1; count starts at 0, so the loop is skipped if the
  // library writes none.
  for (int32_t handle = 0; handle < count; ++handle) {
    int32_t bytes = 0;
    if (Audio_ReportResult(QkAL_InputGetAvailableBytes(handle, &bytes)) != Ok || bytes <= 0) continue;
    // The buffer is the event's once posted; until then it is deleted on every
    // way out, a report raised under throw-on-error among them.
    struct MadeBuffer {
      int32_t index;
      ~MadeBuffer() {
        if (index >= 0) Buffer_Delete(index);
      }
    } made{Buffer_Create(bytes, BUFFER_FAST, 0)};
    IBuffer* b = Buffer_Get(made.index);
    if (b == nullptr) return;
    if (Audio_ReportResult(QkAL_InputRead(handle, b->Data(), bytes)) != Ok) {
      g_Console->Output("Error: Failed to fetch data for audio input handle %d\n", handle);
      return;  // the remaining inputs wait for the next frame
    }
    b->usedSize = uint32_t(bytes) < b->size ? uint32_t(bytes) : b->size;
    // The map is made while the buffer is still owned here, so an early exit at this point deletes
    // the buffer.
    const int32_t map = CreateDsMap(3, "buffer_id", double(made.index), nullptr, "channel_index", double(handle), nullptr,
                              "data_len", double(bytes), nullptr);
    const int32_t buffer = made.index;
    // Ownership ends before the post; a negative index makes the destructor skip the delete.
    made.index = -1;
    Async_PostEventWithBuffer(map, buffer, kAsyncEventAudioRecording);
  }
}

}  // namespace

void Audio_GenerateQueueEvents() {
  if (!Audio_Guard("Audio_GenerateQueueEvents")) return;
  int32_t count = 0;
  Audio_ReportResult(QkAL_QueueGetNumEvents(&count));
  if (count <= 0) return;
  // The early return above keeps a negative count from turning into a huge size in this cast.
  std::vector<QkAL_QueueEvent> events(static_cast<size_t>(count));
  Audio_ReportResult(QkAL_QueueGetEvents(events.data()));
  for (const QkAL_QueueEvent& e : events) {
    // The front end learns of the returned buffer before the event for it is posted.
    Audio_QueueBufferReturned(e.queueId, e.userBufferId);
    Async_PostEvent(CreateDsMap(3, "queue_id", double(e.queueId), nullptr, "buffer_id", double(e.userBufferId),
                                nullptr, "queue_shutdown", e.freed ? 1.0 : 0.0, nullptr),
                    kAsyncEventAudioPlayback);
  }
}

void Audio_Tick() {
  // Stands before the guard so that pending log lines come out even when the guard refuses the
  // tick.
  AudioHost_FlushLog();
  if (!Audio_Guard("Audio_Tick")) return;
  Audio_ReportResult(QkAL_Tick());
  GenerateEndOfPlaybackEvents();
  Audio_GenerateQueueEvents();
  if (g_NoAudio) return;
  TickGroups();
  TickInputs();
}

void Audio_SubTick() {
  if (Audio_Guard("Audio_SubTick")) Audio_ReportResult(QkAL_SubTick());
}

void Audio_PostSystemStatus() {
  const char* status = Audio_EngineIsAvailable() ? "available" : "unavailable";
  Async_PostEvent(CreateDsMap(2, "event_type", 0.0, "audio_system_status", "status", 0.0, status), kAsyncEventSystem);
}
