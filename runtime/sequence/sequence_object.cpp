/*
 * Compares stamps drawn from one rising counter, so that a cache can tell whether its source
 * changed after it was built.
 */
#include "runtime/sequence/sequence_object.h"

#include "runtime/sequence/sequence_script.h"

int32_t g_sequenceChangeCounter = 1;

CSequenceBaseClass::CSequenceBaseClass(int32_t objectKind)
    : kind(objectKind), changeStamp(g_sequenceChangeCounter), checkedStamp(g_sequenceChangeCounter) {
  ++g_sequenceChangeCounter;
}

CSequenceBaseClass::~CSequenceBaseClass() {
  if (scriptObject != nullptr) SequenceScript_NativeGone(this);
}

bool CSequenceBaseClass::IsDirty(int32_t since) {
  if (checkedStamp < g_sequenceChangeCounter) {
    UpdateDirtyState();
    checkedStamp = g_sequenceChangeCounter;
  }
  return since < changeStamp;
}

int32_t CSequenceBaseClass::SetDirty() {
  // With the counter at 7, the stamp becomes 7 and the counter 8.
  changeStamp = g_sequenceChangeCounter++;
  return changeStamp;
}
