// Whole saved states from untrusted bytes, loaded into a running room of
// managed instances through the session listener, with and without an id list
// (the first byte chooses, and whether the list names an instance the room
// does not have, before or after the two it has): damage must be refused with
// an error, never crash, overrun or leave the room unusable.
//
// States hold methods too, bound to instances and to structs; a method bound
// to an instance made anew from a later record waits for that record (made
// anew, an instance takes the next id, which each run sets to 100003). One
// function is registered for them, and ORV_FUZZ_WRITE_SEEDS=<dir> writes
// seeds of such states, made by the runtime's own writer in this very room,
// into dir before fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/builtins/method_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/run/room.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"

namespace {

CRoom* g_room = nullptr;
int32_t g_method = -1;  // the function the states' methods name

void StateMethod(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

CInstance* AddManaged(int32_t id, int32_t object) {
  auto* instance = new CInstance(0, 0, id, object, true);
  instance->i_flags |= INSTANCE_FLAG_CREATED | INSTANCE_FLAG_MANAGED;
  instance->AddRealMember("hp", 1, 0);
  Instance_TableAdd(instance);
  g_room->active.Append(instance);
  g_room->instanceCount = g_room->active.count;
  return instance;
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
  Function_Add("rollback_state_method", StateMethod, 0, false);
  g_method = Function_FindBuiltin("rollback_state_method");
}

// The room every run starts from: two managed instances, ids 100001 and
// 100002, in that record order (seeds are saved from rooms of other ids).
// Whatever the last state made goes first, then the structs it left behind,
// as the collector would free them in a game: what an input finds, it finds
// again on its own.
std::vector<CInstance*> ResetRoom(const std::vector<int32_t>& ids = {100001, 100002}) {
  g_room->ClearActiveInstances(false);
  g_room->ClearInactiveInstances(false);
  GC_Collect(4);
  // Nothing roots the shared prototypes here: they went with the rest.
  Struct_ResetPrototypes();
  Instance_ResetPrototype();
  Function_ResetPrototype();
  SequenceScript_ResetClasses();
  std::vector<CInstance*> made;
  for (int32_t id : ids) made.push_back(AddManaged(id, id == 100002 ? 1 : 0));
  Instance_SetIdCounter(100002);
  return made;
}

// The id list of a run: the room's two, preceded by 100003 when bit 2 of the
// first byte is set, followed by it when bit 1 is (an instance the room does
// not have, made anew from its record).
std::vector<int32_t> IdList(uint8_t first) {
  std::vector<int32_t> ids;
  if ((first & 4) != 0) ids.push_back(100003);
  ids.push_back(100001);
  ids.push_back(100002);
  if ((first & 2) != 0) ids.push_back(100003);
  return ids;
}

RValue MethodOf(QkObjectBase* bound) {
  RValue method;
  RValue_SetUndefined(&method);
  Method_ForIndex(method, g_method, bound);
  return method;
}

void Hold(QkObjectBase* holder, const char* name, RValue value) {
  holder->AddValueMember(name, &value, 0);
  RValue_Free(&value);
}

RValue ObjectValue(QkObjectBase* object) {
  RValue v;
  v.obj = object;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return v;
}

// Seeds: the state of a room as the listener saves it, with the first byte
// the run reads it with.
void WriteSeeds(const std::string& dir) {
  struct Seed {
    const char* name;
    uint8_t first;  // 0: no id list (every instance made anew); 1: the list of IdList
    void (*fill)(const std::vector<CInstance*>& room);  // the room of IdList(first)
  };
  const Seed seeds[] = {
      // Bound to a live instance whose record comes later, or earlier.
      {"method_live_later", 1, [](const std::vector<CInstance*>& r) { Hold(r[0], "pal", MethodOf(r[1])); }},
      {"method_live_earlier", 1, [](const std::vector<CInstance*>& r) { Hold(r[1], "pal", MethodOf(r[0])); }},
      // Bound to an instance made anew from a later record (the method waits
      // for it) or from an earlier one.
      {"method_made_later", 1 | 2, [](const std::vector<CInstance*>& r) { Hold(r[0], "pal", MethodOf(r[2])); }},
      {"method_made_earlier", 1 | 4, [](const std::vector<CInstance*>& r) { Hold(r[1], "pal", MethodOf(r[0])); }},
      // Without a list every instance is made anew under an id of its own: a
      // method bound to a later record's instance waits and finds nobody.
      {"method_without_list", 0, [](const std::vector<CInstance*>& r) { Hold(r[0], "pal", MethodOf(r[1])); }},
      // Bound to a struct, shared: written once, bound twice; an unbound one.
      {"method_bound_struct", 1,
       [](const std::vector<CInstance*>& r) {
         QkObjectBase* owner = Struct_New();
         owner->AddRealMember("hp", 3, 0);
         Hold(r[0], "own", MethodOf(owner));
         Hold(r[0], "free", MethodOf(nullptr));
         QkObjectBase* bag = Struct_New();
         Hold(bag, "owner", ObjectValue(owner));
         Hold(bag, "call", MethodOf(owner));
         Hold(bag, "back", MethodOf(r[0]));
         Hold(r[1], "bag", ObjectValue(bag));
       }},
  };
  for (const Seed& seed : seeds) {
    std::vector<int32_t> ids = IdList(seed.first);
    if (seed.first == 0) ids = IdList(1);
    seed.fill(ResetRoom(ids));
    uint8_t *state = nullptr, *list = nullptr;
    int32_t length = 0, listSize = 0;
    Rollback::KwSessionListener* listener = Rollback::Rollback_Listener();
    if (!listener->SaveGameState(&state, &length, &list, &listSize) || state == nullptr) {
      std::fprintf(stderr, "seed %s: the state was not saved\n", seed.name);
      std::exit(1);
    }
    const std::string path = dir + "/" + seed.name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(&seed.first, 1, 1, out) != 1 ||
        std::fwrite(state, 1, size_t(length), out) != size_t(length) || std::fclose(out) != 0) {
      std::fprintf(stderr, "seed %s: cannot write %s\n", seed.name, path.c_str());
      std::exit(1);
    }
    listener->FreeBuffer(state);
    listener->FreeBuffer(list);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  if (const char* dir = std::getenv("ORV_FUZZ_WRITE_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ResetRoom();
  const std::vector<int32_t> ids = IdList(data[0]);
  std::vector<int32_t> list{int32_t(ids.size())};
  list.insert(list.end(), ids.begin(), ids.end());
  const bool withIds = (data[0] & 1) != 0;
  Rollback::Rollback_Listener()->LoadGameState(data + 1, static_cast<int32_t>(size - 1),
                                               withIds ? reinterpret_cast<const uint8_t*>(list.data()) : nullptr,
                                               static_cast<int32_t>(list.size() * sizeof(int32_t)));
  return 0;
}
