// Sequence elements of room layers: made on a layer and started at once in the
// running room, destroyed with the sequence's destroy handler, placed and tinted
// (each property set by script then overrides the sequence's own tracks), and
// played through their sequence instance: head, direction, pause, speed.
#include <cmath>
#include <type_traits>

#include "runtime/builtins/builtin_support.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_sequences.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"

namespace {

// Each handler runs the same way: Start writes the default result and checks the argument count,
// the element is looked up in the room that scripts currently target, and nothing is changed or
// read if a lookup fails. Two records share the work. The layer element holds placement, tint,
// override flags and change masks; head, direction, pause and speed belong to the playing
// instance, reached through the element's sequenceInstance, so those handlers look up twice. The
// table at the end ties script names to handlers, with templates filling in the per-field setters
// and getters.
constexpr int32_t kSequenceTag = 0x01000009;

using E = CLayerSequenceElement;

// Every builtin starts from its default and checks its count with its own name.
bool Start(RValue& result, int argc, int expected, double initial = -1) {
  // The default goes in before the count check, so a call with the wrong count, or one that finds
  // nothing later, still leaves a defined result.
  RValue_SetReal(&result, initial);
  return !Builtin_WrongCount(argc, expected, Function_GetName(g_CurrentBuiltin));
}

// The cast is valid because the lookup asks for the sequence kind; changing that constant means
// changing the cast too.
E* Element(CRoom* room, int32_t id) { return static_cast<E*>(LayerBuiltin_Element(room, id, LAYER_ELEMENT_SEQUENCE)); }
E* Element(const RValue* args) { return Element(Layer_GetTargetRoom(), QkGetInt32(args, 0)); }

// The element's playing instance, or null.
CSequenceInstance* Instance(const RValue* args) {
  // An element can exist while its instance does not, so callers test this result even when they
  // know the id is good.
  const E* e = Element(args);
  return e != nullptr ? SequenceInstances::Get(e->sequenceInstance) : nullptr;
}

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 4)) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Error("layer_sequence_create() - could not find specified layer in current room");
    return;
  }
  const RValue* arg = &args[3];
  const CSequence* seq;
  // The sequence may be given as a name, a struct, or a reference or plain number; all three forms
  // meet in the single null check below.
  if (RValue_Kind(arg) == VALUE_STRING)
    seq = SequenceManager::GetSequence(SequenceManager::Find(QkGetString(args, 3)));
  else if (RValue_Kind(arg) == VALUE_OBJECT)
    seq = static_cast<const CSequence*>(SequenceScript_Native(arg, kSeqKindSequence));
  else
    seq = SequenceManager::GetSequence(
        QkGetRef(args, 3, kSequenceTag, SequenceManager::Capacity(), nullptr, false, false));
  if (seq == nullptr) {
    Code_Error("layer_sequence_create() - couldn't find specified sequence\n");
    return;
  }
  // The position first: an argument that raises must not cost the pool a record.
  const float x = float(QkGetReal(args, 1)), y = float(QkGetReal(args, 2));
  E* e = Layer_NewSequenceElement();
  e->x = x;
  e->y = y;
  // The element keeps the sequence's index, not a pointer, so later reads go back through
  // SequenceManager.
  e->sequenceIndex = seq->index;
  e->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, e, false);
  // In a room that is targeted but not running, the element is only linked to its layer here.
  if (room == g_RunRoom) room->StartElement(layer, e);
  RValue_SetReal(&result, e->id);
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  const int32_t id = QkGetInt32(args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (room == nullptr) return;
  if (E* e = Element(room, id)) {
    // The event runs while the element is still in the room. After it only the id is used, so the
    // code does not depend on e outliving the handler.
    Room_SequenceElementEvent(e, kSeqEventDestroy);
    if (room == g_RunRoom) LayerBuiltin_DestroyElement(room, id);
  }
  // In a room that is not running, the element goes at once whatever its kind.
  if (room != g_RunRoom) LayerBuiltin_DestroyElement(room, id);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // A missing layer, an undefined id or an id on another layer all answer 0, unlike the -1 default
  // of most handlers here.
  if (!Start(result, argc, 2, 0)) return;
  const CLayer* layer = LayerBuiltin_Layer(Layer_GetTargetRoom(), args, 0);
  if (layer == nullptr || RValue_Kind(&args[1]) == VALUE_UNDEFINED) return;
  const int32_t id = QkGetInt32(args, 1);
  // Only this layer's list is walked, and the first element with the id decides the answer
  // whatever its kind.
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (e->id != id) continue;
    // The whole kind word: an element waiting for removal is no sequence element.
    RValue_SetReal(&result, e->kind == LAYER_ELEMENT_SEQUENCE ? 1 : 0);
    return;
  }
}

// The property setters: the field, its override flag, and a warning for an
// element that is not there.
template <auto Field, uint16_t Flag, auto Read>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  E* e = Element(args);
  if (e == nullptr) {
    Code_Warning("%s() - invalid sequence element specified", Function_GetName(g_CurrentBuiltin));
    return;
  }
  // The value is read only once the element is known to exist, then converted to the field's own
  // type, which lets one template serve the floats and blend.
  e->*Field = static_cast<std::remove_reference_t<decltype(e->*Field)>>(Read(args, 1));
  // A flag covers a group, not a field: x and y share the position flag, the two scales share one,
  // and alpha shares with blend. Setting x alone therefore overrides the track's y as well.
  e->overrideFlags |= Flag;
  // A paused or finished instance shows the change at its next refresh.
  e->changeMask[0] |= Flag;
}

template <auto Field>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // A missing element gives -1, the same number a script would read from an element whose field is
  // -1.
  if (!Start(result, argc, 1)) return;
  if (const E* e = Element(args)) RValue_SetReal(&result, double(e->*Field));
}

// The dirty-word bit of a head moved by script.
constexpr uint32_t kHeadMoved = 0x1;

void F_HeadPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  // The element is kept here instead of calling Instance, because the change mask to mark at the
  // end lives on the element.
  E* e = Element(args);
  CSequenceInstance* inst = e != nullptr ? SequenceInstances::Get(e->sequenceInstance) : nullptr;
  if (inst == nullptr) return;
  float head = QkGetFloat(args, 1);
  // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with the
  // negatives.
  if (!(head > 0)) head = 0;
  // The length itself is allowed: with length 60, a request for 75 gives 60. If the sequence is
  // gone there is no upper limit.
  if (const CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex)) head = std::fmin(head, seq->length);
  // Both heads must match before the call is dropped; if they differ, setting the current position
  // again still closes the gap and marks the element.
  if (head == inst->headPosition && head == inst->previousHead) return;
  inst->headPosition = inst->previousHead = head;
  // The element is dirty: a paused or finished instance is updated once more
  // (a finished one inside its sequence plays on).
  e->changeMask[1] |= kHeadMoved;
}

// Only the sign counts: 0.25 gives 1, -3 gives -1, and zero or NaN leaves the direction as it was.
void F_HeadDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  CSequenceInstance* inst = Instance(args);
  if (inst == nullptr) return;
  const float d = QkGetFloat(args, 1);
  if (d > 0) inst->headDirection = 1;
  if (d < 0) inst->headDirection = -1;
}

void F_Pause(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  if (CSequenceInstance* inst = Instance(args)) inst->Pause();
}

void F_Play(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  CSequenceInstance* inst = Instance(args);
  if (inst == nullptr) return;
  // Resuming is enough for an instance that has not finished; its head stays where it was paused.
  inst->Resume();
  if (!inst->finished) return;
  // A finished instance restarts from the end its direction leaves from. Backwards with length 60
  // it starts at 59, forwards at 0. If the sequence is gone the head stays put, but the finished
  // flag is still cleared.
  if (inst->headDirection < 0) {
    if (const CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex))
      inst->headPosition = inst->previousHead = seq->length - 1;
  } else {
    inst->headPosition = inst->previousHead = 0;
  }
  inst->finished = false;
}

void F_SpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  // The factor is stored as given, with no clamping of zero or negative values here.
  if (CSequenceInstance* inst = Instance(args)) inst->speedScale = QkGetFloat(args, 1);
}

template <auto Field>
void F_GetPlay(RValue& result, CInstance*, CInstance*, int argc, RValue* args, double initial) {
  // The extra initial parameter keeps this from fitting a table row, so F_GetPlayAt wraps it and
  // takes the default as a template argument. The head direction row uses 1, so a missing instance
  // reads as running forwards.
  if (!Start(result, argc, 1, initial)) return;
  if (const CSequenceInstance* inst = Instance(args)) RValue_SetReal(&result, double(inst->*Field));
}
template <auto Field, int Initial = -1>
void F_GetPlayAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  F_GetPlay<Field>(result, self, other, argc, args, Initial);
}

void F_GetSequence(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  const CSequenceInstance* inst = Instance(args);
  if (inst == nullptr) return;
  if (CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex)) Result_SetObject(result, SequenceScript_Wrap(seq));
}

void F_GetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  if (CSequenceInstance* inst = Instance(args)) Result_SetObject(result, SequenceScript_Wrap(inst));
}

void F_GetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  const CSequenceInstance* inst = Instance(args);
  if (inst == nullptr) return;
  // The length belongs to the sequence, not the instance, so either lookup can fail and leave -1.
  if (const CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex)) RValue_SetReal(&result, seq->length);
}

// The argument is compared with each element's sequence index, so this asks whether the target
// room has an element of that sequence; it is not given an element id.
void F_InstanceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  World_SetBool(result, false);
  if (Builtin_WrongCount(argc, 1, "sequence_instance_exists")) return;
  const int32_t index = QkGetInt32(args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (room == nullptr) return;
  for (int32_t id : room->sequenceElementIds) {
    const auto* e = static_cast<const E*>(room->GetElementFromID(id));
    // The kind goes through LayerElement_Kind here, while F_Exists compares the whole kind word,
    // so the two tests are not interchangeable.
    if (e != nullptr && LayerElement_Kind(e->kind) == LAYER_ELEMENT_SEQUENCE && e->sequenceIndex == index) {
      World_SetBool(result, true);
      return;
    }
  }
}

}  // namespace

// A const array at namespace scope has internal linkage by default, and extern makes it visible to
// other files. The count in a row should agree with the one its handler passes to Start.
extern const BuiltinRow kLayerSequenceBuiltins[] = {
    {"layer_sequence_create", F_Create, 4},
    {"layer_sequence_destroy", F_Destroy, 1},
    {"layer_sequence_exists", F_Exists, 2},
    {"layer_sequence_x", F_Set<&E::x, kSequenceOverridePosition, QkGetFloat>, 2},
    {"layer_sequence_y", F_Set<&E::y, kSequenceOverridePosition, QkGetFloat>, 2},
    {"layer_sequence_angle", F_Set<&E::angle, kSequenceOverrideAngle, QkGetFloat>, 2},
    {"layer_sequence_xscale", F_Set<&E::xscale, kSequenceOverrideScale, QkGetFloat>, 2},
    {"layer_sequence_yscale", F_Set<&E::yscale, kSequenceOverrideScale, QkGetFloat>, 2},
    {"layer_sequence_alpha", F_Set<&E::alpha, kSequenceOverrideColour, QkGetFloat>, 2},
    {"layer_sequence_blend", F_Set<&E::blend, kSequenceOverrideColour, QkGetInt32>, 2},
    {"layer_sequence_headpos", F_HeadPos, 2},
    {"layer_sequence_headdir", F_HeadDir, 2},
    {"layer_sequence_pause", F_Pause, 1},
    {"layer_sequence_play", F_Play, 1},
    {"layer_sequence_speedscale", F_SpeedScale, 2},
    {"layer_sequence_get_x", F_Get<&E::x>, 1},
    {"layer_sequence_get_y", F_Get<&E::y>, 1},
    {"layer_sequence_get_angle", F_Get<&E::angle>, 1},
    {"layer_sequence_get_xscale", F_Get<&E::xscale>, 1},
    {"layer_sequence_get_yscale", F_Get<&E::yscale>, 1},
    {"layer_sequence_get_headpos", F_GetPlayAt<&CSequenceInstance::headPosition>, 1},
    {"layer_sequence_get_headdir", F_GetPlayAt<&CSequenceInstance::headDirection, 1>, 1},
    {"layer_sequence_get_sequence", F_GetSequence, 1},
    {"layer_sequence_get_instance", F_GetInstance, 1},
    {"layer_sequence_is_paused", F_GetPlayAt<&CSequenceInstance::paused>, 1},
    {"layer_sequence_is_finished", F_GetPlayAt<&CSequenceInstance::finished>, 1},
    {"layer_sequence_get_speedscale", F_GetPlayAt<&CSequenceInstance::speedScale>, 1},
    {"layer_sequence_get_length", F_GetLength, 1},
    {"sequence_instance_exists", F_InstanceExists, 1},
};
// Computed from the array, so adding a row needs no second edit.
extern const size_t kLayerSequenceBuiltinCount = sizeof(kLayerSequenceBuiltins) / sizeof(kLayerSequenceBuiltins[0]);
