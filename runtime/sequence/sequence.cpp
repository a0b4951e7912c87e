/*
 * Maintains the links between a sequence and its top-level tracks, and gathers the object indices
 * that instance keys name. Adding and removing change the list and the track's back pointer
 * together. The destructor frees the event stores itself but hands the tracks to
 * SequenceScript_Dropped.
 */
#include "runtime/sequence/sequence.h"

#include <algorithm>

#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"

CSequence::CSequence()
    : CSequenceBaseClass(kSeqKindSequence),
      messageEvents(new KeyframeStore(kKeyMessage)),
      moments(new KeyframeStore(kKeyMoment)) {}

// The index alone proves nothing: the table slot must hold this very object.
bool CSequence::Contained() const { return index >= 0 && SequenceManager::GetSequence(index) == this; }

CSequence::~CSequence() {
  // The list is emptied before the tracks are dropped, so code reached from SequenceScript_Dropped
  // finds no tracks here and cannot disturb the loop. Clearing the back pointer first keeps a
  // surviving track from pointing to a dead sequence.
  const std::vector<CSequenceBaseTrack*> owned = std::move(tracks);
  tracks.clear();
  for (CSequenceBaseTrack* t : owned) {
    t->sequence = nullptr;
    SequenceScript_Dropped(t);
  }
  delete messageEvents;
  delete moments;
}

void CSequence::AddTrack(CSequenceBaseTrack* track, bool atEnd) {
  if (track == nullptr) return;
  // The track leaves its old parent or sequence first, so that two owners never list it.
  if (track->parent != nullptr) track->parent->RemoveSubTrack(track);
  if (track->sequence != nullptr && track->sequence != this) track->sequence->RemoveTrack(track);
  track->sequence = this;
  if (atEnd)
    tracks.push_back(track);
  else
    tracks.insert(tracks.begin(), track);
}

namespace {

void CollectObjects(const std::vector<CSequenceBaseTrack*>& tracks, std::vector<int32_t>* out,
                    std::vector<const CSequence*>* walked) {
  for (const CSequenceBaseTrack* t : tracks) {
    const bool instances = t->trackType == kTrackInstance, nested = t->trackType == kTrackSequence;
    if ((instances || nested) && t->keyframeStore != nullptr) {
      for (const Keyframe* k : t->keyframeStore->keyframes) {
        for (const auto& e : k->channels.Entries()) {
          if (e.hash == 0 || e.value == nullptr) continue;
          if (instances) {
            const int32_t object = static_cast<const CInstanceTrackKey*>(e.value)->objectIndex;
            // Objects met as 5, 3, 5 give 5, 3; -1 is skipped.
            if (object != -1 && std::find(out->begin(), out->end(), object) == out->end()) out->push_back(object);
            continue;
          }
          // A sequence met again adds nothing new (and may nest itself).
          const CSequence* inner = SequenceManager::GetSequence(static_cast<const CSequenceTrackKey*>(e.value)->sequence);
          if (inner == nullptr || std::find(walked->begin(), walked->end(), inner) != walked->end()) continue;
          walked->push_back(inner);
          CollectObjects(inner->tracks, out, walked);
        }
      }
    }
    CollectObjects(t->subTracks, out, walked);
  }
}

}  // namespace

std::vector<int32_t> Sequence_CollectObjectIndices(const CSequence* seq) {
  std::vector<int32_t> objects;
  if (seq == nullptr) return objects;
  // Starting with seq itself stops a sequence that nests itself from being walked twice.
  std::vector<const CSequence*> walked{seq};
  CollectObjects(seq->tracks, &objects, &walked);
  return objects;
}

void CSequence::RemoveTrack(CSequenceBaseTrack* track) {
  if (track == nullptr || track->sequence != this) return;
  tracks.erase(std::remove(tracks.begin(), tracks.end(), track), tracks.end());
  track->sequence = nullptr;
}
