// Reading a snapshot: every section is read and checked into the records first,
// so that nothing of the running game changes unless the whole snapshot is
// sound and belongs to this game.
#include <initializer_list>
#include <set>

#include "runtime/data/buffer.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"

namespace {

// Each virtual key: two s16 and ten s32.
constexpr int64_t kVirtualKeyBytes = 2 * 2 + 10 * 4;

// A room change the frame can make: one of the request codes, or a room this game
// has (any other number would start a room that does not exist).
bool PendingRoomUsable(int32_t code) {
  return code == ROOM_PENDING_NONE || code == ROOM_PENDING_END || code == ROOM_PENDING_RESTART ||
         code == ROOM_PENDING_LOAD || code == ROOM_PENDING_ABORT ||
         (code >= 0 && code < Room_Count() && Room_Exists(code));
}

bool ReadHeader(SaveReader& in, SavedHeader* h) {
  if (in.Remaining() < 4 || in.S32() != kSavedGameMarker) return in.Fail("it is not a saved game");
  h->gameId = in.S32();
  if (in.ok() && uint32_t(h->gameId) != g_GameHeader.gameId) return in.Fail("it was saved by another game");
  h->room = in.S32();
  h->pendingRoom = in.S32();
  h->transitionKind = in.S32();
  h->score = in.S32();
  h->showScore = in.Flag();
  h->showScoreSet = in.Flag();
  in.Text(&h->captionScore);
  h->lives = in.S32();
  h->showLives = in.Flag();
  in.Text(&h->captionLives);
  h->health = in.F64();
  h->showHealth = in.Flag();
  in.Text(&h->captionHealth);
  h->cursorSprite = in.S32();
  h->framesDrawn = in.S32();
  h->drawEvents = in.Flag();
  if (!in.ok()) return false;
  // The room the game goes on in is one of this game's, or none (-1, a save from
  // before the first room, which leaves the game in no room until one is asked
  // for). Any other index would tear every room down and leave the game frozen in
  // none, so such a snapshot is refused before anything is applied.
  if (h->room != -1 && !Room_Exists(h->room)) return in.Fail("its room " + std::to_string(h->room) + " is unknown");
  if (!PendingRoomUsable(h->pendingRoom)) return in.Fail("its room change " + std::to_string(h->pendingRoom) + " is unknown");
  return true;
}

bool ReadInstances(SaveReader& in, std::vector<SavedInstance>* out, std::set<int32_t>* ids) {
  const int32_t n = in.S32();
  if (!in.Count(n, SavedInstance_MinBytes(), "instance")) return false;
  out->resize(size_t(n));
  for (SavedInstance& i : *out) {
    if (!SavedInstance_Read(in, &i)) return false;
    if (!ids->insert(i.id).second) return in.Fail("instance " + std::to_string(i.id) + " is there twice");
  }
  return true;
}

bool ReadRoom(SaveReader& in, SavedRoom* room, std::set<int32_t>* ids) {
  in.Text(&room->caption);
  room->width = in.S32();
  room->height = in.S32();
  room->speed = in.S32();
  room->persistent = in.Flag();
  std::string creationCode;
  in.Text(&creationCode);
  room->viewsEnabled = in.Flag();
  for (CView& view : room->views) {
    if (!view.Load(in)) return false;
  }
  const int32_t layers = in.S32();
  if (!in.Count(layers, SavedLayer_MinBytes(), "layer")) return false;
  room->layers.resize(size_t(layers));
  std::set<int32_t> layerIds;
  for (SavedLayer& layer : room->layers) {
    if (!SavedLayer_Read(in, &layer)) return false;
    if (!layerIds.insert(layer.id).second) return in.Fail("layer " + std::to_string(layer.id) + " is there twice");
  }
  return ReadInstances(in, &room->active, ids) && ReadInstances(in, &room->deactivated, ids);
}

}  // namespace

bool GameSave_Read(IBuffer* buffer, SavedGame* out, std::string* error) {
  // A load reads from the start of the buffer whatever its position.
  if (buffer->position != 0) buffer->Seek(BUFFER_SEEK_START, 0);
  SaveReader in(buffer);
  if (ReadHeader(in, &out->header) && SavedGlobals_Read(in, &out->globals) && Cameras_Read(in, out)) {
    const int32_t slots = in.S32();
    out->idCounter = in.S32();
    out->secondIdCounter = in.S32();
    if (in.ok() && (slots < 0 || slots > Room_Count())) {
      in.Fail("it holds " + std::to_string(slots) + " rooms, this game " + std::to_string(Room_Count()));
    }
    std::set<int32_t> ids;
    for (int32_t r = 0; r < slots && in.ok(); ++r) {
      out->rooms.emplace_back();
      if (!in.Flag()) continue;
      out->rooms.back() = std::make_unique<SavedRoom>();
      ReadRoom(in, out->rooms.back().get(), &ids);
    }
    if (in.ok() && in.S32() != kSavedGameMarker) in.Fail("its virtual keys are damaged");
    const int32_t keys = in.S32();
    // Slots past the table's are read past.
    if (in.Count(keys, kVirtualKeyBytes, "virtual key")) {
      for (int32_t k = 0; k < keys && in.ok(); ++k) {
        VirtualKey key{};
        key.flags = int16_t(in.S16());
        key.index = int16_t(in.S16());
        for (int32_t* field : {&key.x1, &key.y1, &key.x2, &key.y2, &key.width, &key.height, &key.reserved[0],
                               &key.reserved[1], &key.key, &key.button}) {
          *field = in.S32();
        }
        if (k < kVirtualKeyCount) out->virtualKeys.push_back(key);
      }
    }
  }
  buffer->position = uint32_t(in.Position() < buffer->size ? in.Position() : buffer->size);
  if (!in.ok() && error != nullptr) *error = in.error();
  return in.ok();
}
