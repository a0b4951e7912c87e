// Putting a checked snapshot in place of the running game: the live rooms go
// (no room events run), the saved cameras, values and rooms come, and the game
// goes on from the snapshot in the step that follows.
#include <algorithm>

#include "runtime/gfx/camera.h"
#include "runtime/platform/engine_string.h"
#include "runtime/run/frame.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/run/spatial_index.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance_geometry.h"
#include "runtime/value/instance_lists.h"

namespace {

constexpr const char* kRoomTag = "Files/Room/Room_Main";

void SetCaption(RefString** caption, const std::string& text) {
  if (*caption != nullptr) RefString_Release(*caption);
  char* copy = EngineString_Dup(text.c_str(), __FILE__, __LINE__);
  *caption = new RefString{copy, 1, copy != nullptr ? int32_t(text.size()) : 0};
}

void ApplyHeader(const SavedHeader& h) {
  g_CurrentRoomIndex = h.room;
  g_NewRoom = h.pendingRoom;
  g_RunTransitionKind = h.transitionKind;
  g_RunScore = h.score;
  g_RunShowScore = h.showScore;
  g_RunShowScoreSaved = h.showScoreSet;
  SetCaption(&g_RunCaptionScore, h.captionScore);
  g_RunLives = h.lives;
  g_RunShowLives = h.showLives;
  SetCaption(&g_RunCaptionLives, h.captionLives);
  g_RunHealth = h.health;
  g_RunShowHealth = h.showHealth;
  SetCaption(&g_RunCaptionHealth, h.captionHealth);
  g_RunCursorSprite = h.cursorSprite;
  g_RunTiming.framesDrawn = h.framesDrawn;
  g_DrawEventsEnabled = h.drawEvents;
}

// What the running game keeps across rooms (its view and GUI layers, their
// UI-space instances) is in the snapshot too. It stays the running game's: a
// record of it is not made a second time beside it (a room-space copy of the
// layer, one more at every load, or a copy of the instance that would take the
// kept one's place and leave its element on the layer to a freed instance).
bool KeptLayer(int32_t id) {
  for (const CLayer* l = Layer_KeptHead(); l != nullptr; l = l->next) {
    if (l->id == id) return true;
  }
  return false;
}
bool KeptInstance(int32_t id) {
  for (const CInstance* i : g_CarriedInstances) {
    if (i != nullptr && i->i_id == id) return true;
  }
  return false;
}

// The running room's kept instances are taken aside and the rest of its
// instances go; then every live room goes (no room events run).
void TearDownLiveRooms() {
  if (g_RunRoom != nullptr) {
    Room_CarryKeptInstances();
    g_RunRoom->ClearActiveInstances(true);
    g_RunRoom->ClearInactiveInstances(true);
  }
  CRoom* running = g_RunRoom;
  for (int32_t r = 0; r < Room_Count(); ++r) {
    CRoom* room = Room_GetLive(r);
    if (room == nullptr) continue;
    // The cameras are replaced as a whole: the room must not take its own along.
    for (CView* view : room->views) view->cameraId = -1;
    Room_SetLive(r, nullptr);
    if (room == running) running = nullptr;
    delete room;  // view and GUI layers are parked for the next room
  }
  if (running != nullptr) {
    for (CView* view : running->views) view->cameraId = -1;
    delete running;
  }
  g_RunRoom = nullptr;
}

void AddInstances(CRoom* room, const std::vector<SavedInstance>& saved, bool deactivated, bool current) {
  for (const SavedInstance& s : saved) {
    if (current && KeptInstance(s.id)) continue;
    CInstance* inst = SavedInstance_Make(s, current);
    if (deactivated) {
      inst->i_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
      room->deactivated.Append(inst);
    } else {
      room->active.Append(inst);
    }
    if (current) {
      Instance_TableAdd(inst);
      room->PlaceInstance(inst);
    } else {
      // A kept room's instances wait outside the index (and off its layers)
      // until their room runs.
      inst->RemoveFromSpatialIndex();
    }
  }
  room->instanceCount = room->active.count;
}

void BuildRoom(int32_t index, const SavedRoom& saved, bool current) {
  auto* room = new CRoom();
  room->layerMap.Create();
  room->elementMap.Create();
  room->instanceElementMap.Create();
  Room_SetLive(index, room);
  if (current) g_RunRoom = room;
  MemoryManager::Free(room->caption);
  room->caption = EngineString_Dup(saved.caption.c_str(), kRoomTag, __LINE__);
  room->width = saved.width;
  room->height = saved.height;
  room->speed = saved.speed;
  room->persistent = saved.persistent;
  room->viewsEnabled = saved.viewsEnabled;
  if (const CRoom* asset = Room_Data(index)) {
    room->creationCode = asset->creationCode;
    room->viewClear = asset->viewClear;
    room->displayClear = asset->displayClear;
  }
  for (int v = 0; v < 8; ++v) *room->views[v] = saved.views[v];
  int32_t highestLayer = Layer_GetLastLayerId();
  for (const SavedLayer& layer : saved.layers) {
    highestLayer = std::max(highestLayer, layer.id);
    if (current && KeptLayer(layer.id)) continue;
    room->LoadLayerFromSave(layer, current);
  }
  // Layers made later must not take a loaded layer's id.
  Layer_SetLastLayerId(highestLayer);
  AddInstances(room, saved.active, false, current);
  AddInstances(room, saved.deactivated, true, current);
}

}  // namespace

void GameSave_Apply(const SavedGame& game) {
  ApplyHeader(game.header);
  Variable_LoadGlobals(game.globals);
  Cameras_Load(game);
  TearDownLiveRooms();
  Instance_SetIdCounter(game.idCounter);
  Room_SetSecondIdCounter(game.secondIdCounter);
  const int32_t current = g_CurrentRoomIndex;
  for (size_t r = 0; r < game.rooms.size(); ++r) {
    if (game.rooms[r] != nullptr) BuildRoom(int32_t(r), *game.rooms[r], int32_t(r) == current);
  }
  // The current room is the live room of the saved index (none when the
  // snapshot holds none there); it starts as a room does, without its events.
  g_RunRoom = Room_GetLive(current);
  if (CRoom* room = g_RunRoom) {
    Room_SetDisplaySize();
    room->InsertKeptLayers();
    Room_BringInKeptInstances();
    for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
      if (CInstance_Find(i->i_id) != nullptr) continue;
      Instance_TableAdd(i);
      i->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
      i->QueueSpatialUpdate();
      room->PlaceInstance(i);
    }
  }
  // The snapshot does not say which cameras rooms made: those the live rooms'
  // views name are theirs again, swept when their room ends. Done before the
  // boxes, whose poses may run code that raises.
  for (int32_t r = 0; r < Room_Count(); ++r) {
    if (const CRoom* room = Room_GetLive(r)) {
      for (const CView* view : room->views) {
        if (CCamera* camera = g_CameraManager->GetCamera(view->cameraId)) camera->m_roomCreated = true;
      }
    }
  }
  {
    // A position, scale or angle that is no number or an infinity gives a box
    // that is none: the running game raised about it once, went on (the error
    // caught) and saved it. Loaded, it stays such a box, out of the trees,
    // without ending the game halfway through its load. Only that error is held
    // back: the Animation Events a pose's keys run raise as they always do.
    const InstanceBoxQuietScope quiet;
    SpatialIndex_Rebuild(false);
  }
  VirtualKey_Restore(game.virtualKeys.data(), int32_t(game.virtualKeys.size()));
}
