// The audio library's process-wide tables, shared by its entry points (qkal.h):
// voices by slot with the AL source of each slot, sound names, emitters, play-queue
// events, the listener, the end-of-playback records, the falloff model and the
// listener mask new voices and emitters take. The tables exist from process start
// (sounds and groups arrive before the library starts); the objects are made by
// QkAL_Init and freed by QkAL_Quit. Main thread only, unless said otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class AudioEmitter;
class AudioListener;
class EndOfPlaybackQueue;
struct AudioNoise;

// One finished play-queue buffer, for the front end.
struct QkAL_QueueEvent {
  int32_t queueId;
  int32_t userBufferId;  // -1 when no buffer sound matched
  uint8_t freed;         // the queue was being freed
};

struct AudioLibrary {
  std::vector<AudioNoise*> voices;  // a voice's slot is its position
  std::vector<int32_t> sourceIds;   // AL source of each voice slot
  bool sourcesMade = false;
  std::vector<std::string> assetNames;
  std::unordered_map<std::string, int32_t> assetIndex;
  std::vector<AudioEmitter*> emitters;  // freed ones stay, inactive
  std::vector<QkAL_QueueEvent> queueEvents;
  AudioListener* listener = nullptr;
  EndOfPlaybackQueue* endOfPlayback = nullptr;
  int32_t falloffModel = 0;
  uint32_t globalListenerMask = 1;
  int64_t firstTickTime = 0;
  std::atomic<int64_t> lastTickTime{0};  // read by the AL layer when a source starts
};

AudioLibrary& Audio_Library();

// AL source id of each voice slot (read by emitters moving their voices' sources).
std::vector<int32_t>& Audio_SourceIdTable();
int32_t Audio_GetGlobalListenerMask();
// Null before QkAL_Init and after QkAL_Quit.
EndOfPlaybackQueue* Audio_GetEndOfPlaybackQueue();
// Steady-clock nanoseconds of the latest library tick; new sources take it as
// their start time.
int64_t Audio_GetLastTickTime();
void Audio_SetLastTickTime(int64_t nanoseconds);
// The next voice id: 400001 first, counting on for the life of the process.
int32_t Audio_TakeNextVoiceId();
int32_t Audio_PeekNextVoiceId();
// The emitter at the index when it is active; null otherwise.
AudioEmitter* Audio_GetActiveEmitter(int32_t index);
// The AL distance model of the stored falloff model number; -1 (logged) for a
// number outside 0..8.
int32_t Audio_GetDistanceModel();
// The AL model of a falloff model number 0..8, or -1.
int32_t Audio_FalloffToDistanceModel(int32_t model);
// The source table of a voice count: made and generated, or deleted and freed.
void Audio_CreateSources(int32_t count);
void Audio_DeleteSources();
// The voice's AL source, 0 when the slot has none.
int32_t Audio_SourceOfSlot(int32_t slot);
