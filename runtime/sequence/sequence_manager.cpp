#include "runtime/sequence/sequence_manager.h"

#include <cstring>

#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/gc.h"

namespace {
std::vector<CSequence*>& Slots() {
  static std::vector<CSequence*> slots;
  return slots;
}
}  // namespace

CSequence* SequenceManager::GetSequence(int32_t index) {
  const auto& s = Slots();
  return index >= 0 && size_t(index) < s.size() ? s[size_t(index)] : nullptr;
}

bool SequenceManager::PlaceSequence(CSequence* sequence, int32_t index) {
  auto& s = Slots();
  if (sequence == nullptr || index < 0) return false;
  if (size_t(index) >= s.size()) s.resize(size_t(index) + 1, nullptr);
  if (s[size_t(index)] != nullptr) return false;
  s[size_t(index)] = sequence;
  sequence->index = index;
  return true;
}

CSequence* SequenceManager::CreateSequence() {
  auto& s = Slots();
  size_t at = 0;
  while (at < s.size() && s[at] != nullptr) ++at;
  auto* seq = new CSequence();
  PlaceSequence(seq, int32_t(at));
  return seq;
}

void SequenceManager::DestroySequence(CSequence* sequence) {
  if (sequence == nullptr || GetSequence(sequence->index) != sequence) return;
  Slots()[size_t(sequence->index)] = nullptr;
  // Its slot may go to another sequence: a struct of it names no slot now.
  sequence->index = -1;
  // With the collector on, the sequence only leaves the table: a struct a
  // script still holds keeps it until the struct is collected, and instances
  // playing it keep what they reach of it. Otherwise it goes now, but for what
  // a playing instance still holds.
  if (GC_IsEnabled())
    SequenceScript_Dropped(sequence);
  else
    SequenceScript_Discard(sequence);
}

int32_t SequenceManager::Capacity() { return int32_t(Slots().size()); }

void SequenceManager::ResizeEmpty(int32_t slots) {
  Reset();
  Slots().assign(size_t(slots < 0 ? 0 : slots), nullptr);
}

void SequenceManager::Reset() {
  for (CSequence*& s : Slots()) {
    CSequence* gone = s;
    s = nullptr;
    SequenceScript_Discard(gone);
  }
  Slots().clear();
}

int32_t SequenceManager::Find(const char* name) {
  if (name == nullptr) return -1;
  const auto& s = Slots();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != nullptr && s[i]->name == name) return int32_t(i);
  return -1;
}

bool SequenceManager::Exists(int32_t index) { return GetSequence(index) != nullptr; }

const char* SequenceManager::GetName(int32_t index) {
  const CSequence* s = GetSequence(index);
  return s != nullptr ? s->name.c_str() : nullptr;
}

void SequenceManager::ListIds(std::vector<int32_t>* out) {
  out->clear();
  const auto& s = Slots();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != nullptr) out->push_back(int32_t(i));
}
