// A sequence's event handlers are members of its struct, "event_create" to
// "event_broadcast_message", and a moment's is the member "event" of its key:
// -1 until a method is stored, the functions the game data binds to start
// with. A handler runs unbound, with the playing instance's struct as self.
#include "runtime/sequence/sequence_handlers.h"

#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/value/method_value.h"

namespace {

const char* const kHandlerNames[kSeqHandlerCount] = {
    "event_create",   "event_destroy",      "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message",
};

// Runs a method value unbound with the instance's struct as self.
void CallWithInstance(CSequenceInstance* inst, const RValue* callee) {
  if (!Method_IsMethod(callee)) return;
  Method_SetBoundSelf(reinterpret_cast<CScriptRef*>(callee->obj), nullptr);
  auto* self = reinterpret_cast<CInstance*>(SequenceScript_Wrap(inst));
  RValue result;
  RValue_SetUndefined(&result);
  Method_Call(self, self, &result, callee, 0, nullptr);
  RValue_Free(&result);
}

}  // namespace

const char* SequenceHandler_Name(int32_t handler) {
  return handler >= 0 && handler < kSeqHandlerCount ? kHandlerNames[handler] : nullptr;
}

void SequenceHandlers_AddMembers(CSequence* seq, QkObjectBase* object) {
  for (int32_t h = 0; h < kSeqHandlerCount; ++h) {
    const int32_t* function = seq->eventFunctions.Find(h);
    RValue method;
    RValue_SetUndefined(&method);
    if (function != nullptr) Method_CreateForIndex(&method, *function);
    // A bound name whose function has no code leaves the member at -1.
    if (RValue_Kind(&method) == VALUE_UNDEFINED) RValue_SetReal(&method, -1);
    object->AddValueMember(kHandlerNames[h], &method, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    RValue_Free(&method);
  }
}

void SequenceInstance_RunHandler(CSequenceInstance* inst, int32_t handler) {
  if (inst == nullptr || handler < 0 || handler >= kSeqHandlerCount) return;
  CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex);
  if (seq == nullptr) return;
  QkObjectBase* object = SequenceScript_Wrap(seq);
  const RValue* member = object != nullptr ? object->FindMember(kHandlerNames[handler]) : nullptr;
  if (member == nullptr) return;
  // A copy: the handler may store another value in the member.
  RValue callee;
  RValue_CopyNew(&callee, member);
  CallWithInstance(inst, &callee);
  RValue_Free(&callee);
}

void SequenceHandlers_AddMomentMember(const CMomentEventKey* key, QkObjectBase* object) {
  RValue method;
  RValue_SetUndefined(&method);
  if (key->function >= 0) Method_CreateForIndex(&method, key->function);
  if (RValue_Kind(&method) == VALUE_UNDEFINED) RValue_SetReal(&method, -1);
  object->AddValueMember("event", &method, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  RValue_Free(&method);
}

void SequenceInstance_RunMoment(CSequenceInstance* inst, CTrackKeyBase* key) {
  if (inst == nullptr || key == nullptr || key->type != kKeyMoment) return;
  QkObjectBase* object = SequenceScript_Wrap(key);
  const RValue* member = object != nullptr ? object->FindMember("event") : nullptr;
  if (member == nullptr) return;
  RValue callee;
  RValue_CopyNew(&callee, member);
  CallWithInstance(inst, &callee);
  RValue_Free(&callee);
}
