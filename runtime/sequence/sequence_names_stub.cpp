// Stub until sequences and animation curves land.
#include "runtime/sequence/sequence_names_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
// Built on first use, so a caller that runs during static initialisation still gets a constructed
// table. Sequences and curves have a table each: index 3 can name one of both at the same time.
NameTableStub& Sequences() {
  static NameTableStub names;
  return names;
}
NameTableStub& Curves() {
  static NameTableStub names;
  return names;
}
}  // namespace

int32_t SequenceManager::Find(const char* name) { return Sequences().Find(name); }
bool SequenceManager::Exists(int32_t index) { return Sequences().Exists(index); }
const char* SequenceManager::GetName(int32_t index) { return Sequences().Get(index); }
void SequenceManager::ListIds(std::vector<int32_t>* out) { Sequences().List(out); }

int32_t AnimCurveManager::Find(const char* name) { return Curves().Find(name); }
bool AnimCurveManager::Exists(int32_t index) { return Curves().Exists(index); }
const char* AnimCurveManager::GetName(int32_t index) { return Curves().Get(index); }
void AnimCurveManager::ListIds(std::vector<int32_t>* out) { Curves().List(out); }

void SequenceNamesStub_SetSequence(int32_t index, const char* name) { Sequences().Set(index, name); }
void SequenceNamesStub_SetCurve(int32_t index, const char* name) { Curves().Set(index, name); }
// Both tables last as long as the process, so names set for one test would still be found by the
// next unless this runs between them.
void SequenceNamesStub_Reset() {
  Sequences().Reset();
  Curves().Reset();
}
