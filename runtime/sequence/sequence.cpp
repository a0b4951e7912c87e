#include "runtime/sequence/sequence.h"

#include <algorithm>

#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_track.h"

CSequence::CSequence()
    : CSequenceBaseClass(kSeqKindSequence),
      messageEvents(new KeyframeStore(kKeyMessage)),
      moments(new KeyframeStore(kKeyMoment)) {}

CSequence::~CSequence() {
  for (CSequenceBaseTrack* t : tracks) delete t;
  delete messageEvents;
  delete moments;
}

void CSequence::AddTrack(CSequenceBaseTrack* track, bool atEnd) {
  if (track == nullptr) return;
  if (track->parent != nullptr) track->parent->RemoveSubTrack(track);
  if (track->sequence != nullptr && track->sequence != this) track->sequence->RemoveTrack(track);
  track->sequence = this;
  if (atEnd)
    tracks.push_back(track);
  else
    tracks.insert(tracks.begin(), track);
}

void CSequence::RemoveTrack(CSequenceBaseTrack* track) {
  if (track == nullptr || track->sequence != this) return;
  tracks.erase(std::remove(tracks.begin(), tracks.end(), track), tracks.end());
  track->sequence = nullptr;
}
