#include "runtime/sequence/sequence_object.h"

int32_t g_sequenceChangeCounter = 1;

CSequenceBaseClass::CSequenceBaseClass(int32_t objectKind)
    : kind(objectKind), changeStamp(g_sequenceChangeCounter), checkedStamp(g_sequenceChangeCounter) {
  ++g_sequenceChangeCounter;
}

bool CSequenceBaseClass::IsDirty(int32_t since) {
  if (checkedStamp < g_sequenceChangeCounter) {
    UpdateDirtyState();
    checkedStamp = g_sequenceChangeCounter;
  }
  return since < changeStamp;
}

int32_t CSequenceBaseClass::SetDirty() {
  changeStamp = g_sequenceChangeCounter++;
  return changeStamp;
}
