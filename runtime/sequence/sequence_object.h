// The base of every sequence object (sequences, tracks, keyframe stores,
// keyframes, keys, curves, channels, points): two change stamps over one global
// counter, by which caches notice that something under them changed. An object
// that changes calls SetDirty; a cache built at stamp S asks its source
// IsDirty(S), and a container refreshes its own stamp from its children
// (UpdateDirtyState) at most once per value of the counter. Main thread only.
#pragma once

#include <cstdint>

// Starts at 1 and only grows.
extern int32_t g_sequenceChangeCounter;

// Object kinds of sequence objects.
enum SequenceObjectKind : int32_t {
  kSeqKindSequence = 8,
  kSeqKindInstance = 9,
  kSeqKindTrack = 10,
  kSeqKindCurve = 11,
  kSeqKindChannel = 12,
  kSeqKindPoint = 13,
  kSeqKindKeyframeStore = 14,
  kSeqKindKeyframe = 15,
  kSeqKindKeyData = 16,
  kSeqKindEvalNode = 18,
};

class CSequenceBaseClass {
 public:
  explicit CSequenceBaseClass(int32_t kind);
  // Leaves the object's script struct (if any) empty.
  virtual ~CSequenceBaseClass();
  CSequenceBaseClass(const CSequenceBaseClass&) = delete;
  CSequenceBaseClass& operator=(const CSequenceBaseClass&) = delete;

  // Containers pull the newest stamp of their children here.
  virtual void UpdateDirtyState() {}
  // Whether the object changed after `since` (refreshing from the children first
  // when anything anywhere changed since the last check).
  bool IsDirty(int32_t since);
  // Stamps the object with the counter and advances it; returns the stamp.
  int32_t SetDirty();
  // Whether a list or table still owns the object (a track in its parent's or
  // its sequence's list, a sequence in the table): such an object is dropped
  // only when it leaves it.
  virtual bool Contained() const { return false; }

  int32_t kind;
  int32_t changeStamp;
  int32_t checkedStamp;
  // The struct scripts hold for the object, or null (sequence_script.h).
  class SequenceScriptObject* scriptObject = nullptr;
  // How many places hold the object as a shared reference (SequenceScript_Hold):
  // a point may sit in several channels and a channel in several curves, and a
  // playing instance holds what its nodes, tables and queued events reach.
  int32_t holders = 0;
};
