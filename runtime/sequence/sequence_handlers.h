// The event handlers of sequences, run for their playing instances.
#pragma once

#include <cstdint>

class CSequence;
class CSequenceInstance;
class QkObjectBase;
struct CMomentEventKey;

// Handler numbers: the game data's event ids 0 to 6, then the broadcast.
enum SequenceHandler : int32_t {
  kSeqHandlerCreate = 0,
  kSeqHandlerDestroy = 1,
  kSeqHandlerCleanUp = 2,
  kSeqHandlerStep = 3,
  kSeqHandlerStepBegin = 4,
  kSeqHandlerStepEnd = 5,
  kSeqHandlerAsyncSystem = 6,
  kSeqHandlerBroadcast = 7,
  kSeqHandlerCount = 8,
};

// The member that holds a handler ("event_create" ...); null for other numbers.
const char* SequenceHandler_Name(int32_t handler);
// The handler members of a new sequence struct, from the functions the game data bound.
void SequenceHandlers_AddMembers(CSequence* seq, QkObjectBase* object);
// The member "event" of a new moment key's struct, from the function bound to it.
void SequenceHandlers_AddMomentMember(const CMomentEventKey* key, QkObjectBase* object);
// Running a handler for an instance: sequence_instance.h.
