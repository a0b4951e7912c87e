// Writing the snapshot: header, global variables, cameras, every live room, the
// virtual-key block.
#include <initializer_list>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/input/virtual_key_block.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance_lists.h"

namespace {

// Writes the state of the running game into a buffer as one fixed sequence of values.
// GameSaveStream turns a buffer index into a buffer, and GameSave_Write then puts out the header,
// the globals, the cameras, the counters, the rooms and the virtual keys. The helpers share one
// SaveWriter and return nothing; whether their writes worked is asked once, at the end. The order
// of the calls is the format, so moving, adding or dropping one changes what a reader has to
// expect.
const char* CaptionText(const RefString* caption) {
  return caption != nullptr && caption->text != nullptr ? caption->text : "";
}

void WriteHeader(SaveWriter& out) {
  out.S32(kSavedGameMarker);
  out.S32(int32_t(g_GameHeader.gameId));
  out.S32(g_CurrentRoomIndex);
  out.S32(g_NewRoom);
  out.S32(g_RunTransitionKind);
  out.S32(g_RunScore);
  out.Flag(g_RunShowScore);
  out.Flag(g_RunShowScoreSaved);
  out.Text(CaptionText(g_RunCaptionScore));
  out.S32(g_RunLives);
  out.Flag(g_RunShowLives);
  out.Text(CaptionText(g_RunCaptionLives));
  out.F64(g_RunHealth);
  out.Flag(g_RunShowHealth);
  out.Text(CaptionText(g_RunCaptionHealth));
  out.S32(g_RunCursorSprite);
  out.S32(int32_t(g_RunTiming.framesDrawn));
  out.Flag(g_DrawEventsEnabled);
}

void WriteInstances(const CInstanceList& list, SaveWriter& out) {
  // The count has to stand before the entries, so the list is walked twice; it must not change
  // between the two walks.
  int32_t n = 0;
  for (const CInstance* i = list.head; i != nullptr; i = i->i_roomnext) ++n;
  out.S32(n);
  for (CInstance* i = list.head; i != nullptr; i = i->i_roomnext) i->WriteToBuffer(out);
}

void WriteRoom(const CRoom& room, SaveWriter& out) {
  out.Text(room.caption);
  out.S32(room.width);
  out.S32(room.height);
  out.S32(room.speed);
  out.Flag(room.persistent);
  out.Text("");  // creation code text
  out.Flag(room.viewsEnabled);
  // No count is written ahead of the views, unlike the layers and instances below, so the number
  // of views is part of the format.
  for (const CView* view : room.views) view->Save(out);
  int32_t layers = 0;
  for (const CLayer* l = room.layerHead; l != nullptr; l = l->next) ++layers;
  out.S32(layers);
  for (const CLayer* l = room.layerHead; l != nullptr; l = l->next) l->Save(out);
  WriteInstances(room.active, out);
  WriteInstances(room.deactivated, out);
}

// The live room of a slot; the running room stands for its own index.
CRoom* LiveRoom(int32_t index) {
  if (index == g_CurrentRoomIndex && g_RunRoom != nullptr) return g_RunRoom;
  return Room_GetLive(index);
}

}  // namespace

bool GameSave_Write(IBuffer* buffer) {
  if (buffer == nullptr) return false;
  // Every room is checked before the writer exists, so a refusal leaves nothing written to the
  // buffer.
  for (int32_t r = 0; r < Room_Count(); ++r) {
    const CRoom* room = LiveRoom(r);
    if (room != nullptr && room->physicsWorld != nullptr) {
      Code_Error("ERROR: game_save unavailable for rooms using physics");
      return false;
    }
  }
  SaveWriter out(buffer);
  WriteHeader(out);
  Variable_SaveGlobals(out);
  Cameras_Save(out);
  out.S32(Room_Count());
  out.S32(Instance_GetIdCounter());
  out.S32(Room_GetSecondIdCounter());
  for (int32_t r = 0; r < Room_Count(); ++r) {
    const CRoom* room = LiveRoom(r);
    // Each index gets a flag even when its room is not live: with three rooms and only the second
    // live, the stream holds 0, then 1 and that room, then 0.
    out.Flag(room != nullptr);
    if (room != nullptr) WriteRoom(*room, out);
  }
  // This call takes the buffer and not the writer, so its result is kept and joined with out.ok()
  // below.
  const bool keysFit = VirtualKey_Save(buffer);
  Run_DebuggerEvent("Save game");
  return out.ok() && keysFit;
}

bool GameSaveStream(int32_t bufferIndex) {
  IBuffer* buffer = Buffer_Get(bufferIndex);
  return buffer != nullptr && GameSave_Write(buffer);
}
