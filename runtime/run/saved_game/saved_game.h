// The saved game: the whole running game (run-state values, global variables,
// cameras, every live room with its views, layers and instances, the virtual-key
// block) as one snapshot in a buffer. Writing walks the game; loading first reads
// and checks the whole snapshot into the records below, and only a snapshot that
// is complete and belongs to this game replaces the running one, so a damaged or
// foreign save changes nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/camera.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"

class IBuffer;
class SaveReader;
class SaveWriter;

constexpr int32_t kSavedGameMarker = 854;

// ---- values ----

// A value as the snapshot holds it: its kind and the payload of that kind.
struct SavedValue {
  int32_t kind = 5;  // undefined
  double real = 0;   // real, bool
  int64_t bits = 0;  // ptr, int32, int64, ref
  std::string text;  // string
  std::vector<SavedValue> items;  // array
};
struct SavedVariable {
  int32_t id = -1;
  SavedValue value;
};

// Arrays nested deeper than this are written as undefined (and refused when read).
constexpr int32_t kSavedValueDepthLimit = 256;

// The value encoding: u32 kind, then by kind: real and bool f64; string text;
// array s32 count and the elements; ptr, int64 and ref u64; int32 s32; other
// kinds nothing.
void RValue_WriteToBuffer(const RValue* value, SaveWriter& out);
bool SavedValue_Read(SaveReader& in, SavedValue* out, int32_t depth = 0);
// The script value of a read value: kinds the snapshot cannot carry (structs,
// methods, vectors, accessors, iterators) and pointers, which mean nothing in
// another run, come back as undefined.
void SavedValue_ToRValue(const SavedValue& value, RValue* out);
// Whether a variable read with this value replaces what the target holds:
// values that were objects carry nothing to restore.
bool SavedValue_Restores(const SavedValue& value);

// A variable map's used slots, set or not: the count, then id and value of each.
// Read back with every id a map can hold (a negative id or 0x7FFFFFFF is a
// damaged record).
void SavedVariables_Write(const QkObjectBase* object, SaveWriter& out);
bool SavedVariables_Read(SaveReader& in, std::vector<SavedVariable>* out, int32_t* count);

// ---- global variables ----

// Why a snapshot of another build of the game is refused.
constexpr const char* kSaveFormatChanged = "Save game format has changed";

struct SavedGlobals {
  int32_t nameCount = 0;
  std::vector<uint8_t> flags;
  int32_t variableCount = 0;
  std::vector<SavedVariable> variables;
};
// The global object's section: the count of its map's used entries, then each
// entry in map order, a global unset since it was first named included.
void Variable_SaveGlobals(SaveWriter& out);
// The number of used entries of the global object's map, as the section counts them.
int32_t SavedGlobals_CurrentCount();
bool SavedGlobals_Read(SaveReader& in, SavedGlobals* out);
// Assigns the read globals (the name count was checked when read).
void Variable_LoadGlobals(const SavedGlobals& globals);

// ---- instances ----

struct SavedInstance {
  int32_t id = 0;
  uint32_t flags = 0;
  int32_t object = 0;
  int32_t sprite = -1;
  float imageIndex = 0, imageSpeed = 1, xscale = 1, yscale = 1, angle = 0, alpha = 1;
  uint32_t blend = 0xFFFFFF;
  int32_t mask = -1;
  float depth = 0;
  // x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction,
  // gravity direction, gravity, hspeed, vspeed.
  float motion[13] = {};
  float bbox[4] = {};  // left, right, top, bottom (the record's order)
  bool persistent = false;
  bool visible = true;
  int32_t alarms[12] = {};
  bool hasPath = false;
  CPathAndTimeline path;
  int32_t layerId = -1;
  std::vector<SavedVariable> variables;
};
bool SavedInstance_Read(SaveReader& in, SavedInstance* out);
int64_t SavedInstance_MinBytes();
// A new instance from its record (flags, object, fields, variables), in no room
// yet; joins its object's lists when asked and it is not deactivated.
CInstance* SavedInstance_Make(const SavedInstance& saved, bool addToObjectLists);

// ---- rooms, views, layers ----

struct SavedTilemap {
  int32_t tileset = -1;
  std::string name;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  float animFrame = 0;
  std::vector<uint32_t> cells;
  uint32_t tileMask = 0x7FFFFFFF;
};
struct SavedSprite {
  int32_t sprite = -1;
  float imageSpeed = 1;
  int32_t speedType = 0;
  float xscale = 1, yscale = 1, angle = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1, x = 0, y = 0;
};
struct SavedTile {
  bool visible = true;
  int32_t background = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  float xscale = 1, yscale = 1, spare = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  int32_t left = 0, top = 0;
};
struct SavedLayer {
  int32_t id = -1;
  std::string name;
  int32_t depth = 0;
  float x = 0, y = 0, hspeed = 0, vspeed = 0;
  bool visible = true;
  bool dynamic = false;
  int32_t scriptBegin = -1, scriptEnd = -1, effect = -1, shader = -1;
  std::vector<LayerBackground> backgrounds;
  std::vector<SavedTilemap> tilemaps;
  std::vector<SavedSprite> sprites;
  std::vector<SavedTile> tiles;
};
bool SavedLayer_Read(SaveReader& in, SavedLayer* out);
// The smallest layer record, for layer counts the rest of a snapshot can hold.
int64_t SavedLayer_MinBytes();

struct SavedRoom {
  std::string caption;
  int32_t width = 0, height = 0, speed = 0;
  bool persistent = false;
  bool viewsEnabled = false;
  CView views[8];
  std::vector<SavedLayer> layers;
  std::vector<SavedInstance> active;
  std::vector<SavedInstance> deactivated;
};

// ---- cameras ----

struct SavedGame;
void Cameras_Save(SaveWriter& out);
bool Cameras_Read(SaveReader& in, SavedGame* out);
// Every camera gives way to the saved ones, at their ids.
void Cameras_Load(const SavedGame& game);

// ---- the snapshot ----

struct SavedHeader {
  int32_t gameId = 0;
  int32_t room = -1;
  int32_t pendingRoom = -1;
  int32_t transitionKind = 0;
  int32_t score = 0;
  bool showScore = true;
  bool showScoreSet = true;
  std::string captionScore;
  int32_t lives = -1;
  bool showLives = false;
  std::string captionLives;
  double health = 100;
  bool showHealth = false;
  std::string captionHealth;
  int32_t cursorSprite = -1;
  int32_t framesDrawn = 0;
  bool drawEvents = true;
};

struct SavedGame {
  SavedHeader header;
  SavedGlobals globals;
  int32_t cameraSlots = 0;
  std::vector<CameraRecord> cameras;
  int32_t idCounter = 0;
  int32_t secondIdCounter = 0;
  std::vector<std::unique_ptr<SavedRoom>> rooms;  // one per live-room slot; null: none
  std::vector<VirtualKey> virtualKeys;  // the slots the snapshot holds, at most the table's
};

// Writes the snapshot at the buffer's position. False when a room uses physics
// (after the script error) or a field did not fit the buffer.
bool GameSave_Write(IBuffer* buffer);
// The same into a script's buffer by index; false when there is none.
bool GameSaveStream(int32_t bufferIndex);
// Reads and checks a whole snapshot from the buffer's start. False, with the
// reason in *error, when it is damaged or belongs to another game.
bool GameSave_Read(IBuffer* buffer, SavedGame* out, std::string* error);
// Replaces the running game by a checked snapshot.
void GameSave_Apply(const SavedGame& game);
