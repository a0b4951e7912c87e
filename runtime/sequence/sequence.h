// A sequence asset: playback settings, a list of top-level tracks, the message
// events and moments on its timeline, and the script functions bound to its
// events. The sequence owns both event stores and the tracks of its list
// (tracks something else still holds outlive it: sequence_script.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sequence/int_key_map.h"
#include "runtime/sequence/sequence_object.h"

class CSequenceBaseTrack;
class KeyframeStore;

enum SequenceLoopMode : int32_t { kLoopOnce = 0, kLoopRepeat = 1, kLoopPingPong = 2 };
enum SequenceSpeedType : int32_t { kSpeedFramesPerSecond = 0, kSpeedFramesPerStep = 1 };

// Event ids of the functions a sequence binds.
enum SequenceEvent : int32_t {
  kSeqEventCreate = 0,
  kSeqEventDestroy = 1,
  kSeqEventCleanUp = 2,
  kSeqEventStep = 3,
  kSeqEventStepBegin = 4,
  kSeqEventStepEnd = 5,
  kSeqEventAsyncSystem = 6,
  kSeqEventCount = 7,  // the ids the game data binds
  kSeqEventBroadcast = 7,  // a handler scripts may set
};

class CSequence : public CSequenceBaseClass {
 public:
  CSequence();
  ~CSequence() override;
  // In the sequence table.
  bool Contained() const override;

  // Links a track into the top-level list (at the front unless atEnd), taking ownership.
  void AddTrack(CSequenceBaseTrack* track, bool atEnd);
  // Unlinks a top-level track (ownership goes to the caller).
  void RemoveTrack(CSequenceBaseTrack* track);

  int32_t index = -1;
  bool fromGameData = false;
  std::string name;
  int32_t loopMode = kLoopOnce;
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = kSpeedFramesPerSecond;
  float length = 0.0f;
  float xorigin = 0, yorigin = 0;
  float volume = 1.0f;
  uint32_t reserved[2] = {0, 0};
  std::vector<CSequenceBaseTrack*> tracks;
  KeyframeStore* messageEvents;
  KeyframeStore* moments;
  // Event id -> script function index, bound when the scripts are linked.
  IntKeyMap<int32_t> eventFunctions;
  // Event id -> function name from the game data, until then.
  std::vector<std::pair<int32_t, std::string>> eventFunctionNames;
  int32_t namedEntryCount = 0;
};

// The distinct object indices of the sequence's instance keys, in the order a
// depth-first walk of its tracks meets them (nested sequences included, each
// walked once).
std::vector<int32_t> Sequence_CollectObjectIndices(const CSequence* seq);
