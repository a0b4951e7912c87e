// Saved-game tests: the layered trace game running with every builtin
// registered and a private save area, script variables named in a fixed order
// (as compiled code names them), and a text dump of everything a snapshot
// carries, so that a game and the game loaded from its snapshot compare whole.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "run/layered_game.h"
#include "runtime/gfx/camera.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/run/saved_game/saved_game_queue.h"
#include "runtime/script/variable_access.h"

namespace savetest {

// The script variables the tests give instances and the global object.
inline const char* const kNames[] = {"hp", "tag", "items", "flag", "big", "owner", "count"};

// Only looks the name up and never registers it, so the name must already be known. Begin()
// registers the kNames entries for each run; a test that wants another name has to add it first
// with Variable_GetOrAddId.
inline int32_t VarId(const char* name) { return Variable_FindId(name); }

// Stores the value (taken over) in the object's variable of that name.
inline void SetVar(QkObjectBase* object, const char* name, RValue value) {
  RValue* slot = object->FindOrAllocSlot(VarId(name));
  RValue_Assign(slot, &value);
  RValue_Free(&value);
}

// A readable form of a value (arrays element by element).
inline std::string ValueText(const RValue* v) {
  // Large enough for both formatted cases: a real at 17 digits takes at most 24 characters (sign,
  // digits, point and an exponent such as e-308), and a reference also at most 24.
  char text[64];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      // Seventeen significant digits tell any two different finite doubles apart, so a real that
      // lost even its last bit in the save shows up. 0.1 prints as 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", v->real);
      return text;
    case VALUE_BOOL:
      // A bool keeps its value in the real field, and any nonzero number there counts as true.
      return v->real != 0 ? "true" : "false";
    case VALUE_STRING:
      return "\"" + builtin_test::Text(v) + "\"";
    case VALUE_INT32:
      return "i32:" + std::to_string(v->i32);
    case VALUE_INT64:
      return "i64:" + std::to_string(v->i64);
    case VALUE_REF:
      // The upper half of the 64 bits is printed in hex and the lower half as a signed number:
      // 0x0000000200000005 gives ref:2:5. The cast to unsigned before the shift keeps a set top
      // bit from being smeared over the upper half.
      std::snprintf(text, sizeof text, "ref:%x:%d", unsigned(uint64_t(v->i64) >> 32), int32_t(uint32_t(v->i64)));
      return text;
    case VALUE_ARRAY: {
      std::string out = "[";
      // A null array prints as [] just like an empty one. Elements go through ValueText again, so
      // nesting is kept: an array holding 1 and an array of 2 and 3 gives [1,[2,3]].
      for (int32_t i = 0; v->arr != nullptr && i < v->arr->length; ++i) {
        out += (i > 0 ? "," : "") + ValueText(&v->arr->items[i]);
      }
      return out + "]";
    }
    case VALUE_UNDEFINED:
      return "undefined";
    default:
      // Kinds without a case of their own, objects among them, show only their kind number. Two
      // different objects therefore read the same here, and a test that cares about the contents
      // must look at them itself.
      return "kind" + std::to_string(RValue_Kind(v));
  }
}

inline std::string VariablesText(const QkObjectBase* object) {
  // Sorted by name, because the order of entries in the hash table is no part of the variables'
  // values and need not match between a game and its loaded copy.
  std::map<std::string, std::string> vars;
  const VariableMap* map = object->m_variables;
  for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    // A zero hash marks an empty entry. Unset slots are left out too, so an allocated but never
    // assigned variable reads the same as a missing one; tests about such slots have to use
    // FindSlot.
    if (e.hash != 0 && !RValue_IsUnset(e.slot)) vars[Variable_GetName(e.id)] = ValueText(e.slot);
  }
  std::string out;
  for (const auto& [name, value] : vars) out += " " + name + "=" + value;
  return out;
}

// Nine significant digits are enough to tell any two floats apart (0.1f prints as 0.100000001).
// For a field held as a double, a difference beyond the ninth digit does not show.
inline std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// The flags a load rebuilds or that bookkeeping changes between passes.
constexpr uint32_t kBookkeepingFlags = INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_IN_TREE | 0x100;

// placed: whether the dump tells which layer holds the instance (a kept room
// that is not running places its instances when it runs again).
inline std::string InstanceText(const CInstance* i, bool placed = true) {
  // With placed left at its default the layer flag stays in the text, so an instance on a layer
  // never compares equal to one that is on none, even if all else agrees.
  const uint32_t hidden = kBookkeepingFlags | (placed ? 0u : uint32_t(INSTANCE_FLAG_ON_LAYER));
  std::string out = "  inst " + std::to_string(i->i_id) + " obj " + std::to_string(i->i_objindex) + " flags " +
                    std::to_string(i->i_flags & ~hidden) + " spr " + std::to_string(i->i_spriteindex);
  for (float f : {i->i_imageindex, i->i_imagespeed, i->i_imagescalex, i->i_imagescaley, i->i_imageangle, i->i_imagealpha,
                  i->i_depth, i->i_x, i->i_y, i->i_xstart, i->i_ystart, i->i_xprevious, i->i_yprevious, i->i_direction,
                  i->i_speed, i->i_friction, i->i_gravitydir, i->i_gravity, i->i_hspeed, i->i_vspeed}) {
    out += " " + Num(f);
  }
  out += " blend " + std::to_string(i->i_imageblend) + " mask " + std::to_string(i->i_maskindex) + " alarms";
  for (int32_t a : i->i_timer) out += " " + std::to_string(a);
  out += " layer " + std::to_string(i->i_layerid);
  // An instance without a path record prints nothing here, so having none and having one with
  // default values count as different.
  if (const CPathAndTimeline* p = i->i_pathtimeline) {
    out += " path " + std::to_string(p->pathIndex) + " " + Num(p->pathPosition) + " tl " +
           std::to_string(p->timelineIndex) + " " + Num(p->timelinePosition);
  }
  return out + VariablesText(i) + "\n";
}

inline std::string ElementText(const CLayerElementBase* e) {
  switch (LayerElement_Kind(e->kind)) {
    case LAYER_ELEMENT_BACKGROUND: {
      const LayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
      return "    background " + std::to_string(b->spriteIndex) + " " + std::to_string(b->htiled) + " " +
             std::to_string(b->blend) + " " + Num(b->alpha) + " " + Num(b->imageSpeed) + "\n";
    }
    case LAYER_ELEMENT_SPRITE: {
      const auto* s = static_cast<const CLayerSpriteElement*>(e);
      return "    sprite " + std::to_string(s->spriteIndex) + " " + Num(s->x) + " " + Num(s->y) + " " +
             Num(s->xscale) + " " + Num(s->angle) + " " + std::to_string(s->blend) + " " + Num(s->alpha) + "\n";
    }
    case LAYER_ELEMENT_TILE: {
      const auto* t = static_cast<const CLayerTileElement*>(e);
      return "    tile " + std::to_string(t->backgroundIndex) + " " + Num(t->x) + " " + Num(t->y) + " " +
             std::to_string(t->left) + " " + std::to_string(t->top) + " " + std::to_string(t->width) + "\n";
    }
    case LAYER_ELEMENT_TILEMAP: {
      const auto* m = static_cast<const CLayerTilemapElement*>(e);
      std::string out = "    tilemap " + std::to_string(m->tileset) + " " + std::to_string(m->width) + "x" +
                        std::to_string(m->height) + " mask " + std::to_string(m->tileMask) + " cells";
      // Cells are printed as raw numbers in storage order, width times height of them; a tilemap
      // without cells prints none.
      for (int32_t c = 0; m->cells != nullptr && c < m->width * m->height; ++c) out += " " + std::to_string(m->cells[c]);
      return out + "\n";
    }
    default:
      // An element of another kind leaves no trace in the dump. Instance elements do not get here,
      // since RoomText collects their ids itself.
      return "";
  }
}

inline std::string RoomText(int32_t index, const CRoom* room) {
  const bool placed = room == g_RunRoom;
  std::string out = "room " + std::to_string(index) + " '" + (room->caption != nullptr ? room->caption : "") + "' " +
                    std::to_string(room->width) + "x" + std::to_string(room->height) + " speed " +
                    std::to_string(room->speed) + " persistent " + std::to_string(room->persistent) + " views " +
                    std::to_string(room->viewsEnabled) + "\n";
  for (const CView* v : room->views) {
    out += "  view " + std::to_string(v->visible) + " " + Num(v->xview) + " " + Num(v->yview) + " " + Num(v->wview) +
           " " + std::to_string(v->wport) + " " + std::to_string(v->object) + " cam " + std::to_string(v->cameraId) +
           "\n";
  }
  // Layers, and the elements in them other than instances, are printed in list order, so a load
  // that restores them all but in another order fails the comparison.
  for (const CLayer* l = room->layerHead; l != nullptr; l = l->next) {
    out += "  layer " + std::to_string(l->id) + " '" + (l->name != nullptr ? l->name : "") + "' " +
           std::to_string(l->type) + " " + std::to_string(l->depth) + " " + Num(l->x) + " " + Num(l->y) + " " +
           Num(l->hspeed) + " " + std::to_string(l->visible) + " " + std::to_string(l->dynamic) + "\n";
    std::vector<int32_t> ids;
    for (const CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next) {
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE) {
        ids.push_back(static_cast<const CLayerInstanceElement*>(e)->instanceId);
      } else {
        out += ElementText(e);
      }
    }
    // Sorting makes the dump say which instances a layer holds, not in what order they were put
    // there.
    std::sort(ids.begin(), ids.end());
    if (placed) {
      out += "    instances";
      for (int32_t id : ids) out += " " + std::to_string(id);
      out += "\n";
    }
  }
  // Unlike the ids per layer, the instances themselves are not sorted: their order in the room's
  // list must survive the load.
  for (const CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) out += InstanceText(i, placed);
  out += "  deactivated\n";
  for (const CInstance* i = room->deactivated.head; i != nullptr; i = i->i_roomnext) out += InstanceText(i, placed);
  return out;
}

// Everything a snapshot carries, as text.
inline std::string GameDump() {
  // The instance id counter is part of the line, so a load that leaves the counter at another
  // value is noticed before any new instance is made.
  std::string out = "room " + std::to_string(g_CurrentRoomIndex) + " pending " + std::to_string(g_NewRoom) +
                    " score " + std::to_string(g_RunScore) + " lives " + std::to_string(g_RunLives) + " health " +
                    Num(g_RunHealth) + " caption '" +
                    (g_RunCaptionHealth != nullptr && g_RunCaptionHealth->text ? g_RunCaptionHealth->text : "") +
                    "' cursor " + std::to_string(g_RunCursorSprite) + " ids " +
                    std::to_string(Instance_GetIdCounter()) + "\n";
  out += "globals" + VariablesText(g_GlobalObject) + "\n";
  for (int32_t id = 0; id < g_CameraManager->SlotCount(); ++id) {
    // Slots without an owned camera are skipped, but the printed id is the slot number, so a
    // camera that comes back in another slot still differs.
    if (!g_CameraManager->OwnsCamera(id)) continue;
    const CCamera* c = g_CameraManager->GetCamera(id);
    out += "camera " + std::to_string(id) + " " + Num(c->GetViewX()) + " " + Num(c->GetViewY()) + " " +
           Num(c->GetViewWidth()) + " " + std::to_string(c->GetViewTarget()) + "\n";
  }
  for (int32_t r = 0; r < Room_Count(); ++r) {
    const CRoom* room = Room_GetLive(r);
    if (room != nullptr) out += RoomText(r, room);
  }
  const VirtualKey* keys = VirtualKey_Table();
  for (int32_t i = 0; keys != nullptr && i < kVirtualKeyCount; ++i) {
    const VirtualKey& k = keys[i];
    // A key with no flags is treated as unused; whatever its other fields hold is not compared.
    if (k.flags == 0) continue;
    out += "vkey " + std::to_string(i) + " flags " + std::to_string(k.flags) + " " + std::to_string(k.x1) + " " +
           std::to_string(k.y1) + " " + std::to_string(k.x2) + " " + std::to_string(k.y2) + " key " +
           std::to_string(k.key) + "\n";
  }
  return out;
}

// Gives each test its own directory for saves and a game already started. Begin() sets up one run
// and may happen several times in a test, while the directory lives from SetUp to TearDown.
class SavedGameRun : public runtest::RunTrace {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place with the name it made.
    char pattern[] = "/tmp/orv_saved_game.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    Begin();
  }
  void TearDown() override {
    // The game is ended before its save directory is removed.
    RunTrace::TearDown();
    std::filesystem::remove_all(m_dir);
  }
  // A pass of the runner with the game started in its first room.
  void Begin() {
    RunTrace::SetUp();
    builtin_test::SetUpBuiltins();
    // Each run gets the same directory, so a run started by FreshRun() finds the files the run
    // before it saved. mkdtemp's name has no slash at its end, hence the one added.
    LoadSave_SetSaveArea((m_dir + "/").c_str());
    Start(Game());
    // After the load, which starts the name table afresh: the same ids each run.
    for (const char* name : kNames) Variable_GetOrAddId(name);
    Take();
  }
  // The game ends and a new run of it starts: nothing of the old one is left.
  void FreshRun() {
    // Calls the base class's TearDown by name: this class's own would also delete the save
    // directory, and with it the saves the new run is meant to load.
    RunTrace::TearDown();
    Begin();
  }
  // Override to run the tests on another game. It is asked again at each Begin(), so it should
  // build the same game every time if a save is to be carried over a FreshRun().
  virtual orvbuild::GameFileBuilder Game() { return runtest::LayeredGame(); }
  std::string m_dir;
};

}  // namespace savetest
