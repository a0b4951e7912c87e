// Whole saved states from untrusted bytes, loaded into a running room of
// managed instances through the session listener, with and without an id list
// (the first byte chooses): damage must be refused with an error, never crash,
// overrun or leave the room unusable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/run/room.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {

CRoom* g_room = nullptr;

void AddManaged(int32_t id, int32_t object) {
  auto* instance = new CInstance(0, 0, id, object, true);
  instance->i_flags |= INSTANCE_FLAG_CREATED | INSTANCE_FLAG_MANAGED;
  instance->AddRealMember("hp", 1, 0);
  Instance_TableAdd(instance);
  g_room->active.Append(instance);
  g_room->instanceCount = g_room->active.count;
}

void Setup() {
  BuiltinVariable_Init();
  // What a damaged state raises is only noted, as in a game that swallows errors.
  g_CodeErrorSwallow = true;
  g_Console = new DummyConsole();
  Object_CreateTable();
  for (int32_t o = 0; o < 3; o++) Object_Add(new CObjectDef(o));
  Object_ResolveAll();
  g_ObjectInternalIndex = 2;
  g_room = new CRoom();
  g_RunRoom = g_room;
  Rollback::g_Glue.lastFrameInputs.assign(4, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  if (size < 1) return 0;
  // Every run starts from the same room: two managed instances, ids 100001 and
  // 100002. Whatever the last state made goes first, then the structs it left
  // behind, as the collector would free them in a game: what an input finds, it
  // finds again on its own.
  g_room->ClearActiveInstances(false);
  g_room->ClearInactiveInstances(false);
  GC_Collect(4);
  // Nothing roots the shared prototypes here: they went with the rest.
  Struct_ResetPrototypes();
  Instance_ResetPrototype();
  Function_ResetPrototype();
  SequenceScript_ResetClasses();
  AddManaged(100001, 0);
  AddManaged(100002, 1);
  const int32_t ids[] = {2, 100001, 100002};
  const bool withIds = (data[0] & 1) != 0;
  Rollback::Rollback_Listener()->LoadGameState(data + 1, static_cast<int32_t>(size - 1),
                                               withIds ? reinterpret_cast<const uint8_t*>(ids) : nullptr,
                                               static_cast<int32_t>(sizeof ids));
  return 0;
}
