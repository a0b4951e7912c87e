// Room flow: requests, the end-of-frame room change, room start and end,
// persistent rooms and carried instances, the game's start, restart and end.
#include "runtime/io/extension_calls.h"
#include "runtime/run/particle_hooks.h"
#include "runtime/run/room_flow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/gfx/camera.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/filter_host.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/input_state.h"
#include "runtime/physics/physics_object.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_effect_attach.h"
#include "runtime/run/layer_effect_step.h"
#include "runtime/run/layer_gc_proxy.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/saved_game/saved_game_queue.h"
#include "runtime/run/run_state.h"
#include "runtime/run/spatial_index.h"
#include "runtime/run/step.h"
#include "runtime/run/ui_layer_hooks.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"

// Holds either a room index, zero or above, or one of the ROOM_PENDING values. Requests only write
// it; Run_ApplyRoomChange acts on it later, so a second request in the meantime replaces the
// first.
int32_t g_NewRoom = ROOM_PENDING_NONE;
int32_t g_CurrentRoomIndex = -1;


namespace {

// The layer each carried instance was on, beside g_CarriedInstances (the rooms'
// copying and teardown read that list, so both stay the same length).
struct CarriedLayer {
  std::string name;
  // False when the instance was on no layer that can be found again by name. The name is then
  // empty, and BringInCarried gives the instance no layer.
  bool has;
};
std::vector<CarriedLayer> s_carriedLayers;

void ClearCarried() {
  g_CarriedInstances.clear();
  s_carriedLayers.clear();
}

// Points into the caller's data without copying it, so that data must outlive the game's end.
const uint8_t* g_GameEndScripts = nullptr;  // little-endian code indices
int32_t g_GameEndCount = 0;
bool g_GameEndRunning = false;

// Stops a script exception at this step, so the caller goes on with its next one. Only
// QkKwLException is caught; other exceptions pass through.
template <typename Fn>
void Guarded(Fn fn) {
  try {
    fn();
  } catch (QkKwLException& e) {
    Code_HandleUnhandledException(&e.value);
  }
}

// Runs a code unit with the event variables set for the duration.
void RunCodeAs(CInstance* self, CInstance* other, CCode* code, int32_t object, int32_t type, int32_t number) {
  const int32_t savedType = g_CurrentEventType, savedNumber = g_CurrentEventNumber, savedObject = g_CurrentObjectIndex;
  g_CurrentObjectIndex = object;
  g_CurrentEventType = type;
  g_CurrentEventNumber = number;
  RValue result;
  RValue_SetUndefined(&result);
  try {
    Code_Execute(self, other, code, &result, 0);
  } catch (...) {
    // The event variables go back before the rethrow. Otherwise the code that catches the
    // exception would go on with this unit's event and object as the current ones.
    g_CurrentEventType = savedType, g_CurrentEventNumber = savedNumber, g_CurrentObjectIndex = savedObject;
    RValue_Free(&result);
    throw;
  }
  RValue_Free(&result);
  g_CurrentEventType = savedType, g_CurrentEventNumber = savedNumber, g_CurrentObjectIndex = savedObject;
}

void DestructionPass(bool force) {
  if (g_RunRoom != nullptr) g_RunRoom->RemoveDestroyedInstances(force);
}

// A room's bodies go with its end: a persistent room makes them again when it
// starts again, and carried instances get theirs in the next room.
void DeletePhysicsBodies(const CInstanceList& list) {
  for (CInstance* i = list.head; i != nullptr; i = i->i_roomnext) {
    if (i->i_physicsobject == nullptr) continue;
    CPhysicsObject::Destroy(i->i_physicsobject);
    // With the pointer nulled, neither a second pass nor a later rebuild can meet the destroyed
    // body.
    i->i_physicsobject = nullptr;
  }
}

// "Room switch from %s to %s" on the debugger's timeline.
void PostRoomSwitch(int32_t from, int32_t to) {
  char text[512];
  // Either name may be null, as for index -1 before the first room, and %s must not be given null.
  // Longer texts are cut to fit the buffer.
  const char* fromName = Room_Name(from);
  const char* toName = Room_Name(to);
  std::snprintf(text, sizeof text, "Room switch from %s to %s", fromName != nullptr ? fromName : "",
                toName != nullptr ? toName : "");
  Run_DebuggerEvent(text);
}

// Once a room change is pending, creation code is skipped for instances that would go down with
// this room. Persistent and UI-space instances outlast it, and a persistent room keeps them all,
// so there the code still runs.
bool CodeRunAllowed(CInstance* inst) {
  return g_RunRoom != nullptr &&
         (g_NewRoom == ROOM_PENDING_NONE ||
          (inst->i_flags & (INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_UI_SPACE)) != 0 || g_RunRoom->persistent);
}

// The returned text belongs to the layer and dies with the room, which is why CollectCarried
// copies it into a string.
const char* LayerNameOf(CInstance* inst, bool* found) {
  *found = false;
  if (g_RunRoom == nullptr || (inst->i_flags & INSTANCE_FLAG_ON_LAYER) == 0) return nullptr;
  CLayer* layer = g_RunRoom->GetLayerFromID(inst->i_layerid);
  if (layer == nullptr || layer->dynamic || layer->name == nullptr) return nullptr;
  *found = true;
  return layer->name;
}

// Brings the carried instances into the room just started.
void BringInCarried() {
  CRoom* room = g_RunRoom;
  for (size_t k = 0; k < g_CarriedInstances.size(); ++k) {
    CInstance* carried = g_CarriedInstances[k];
    const CarriedLayer& layer = s_carriedLayers[k];
    CLayer* target = nullptr;
    if (layer.has) {
      // Layers are matched by name because the old id belonged to the room that was left. If the
      // new room has no such layer, one is made at the instance's depth.
      target = room->GetLayerFromName(layer.name.c_str());
      if (target == nullptr) target = room->CreateLayer(Layer_DepthOf(carried->i_depth), layer.name.c_str(),
                                                          LAYER_TYPE_ROOM);
    }
    CInstance* placed = nullptr;
    // A room can hold an instance with the id of one that is being carried in, as when the player
    // returns to the room where a persistent instance was first placed.
    for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
      if (i != carried && i->i_id == carried->i_id) {
        placed = i;
        break;
      }
    }
    if (placed != nullptr) {
      // The instance placed in the room takes the carried state and is not created again.
      placed->i_depth = carried->i_depth;
      room->RemoveInstanceFromLayer(placed);
      placed->CopyFrom(carried, true);
      placed->RebuildPhysics(room);
      placed->i_flags &= ~0x6000400u;
      // This bit tells the creation loop in Room_StartRoom to skip the instance. The loop clears
      // the bit when it meets it.
      placed->i_flags |= 0x100;
      placed->i_layerid = target != nullptr ? target->id : -1;
      room->PlaceInstance(placed);
      placed->i_flags &= ~uint32_t(INSTANCE_FLAG_IN_TREE);
      // The carried instance is replaced, not kept beside it: listed still, it
      // would run its events and be counted as a second instance of the id.
      if (carried->i_object != nullptr) carried->i_object->RemoveInstance(carried);
      carried->Retire();
      continue;
    }
    // The object pointer may be missing, so it is found again from the index before the instance
    // is listed with its object.
    if (carried->i_object == nullptr) carried->i_object = Object_Get(carried->i_objindex);
    // Listed once: an instance its object still lists would run its events twice a step.
    if ((carried->i_flags & INSTANCE_FLAG_DEACTIVATED) == 0 && carried->i_object != nullptr &&
        carried->i_object->m_ownInstances.firstNode.count(carried) == 0) {
      carried->i_object->AddInstance(carried);
    }
    carried->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    carried->QueueSpatialUpdate();
    // UI-space instances return to the list their deactivated flag names and keep their layer
    // fields. The others are taken off their old layer and placed on the target found above.
    if ((carried->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) {
      if ((carried->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) {
        room->deactivated.Prepend(carried);
      } else {
        room->active.Prepend(carried);
        room->instanceCount = room->active.count;
      }
      Instance_TableAdd(carried);
    } else {
      // The order matters: the instance leaves its old layer before its layer fields are
      // overwritten, and PlaceInstance runs once the new id is set, with -1 meaning no layer.
      room->RemoveInstanceFromLayer(carried);
      carried->RebuildPhysics(room);
      room->active.Prepend(carried);
      room->instanceCount = room->active.count;
      Instance_TableAdd(carried);
      carried->i_flags &= ~uint32_t(INSTANCE_FLAG_ON_LAYER);
      carried->i_layerid = target != nullptr ? target->id : -1;
      room->PlaceInstance(carried);
    }
    carried->i_flags &= ~0x8100u;
    carried->i_flags |= 0x100;
    CObjectDef* object = carried->i_object;
    if (object != nullptr && (object->m_flags & 0x28) == 0) {
      // Looks up the parents for the first one with either bit and marks this object as tracked.
      // One such ancestor is enough, so the walk stops there.
      for (CObjectDef* a = object->m_parent; a != nullptr; a = a->m_parent) {
        if ((a->m_flags & 0x28) != 0) {
          object->m_flags |= OBJECT_DEF_FLAG_TRACKED;
          break;
        }
      }
    }
  }
  // The room owns them now. Left listed here, they would be brought in a second time at the next
  // room start.
  ClearCarried();
}

// persistentToo: at room end; a saved-game load keeps only the UI-space ones.
void CollectCarried(bool persistentToo = true) {
  // Callers make sure a room is running. Anything still listed is dropped first, so BringInCarried
  // must have run since the last collection.
  CRoom* room = g_RunRoom;
  ClearCarried();
  g_CarriedInstances.reserve(10);
  s_carriedLayers.reserve(10);
  auto carry = [](CInstance* inst) {
    bool found = false;
    const char* name = LayerNameOf(inst, &found);
    g_CarriedInstances.push_back(inst);
    s_carriedLayers.push_back({found ? std::string(name) : std::string(), found});
  };
  // Instances are gathered first and detached in a later loop, because detaching changes the
  // i_roomnext links this walk follows.
  for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & INSTANCE_FLAG_UI_SPACE) != 0 ||
        (persistentToo && (i->i_flags & INSTANCE_FLAG_PERSISTENT) != 0 && (i->i_flags & 0x100003u) == 0)) {
      carry(i);
    }
  }
  // From the deactivated list only UI-space instances are carried; a deactivated persistent one
  // stays with its room.
  for (CInstance* i = room->deactivated.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) carry(i);
  }
  // Carried instances leave the room's lists whatever the room's kind, so that
  // tearing the room down cannot free them.
  for (CInstance* inst : g_CarriedInstances) room->DetachInstance(inst, true);
}

}  // namespace

// Used in a pair with Room_BringInKeptInstances: the first takes the UI-space instances out of the
// running room, the second puts them into whichever room is running by then.
void Room_CarryKeptInstances() {
  if (g_RunRoom != nullptr) CollectCarried(false);
}

void Room_BringInKeptInstances() {
  if (g_RunRoom != nullptr) BringInCarried();
}

// ---- Requests ----------------------------------------------------------------------

void Room_Goto(int32_t room) {
  // An end already asked for stands: a room change requested after it is refused with a message.
  if (g_NewRoom == ROOM_PENDING_END || g_NewRoom == ROOM_PENDING_ABORT) {
    g_Console->Output("Unable to change room when exiting the game\n");
    return;
  }
  g_NewRoom = room;
  g_RunTransitionKind = 0;
  if (!Room_Exists(room)) {
    // The abort is recorded before the error is raised, so it holds even if Code_Error does not
    // return.
    g_NewRoom = ROOM_PENDING_ABORT;
    Code_Error("Unexisting room number: %d", room);
  }
}

void Room_GotoNext() {
  // Leaving the last room this way is an error that ends the game, not a wrap to the first room.
  if (g_CurrentRoomIndex == Room_Last()) {
    g_NewRoom = ROOM_PENDING_ABORT;
    Code_Error("Moving to next room after the last room.");
    return;
  }
  Room_Goto(Room_Next(g_CurrentRoomIndex));
}

void Room_GotoPrevious() {
  if (g_CurrentRoomIndex == Room_First()) {
    g_NewRoom = ROOM_PENDING_ABORT;
    Code_Error("Moving to previous room before the first room.");
    return;
  }
  Room_Goto(Room_Previous(g_CurrentRoomIndex));
}

// Takes the ordinary room switch with the same index, so a persistent room comes back as it was
// left, while any other is built again from its data.
void Room_Restart() { Room_Goto(g_CurrentRoomIndex); }

void Run_SetGameEndScripts(int32_t count, const uint8_t* codeIndices) {
  g_GameEndScripts = codeIndices;
  g_GameEndCount = codeIndices != nullptr ? count : 0;
}

bool (*g_DebuggerRestartPending)() = nullptr;

bool Game_EndRequest() {
  // A game-end script that asks for the end again gets false here, which keeps the scripts from
  // starting over inside themselves.
  if (g_GameEndRunning) return false;
  // With a debugger restart waiting, the request counts as accepted, but no script runs and no end
  // is recorded.
  if (g_DebuggerRestartPending != nullptr && g_DebuggerRestartPending()) return true;
  g_GameEndRunning = true;
  // Clears the flag on the way out even when a script raises; otherwise each later request would
  // be refused.
  struct Done {
    ~Done() { g_GameEndRunning = false; }
  } done;
  for (int32_t i = 0; g_GameEndScripts != nullptr && i < g_GameEndCount; ++i) {
    int32_t codeIndex;
    // Copied byte by byte because the index table need not be aligned for an int32_t.
    std::memcpy(&codeIndex, g_GameEndScripts + 4 * size_t(i), 4);
    CCode code(codeIndex, 0);
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    RValueTemp result;  // released also when the code raises
    Code_Execute(global, global, &code, &result.v, 0);
  }
  // A negative count makes the loop above do nothing on a later request, so the scripts run once
  // per game. If a script raises, this point is not reached, and neither is the end request below.
  g_GameEndCount = -1;
  g_NewRoom = ROOM_PENDING_END;
  return true;
}

void Command_GameRestart() {
  g_NewRoom = ROOM_PENDING_RESTART;
  Run_DebuggerEvent("Game restarted");
}

void (*g_RunGameRestartedHook)() = nullptr;

// Clears what one game leaves for the next: the pending request, the room index and the end
// scripts, whose pointer refers to the old game's data.
void Run_ResetBetweenGames() {
  g_NewRoom = ROOM_PENDING_NONE;
  g_CurrentRoomIndex = -1;
  g_GameEndScripts = nullptr;
  g_GameEndCount = 0;
  g_RunTransitionKind = 0;
  GameLoad_Reset();
  Run_ResetTiming();
  RunState_Reset();
}

// ---- Applying a change -------------------------------------------------------------

bool Run_ApplyRoomChange() {
  // True means the game is over and the caller should stop. The other cases return false, even
  // when a room was switched or the game restarted.
  switch (g_NewRoom) {
    case ROOM_PENDING_NONE:
      return false;
    case ROOM_PENDING_END:
    case ROOM_PENDING_ABORT:
      g_GameRunning = false;
      return true;
    case ROOM_PENDING_LOAD:
      g_NewRoom = ROOM_PENDING_NONE;
      IO_Clear();
      if (g_RunSavedGameName != nullptr) GameLoad_QueueFile(g_RunSavedGameName);
      return false;
    case ROOM_PENDING_RESTART:
      // The old game is torn down completely, with its room end and game end events, before
      // Run_Init starts the first room again.
      Run_End();
      // The restarted game learns of the pads already attached.
      Gamepad_AnnounceAll();
      // The debugger's breakpoints are armed again before the restarted game's
      // first room runs any code.
      if (g_RunGameRestartedHook != nullptr) g_RunGameRestartedHook();
      Run_Init(true);
      return false;
    default:
      Room_Switch(g_NewRoom);
      return false;
  }
}

void Room_Switch(int32_t index) {
  // Posted first, while g_CurrentRoomIndex still names the room being left; Room_StartRoom
  // overwrites it.
  PostRoomSwitch(g_CurrentRoomIndex, index);
  Room_EndRoom(false);
  Room_StartRoom(index, false);
}

UILayerHooks g_UILayerHooks;

void Room_StartRoom(int32_t index, bool gameStart) {
  // Cleared before any event of the new room runs, so a room change requested during its start is
  // kept and applied later.
  g_NewRoom = ROOM_PENDING_NONE;
  if (gameStart) IO_Clear();
  g_CurrentRoomIndex = index;
  // A room is still live only if it was persistent when it ended, as Room_EndRoom deletes the
  // others and empties their slot.
  CRoom* room = Room_GetLive(index);
  const bool isNew = room == nullptr;
  if (!isNew) {
    // A persistent room visited before: its instances come back as they were,
    // with the bodies its end deleted made again.
    g_RunRoom = room;
    for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
      // Undoes what Room_EndRoom did to a persistent room: the instances go back into their
      // object's list and the id table. Deactivated ones need only their bodies and the cleared
      // tree flag.
      if (i->i_object != nullptr) i->i_object->AddInstance(i);
      i->RebuildPhysics(room);
      Instance_TableAdd(i);
      i->i_flags &= ~uint32_t(INSTANCE_FLAG_IN_TREE);
    }
    room->instanceCount = room->active.count;
    for (CInstance* i = room->deactivated.head; i != nullptr; i = i->i_roomnext) {
      i->RebuildPhysics(room);
      i->i_flags &= ~uint32_t(INSTANCE_FLAG_IN_TREE);
    }
  } else {
    room = new CRoom();
    // The room is live and running before it is filled, so code reached from CopyFrom already
    // finds it as the current room.
    Room_SetLive(index, room);
    g_RunRoom = room;
    room->CopyFrom(Room_Data(index), false, true);
  }
  SpatialIndex_Rebuild(false);
  g_CameraManager->RoomStart();
  if (g_RunParticleHooks.roomStart != nullptr) g_RunParticleHooks.roomStart();
  Room_SetDisplaySize();
  room->InsertKeptLayers();
  if (g_UILayerHooks.createRoomLayers) g_UILayerHooks.createRoomLayers();
  // Runs after the kept and UI layers are in the room, so that a carried instance finds its layer
  // by name instead of making a second one, and before the creation loop, which has to see the
  // skip bit.
  BringInCarried();
  room->StartAllElements();

  if (isNew) {
    std::vector<int32_t> order;
    // The loop works on its own copy of the ids, so create code that adds to the room's list
    // cannot disturb it.
    order.swap(room->creationOrder);
    for (int32_t id : order) {
      // Looked up by id at its turn, because an earlier instance's create event may have removed
      // it.
      CInstance* inst = CInstance_Find(id);
      if (inst == nullptr) continue;
      if ((inst->i_flags & 0x100) != 0) {
        inst->i_flags &= ~0x100u;
        continue;
      }
      if ((inst->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT)) != 0) continue;
      // Each instance is guarded separately: an error in one create event does not keep the
      // remaining instances from being created.
      Guarded([&] {
        Instance_PerformEventObject(inst, inst, inst->i_objindex, EVENT_PRECREATE, 0, false);
        // Tested again before each piece of code, since the event that has just run may have
        // requested another room.
        if (inst->i_precreatecode != nullptr && CodeRunAllowed(inst)) {
          RunCodeAs(inst, inst, inst->i_precreatecode, inst->i_objindex, EVENT_PRECREATE, 0);
        }
        inst->i_flags |= INSTANCE_FLAG_CREATED;
        Instance_PerformEventObject(inst, inst, inst->i_objindex, EVENT_CREATE, 0, false);
        if (inst->i_createcode != nullptr && CodeRunAllowed(inst)) {
          RValueTemp result;  // released also when the code raises
          Code_Execute(inst, inst, inst->i_createcode, &result.v, 0);
        }
      });
    }
  }
  Run_ProcessDeferred();
  DestructionPass(false);
  // Game start comes after the instances are created but before the room's creation code and the
  // room start event.
  if (gameStart) {
    Guarded([] { Room_PerformEventAll(EVENT_OTHER, OTHER_GAME_START); });
    Run_ProcessDeferred();
    DestructionPass(false);
  }
  if (isNew && room->creationCode != nullptr) {
    Guarded([&] {
      // Room creation code has no instance of its own, so it runs with a fresh struct as self and
      // other, and its variables do not land on any instance.
      QkObjectBase* self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
      Struct_Init(self);
      auto* s = reinterpret_cast<CInstance*>(self);
      RunCodeAs(s, s, room->creationCode, -1, -2, -1);
    });
  }
  Guarded([] { Room_PerformEventAll(EVENT_OTHER, OTHER_ROOM_START); });
  Guarded([room] { LayerEffects_CallOnLayers(room, "room_start"); });
  Run_ProcessDeferred();
  DestructionPass(false);
}

void Room_EndRoom(bool gameEnd) {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  // A persistent room keeps its views' cameras for its return.
  for (const CView* v : room->views) {
    if (CCamera* camera = g_CameraManager->GetCamera(v->cameraId)) camera->m_keep = room->persistent;
  }
  g_CameraManager->RoomEnd();
  Run_ProcessDeferred();
  DestructionPass(true);
  // The request is set aside while the end events run, so their code sees no pending change. It is
  // put back below: if a switch to room 5 is pending and a room end event asks for room 7, that
  // second request is lost.
  const int32_t saved = g_NewRoom;
  g_NewRoom = ROOM_PENDING_NONE;
  Guarded([room] { LayerEffects_CallOnLayers(room, "room_end"); });
  Guarded([] { Room_PerformEventAll(EVENT_OTHER, OTHER_ROOM_END); });
  Run_ProcessDeferred();
  DestructionPass(true);
  if (gameEnd) {
    Guarded([&] {
      Room_PerformEventAll(EVENT_OTHER, OTHER_GAME_END);
      room->CleanUpPersistentInstances();
    });
    Run_ProcessDeferred();
    DestructionPass(true);
  }
  g_NewRoom = saved;
  if (g_RunParticleHooks.roomEnd != nullptr) g_RunParticleHooks.roomEnd();
  VirtualKey_DeleteAll();
  // Waiting activations are applied now, because CollectCarried decides by which list an instance
  // is on.
  if (ActivationChangeSet_Count() > 0) room->ApplyActivationChanges();
  ActivationChangeSet_Clear();
  // Bodies go before the instances are collected, so carried ones leave without a body and get a
  // new one from BringInCarried.
  DeletePhysicsBodies(room->active);
  DeletePhysicsBodies(room->deactivated);
  // Has to come before the room is cleared, or the instances meant for the next room would be
  // freed with this one.
  CollectCarried();
  Run_ProcessDeferred();
  DestructionPass(true);
  g_InstanceListsChanged[0] = g_InstanceListsChanged[1] = true;
  if (room->persistent) {
    room->DetachKeptLayers();
    // A persistent room keeps its instances in its own lists but takes them out of the object
    // lists and the id table, so events and lookups in the next room do not reach them.
    for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
      if ((i->i_flags & (0x1 | 0x2 | 0x40 | 0x100000 | 0x2000000)) != 0) continue;
      if (i->i_object != nullptr) i->i_object->RemoveInstance(i);
      Instance_TableRemove(i);
    }
    room->StopAllElements();
    SpatialIndex_Reset();
  } else {
    room->StopAllElements();
    room->Clear();
    delete room;
    // The empty slot makes the next visit build the room from its data again.
    Room_SetLive(g_CurrentRoomIndex, nullptr);
  }
  ActivationChangeSet_Clear();
  g_RunRoom = nullptr;
}

// ---- Game start and end --------------------------------------------------------------

bool (*g_RunWaitForDebugger)() = nullptr;

namespace {

// Run_Init held the first room back for the debugger.
bool s_firstRoomHeld = false;

// False when the game ended before it.
bool StartFirstRoom() {
  if (g_NewRoom == ROOM_PENDING_END || g_NewRoom == ROOM_PENDING_ABORT) {
    g_Console->Output("Game ended before loading first room\n");
    g_GameRunning = false;
    return false;
  }
  // A game without a startable first room ends here instead of starting nothing.
  if (Room_Count() == 0 || !Room_Exists(Room_First())) {
    g_Console->Output("Game ended before loading first room\n");
    g_GameRunning = false;
    return false;
  }
  g_Console->Output("About to startroom\n");
  Room_StartRoom(Room_First(), true);
  // The first room's start events may already have asked for another room, and that is done at
  // once. A further request from the second room waits for Run_ApplyRoomChange.
  if (g_NewRoom >= 0) Room_Switch(g_NewRoom);
  return true;
}

}  // namespace

// False means the extensions could not be started. A game that ended before its first room still
// returns true and is told apart by g_GameRunning.
bool Run_Init(bool restart) {
  g_GCRootProvider = Run_AddCollectorRoots;
  if (restart && g_UILayerHooks.reload) g_UILayerHooks.reload();
  Run_ResetInstanceLists();
  LayerEffects_AttachAll();
  g_Console->Output("Done g_EffectsManager.Init()\n");
  // The render-state manager is ready from its construction and the graphics start.
  g_Console->Output("Done RenderStateManager\n");
  ObjectLists_Build();
  g_Console->Output("Done ObjectLists\n");
  if (!Extension_Initialize()) return false;
  g_Console->Output("Done Extension_Initialize\n");
  if (!g_CarriedInstances.empty()) {
    g_Console->Output("Doing Persistent Instances\n");
    size_t kept = 0;
    for (size_t k = 0; k < g_CarriedInstances.size(); ++k) {
      CInstance* inst = g_CarriedInstances[k];
      // On a restart UI-space instances that are not persistent stay in the list for the first
      // room, while persistent ones are retired because the new game creates its own. On a fresh
      // start everything left over is retired.
      if (!restart || (inst->i_flags & INSTANCE_FLAG_PERSISTENT) != 0) {
        inst->Retire();
      } else {
        g_CarriedInstances[kept] = inst;
        s_carriedLayers[kept++] = std::move(s_carriedLayers[k]);
      }
    }
    g_CarriedInstances.resize(kept);
    s_carriedLayers.resize(kept);
    g_Console->Output("Done Persistent Instances\n");
    if (!restart) ClearCarried();
  }
  // A game waiting for its debugger starts its first room once the debugger lets it go.
  s_firstRoomHeld = g_RunWaitForDebugger != nullptr && g_RunWaitForDebugger();
  // While the debugger holds the game, Run_Init finishes without a room, and
  // Run_StartHeldFirstRoom starts it later.
  if (!s_firstRoomHeld && !StartFirstRoom()) return true;
  MemoryManager::ReportUsage(nullptr, nullptr, false);
  return true;
}

bool Run_StartHeldFirstRoom() {
  if (!s_firstRoomHeld) return true;
  // Cleared before the start, so a second call returns true without starting the room again.
  s_firstRoomHeld = false;
  return StartFirstRoom();
}

// Most steps are guarded on their own, so a script error in one does not keep the next from
// running. The room ends before the extensions are finalised, so its end events run while they are
// still up.
void Run_End() {
  Guarded([] {
    if (g_UILayerHooks.destroyAll) g_UILayerHooks.destroyAll();
  });
  Guarded([] { Room_EndRoom(true); });
  Guarded([] {
    // Frees the persistent rooms kept for a return. The pointer is nulled again here in case an
    // exception cut Room_EndRoom short.
    Room_FreeLive();
    g_RunRoom = nullptr;
  });
  bool finalized = false;
  Guarded([&] { finalized = Extension_Finalize(); });
  // If the extensions are not finalised, or doing so raised, the remaining teardown is skipped.
  if (!finalized) return;
  Guarded([] {
    Window_SetCursor(0);
    Audio_SoundStopAll(true);
    GR_Draw_ResetState();
    g_States.Reset();
  });
  Guarded([] { SpatialIndex_Reset(); });
  Guarded([] {
    Room_ResetDrawState();
    LayerEffects_DetachAll();
    EffectSurfaces_Clear();
    EffectScript_ReleaseHost();
    FilterHost_ResetClass();
  });
  Guarded([] { TimeSource_EndGame(); });
  // Collected last, after the rooms and time sources have let go of what they held.
  Guarded([] { GC_Collect(4); });
}

void Game_Prepare() {
  GR_Draw_ResetState();
  // A game speed of zero or less leaves the timer at its present rate.
  if (g_GameHeader.gameSpeed > 0) g_GameTimer.SetFPS(g_GameHeader.gameSpeed);
  Run_SetGameEndScripts(g_GameData.gameEndCount, g_GameData.gameEndIds);
  g_RunScore = 0;
  g_RunLives = -1;
  g_RunCursorSprite = -1;
  g_RunTiming.framesDrawn = 0;
  g_RunTransitionKind = 0;
  Window_SetCursor(Options_Flag(kOptionShowCursor) ? 0 : -1);
  g_States.SetFilterAllStages(Graphics::InterpolateTextures());
}

void Run_FreeInstances() {
  // Retired before the lists are cleared, since these instances are in no room that would do it.
  for (CInstance* inst : g_CarriedInstances) inst->Retire();
  ClearCarried();
}

int32_t Run_CarriedCount() { return int32_t(g_CarriedInstances.size()); }

// Every live room's lists and the carried instances are roots of each
// collection: an instance lives while one holds it, and once retired, for as
// long as a script reference (a method bound to it) still reaches it.
void Run_AddCollectorRoots() {
  auto addList = [](const CInstanceList& list) {
    for (CInstance* i = list.head; i != nullptr; i = i->i_roomnext) GC_AddRoot(i);
  };
  bool runningSeen = false;
  for (int32_t r = 0; r < Room_Count(); ++r) {
    CRoom* room = Room_GetLive(r);
    if (room == nullptr) continue;
    runningSeen = runningSeen || room == g_RunRoom;
    addList(room->active);
    addList(room->deactivated);
  }
  // The running room is added separately when the live table does not hold it; the flag keeps its
  // instances from being added twice.
  if (g_RunRoom != nullptr && !runningSeen) {
    addList(g_RunRoom->active);
    addList(g_RunRoom->deactivated);
  }
  // Between two rooms the carried instances are in no room's list, so without this a collection at
  // that moment could free them.
  for (CInstance* inst : g_CarriedInstances) GC_AddRoot(inst);
  Layer_AddProxyRoots();
  Run_AddMainThreadCallbackRoots();
}
