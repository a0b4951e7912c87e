#include "runtime/sequence/sprite_sequences.h"

#include <vector>

#include "runtime/sequence/seqn_reader.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sprite/sprite.h"

namespace {

std::vector<CSequence*>& Owned() {
  static std::vector<CSequence*> owned;
  return owned;
}

CSequence* Read(const uint8_t* block, size_t blockSize, uint32_t offset) {
  CSequence* seq = SEQN_ReadRecordAt(block, blockSize, offset);
  if (seq != nullptr) Owned().push_back(seq);
  return seq;
}

}  // namespace

void SpriteSequences_Install() { g_SpriteSequenceHooks.read = Read; }

void SpriteSequences_FreeAll() {
  std::vector<CSequence*>& owned = Owned();
  if (owned.empty()) return;
  for (int32_t i = 0; i < Sprite_Count(); ++i)
    if (CSprite* s = Sprite_Get(i); s != nullptr && s->sequence != nullptr) s->sequence = nullptr;
  for (CSequence* seq : owned) delete seq;
  owned.clear();
}
