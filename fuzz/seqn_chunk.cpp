// The SEQN and ACRV chunks come from the game data file: any bytes, read as a
// chunk that is also the whole file, must stay inside the block, free what they
// made, and leave sequences that can be queried and curves that can be sampled;
// a single record read at an offset of the block (a sprite's own) likewise.
// Every sequence read is then played for a few steps: links, nested sequences
// and keys name what the data file says, and evaluation must survive them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/anim_curve_reader.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/seqn_reader.h"

namespace {

void Visit(CSequenceBaseTrack* t, float length) {
  if (KeyframeStore* s = t->ResolvedStore()) {
    int32_t first[2], last[2];
    s->GetKeyframeIndexAt(length * 0.5f, length);
    s->GetKeyframesInRange(1, first, last, true, false, 1, length, length * 0.9f, 1, 1);
  }
  for (CSequenceBaseTrack* sub : t->subTracks) Visit(sub, length);
}

void Play(int32_t sequenceIndex) {
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = sequenceIndex;
  SequencePlacement place;
  for (int step = 0; step < 4; ++step) SequenceInstance_Update(inst, place, 0, false, false, 60);
  SequenceInstances::Destroy(inst);
  SequenceEvents_Clear();
  SequenceEvents_ClearSpriteMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A private copy: the chunk and the block it points into are one buffer.
  std::vector<uint8_t> block(data, data + size);
  // The first byte says which reader takes the rest.
  if (size > 0 && (block[0] & 1) != 0)
    ACRV_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
  else
    SEQN_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
  std::vector<int32_t> ids;
  AnimCurveManager::ListIds(&ids);
  for (int32_t id : ids)
    for (CAnimCurveChannel* c : AnimCurveManager::GetCurve(id)->channels) c->Evaluate(0.5f);
  SequenceManager::ListIds(&ids);
  for (int32_t id : ids) {
    CSequence* seq = SequenceManager::GetSequence(id);
    for (CSequenceBaseTrack* t : seq->tracks) Visit(t, seq->length);
    Play(id);
  }
  // A sprite's own sequence: one record at the offset the second word names.
  if (size >= 8) {
    uint32_t at = 0;
    std::memcpy(&at, block.data() + 4, 4);
    if (CSequence* own = SEQN_ReadRecordAt(block.data(), block.size(), at)) {
      for (CSequenceBaseTrack* t : own->tracks) Visit(t, own->length);
      delete own;
    }
  }
  Sequence_Shutdown();
  return 0;
}
