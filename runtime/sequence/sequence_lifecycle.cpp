/*
 * Empties the sequence tables when a load begins and at shutdown, and in between turns handler
 * names into function ids. Sequence_BeginLoad runs the whole shutdown first, so a load starts from
 * empty tables, and then installs the sprite side again. Sequence_Prepare walks the table and
 * looks functions up by name, so the sequences must be listed and the functions known before it
 * runs.
 */
#include "runtime/sequence/sequence_lifecycle.h"

#include "runtime/script/variable_ids.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_handlers.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sprite_sequences.h"

void Sequence_BeginLoad() {
  Sequence_Shutdown();
  SpriteSequences_Install();
}

bool Sequence_Prepare() {
  std::vector<int32_t> ids;
  SequenceManager::ListIds(&ids);
  for (int32_t id : ids) {
    CSequence* seq = SequenceManager::GetSequence(id);
    for (const auto& [event, name] : seq->eventFunctionNames) {
      int32_t function = -1;
      // Ids past the seven events name no handler and stay unbound.
      if (event >= 0 && event < kSeqEventCount && Function_Find(name.c_str(), &function))
        seq->eventFunctions.Insert(event, function);
    }
    // A struct made before the functions were bound takes them now.
    if (seq->scriptObject != nullptr) SequenceHandlers_AddMembers(seq, seq->scriptObject);
    // A moment key gives up its name after one lookup, found or not, so a second pass leaves its
    // function as it is. Event names are kept and looked up again.
    for (Keyframe* k : seq->moments->keyframes) {
      auto* key = static_cast<CMomentEventKey*>(k->FirstKey());
      if (key == nullptr) continue;
      int32_t function = -1;
      if (!key->handlerName.empty() && Function_Find(key->handlerName.c_str(), &function)) key->function = function;
      key->handlerName.clear();
      if (key->scriptObject != nullptr) SequenceHandlers_AddMomentMember(key, key->scriptObject);
    }
  }
  return true;
}

void Sequence_Shutdown() {
  // Instances first: their nodes point at tracks of the sequences.
  SequenceInstances::Reset();
  SequenceManager::Reset();
  SpriteSequences_FreeAll();
  AnimCurveManager::Reset();
  SequenceScript_ResetClasses();
}
