// Layer and tilemap builtins on the running room: layers found by name and
// reference, their properties and order, elements moved between them, and
// tilemap cells with their flag bits, ranges and masks.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "builtins/live_game_fixture.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/world/background.h"
#include "script/script_test_support.h"

using namespace builtin_test;

namespace {

constexpr int32_t kLayerTag = 0x08000006;
constexpr int32_t kTilemapTag = 0x0100000C;

class LayerBuiltins : public LiveGame {
 protected:
  void TearDown() override {
    Background_ResetTable();
    g_TilemapGlobalMask = 0x7FFFFFFF;
    LiveGame::TearDown();
  }
  static int32_t Low(const Held& h) { return int32_t(uint32_t(h.v.i64)); }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  // A new layer at a depth; its id.
  static int32_t NewLayer(int32_t depth, const char* name) {
    Held layer = Call("layer_create", {Real(depth), Str(name)});
    EXPECT_EQ(RValue_Kind(&layer.v), uint32_t(VALUE_REF));
    return Low(layer);
  }
};

TEST_F(LayerBuiltins, LayersAreFoundByNameOrReferenceAndChangedInPlace) {
  const int32_t id = NewLayer(50, "Menu");
  EXPECT_EQ(Low(Call("layer_get_id", {Str("menu")})), id);  // ignoring case
  EXPECT_EQ(Low(Call("layer_get_id", {Str("nothing")})), -1);
  EXPECT_EQ(Num(Call("layer_exists", {Ref(kLayerTag, id)})), 1);
  EXPECT_EQ(Num(Call("layer_exists", {Real(id)})), 1);  // a plain id names it too
  EXPECT_EQ(Num(Call("layer_get_depth", {Str("Menu")})), 50);
  EXPECT_EQ(Text(Call("layer_get_name", {Ref(kLayerTag, id)})), "Menu");

  Call("layer_set_visible", {Str("MENU"), Bool(false)});
  EXPECT_EQ(Num(Call("layer_get_visible", {Real(id)})), 0);
  Call("layer_x", {Real(id), Real(12.5)});
  Call("layer_vspeed", {Real(id), Real(-2)});
  EXPECT_EQ(Num(Call("layer_get_x", {Real(id)})), 12.5);
  EXPECT_EQ(Num(Call("layer_get_vspeed", {Real(id)})), -2);

  Call("layer_destroy", {Real(id)});
  EXPECT_EQ(Num(Call("layer_exists", {Real(id)})), 0);
  // Missing layers give the defaults; adding an instance to one is an error.
  EXPECT_EQ(Num(Call("layer_get_depth", {Real(id)})), -1);
  EXPECT_EQ(Num(Call("layer_get_visible", {Real(id)})), 0);
  EXPECT_EQ(ErrorOf("layer_add_instance", {Real(id), Real(100001)}),
            "layer_add_instance() - could not find specified layer in current room");
  EXPECT_EQ(ErrorOf("layer_get_x", {}), "layer_get_x() - wrong number of arguments");
}

// Before any room runs (a game's first scripts) the layer, element and tilemap
// builtins give their defaults without a word; only the element builtins say
// the room is invalid.
TEST_F(LayerBuiltins, WithoutARoomTheBuiltinsGiveTheirDefaultsQuietly) {
  const int32_t id = NewLayer(40, "quiet");
  struct Restore {
    CRoom* room = g_RunRoom;
    ~Restore() {
      g_RunRoom = room;
      g_WarningsAreErrors = false;
    }
  } restore;
  g_RunRoom = nullptr;
  g_WarningsAreErrors = true;  // a warning would raise
  struct Case {
    const char* builtin;
    std::vector<RValue> args;
    double result;
  } cases[] = {
      {"layer_get_depth", {Real(id)}, -1},
      {"layer_destroy", {Real(id)}, -1},
      {"layer_destroy_instances", {Real(id)}, -1},
      {"layer_add_instance", {Real(id), Real(100001)}, -1},
      {"layer_has_instance", {Real(id), Real(100001)}, 0},
      {"layer_set_visible", {Real(id), Bool(false)}, -1},
      {"layer_get_visible", {Real(id)}, 0},
      {"layer_get_all_elements", {Str("quiet")}, -1},
      {"layer_get_name", {Real(id)}, -1},
      {"layer_depth", {Real(id), Real(5)}, -1},
      {"layer_background_create", {Real(id), Real(0)}, -1},
      {"layer_sprite_create", {Real(id), Real(0), Real(0), Real(0)}, -1},
      {"layer_tilemap_exists", {Real(id), Real(1)}, 0},
      {"layer_tilemap_create", {Real(id), Real(0), Real(0), Real(0), Real(2), Real(2)}, -1},
      {"tilemap_set", {Real(1), Real(1), Real(0), Real(0)}, 0},
      {"tilemap_get", {Real(1), Real(0), Real(0)}, -1},
      {"tilemap_get_at_pixel", {Real(1), Real(0), Real(0)}, -1},
      {"tilemap_set_at_pixel", {Real(1), Real(1), Real(0), Real(0)}, 0},
      {"tilemap_set_mask", {Real(1), Real(1)}, -1},
      {"tilemap_get_mask", {Real(1)}, -1},
      {"tilemap_get_frame", {Real(1)}, -1},
      {"draw_tilemap", {Real(1), Real(0), Real(0)}, -1},
  };
  for (Case& c : cases) {
    double got = 12345;
    EXPECT_EQ(script_test::ErrorOf([&] { got = Num(Call(c.builtin, std::move(c.args))); }), "")
        << c.builtin;
    EXPECT_EQ(got, c.result) << c.builtin;
  }
  // layer_tilemap_get_id answers a tilemap reference of -1.
  EXPECT_EQ(script_test::ErrorOf([&] { EXPECT_EQ(Low(Call("layer_tilemap_get_id", {Real(id)})), -1); }), "");
  EXPECT_EQ(ErrorOf("layer_get_element_type", {Real(1)}), "layer_get_element_type() - room is invalid\n");
}

// A layer may be named with the empty text; every builtin finds it by that name.
TEST_F(LayerBuiltins, ALayerNamedWithTheEmptyTextIsFoundByIt) {
  const int32_t id = NewLayer(60, "");
  EXPECT_EQ(Low(Call("layer_get_id", {Str("")})), id);
  EXPECT_EQ(Num(Call("layer_exists", {Str("")})), 1);
  EXPECT_EQ(Num(Call("layer_get_depth", {Str("")})), 60);
  Call("layer_x", {Str(""), Real(7)});
  EXPECT_EQ(Num(Call("layer_get_x", {Real(id)})), 7);
  EXPECT_EQ(Text(Call("layer_get_name", {Str("")})), "");
}

TEST_F(LayerBuiltins, LayersAtADepthLeaveOutTheRoomsOwnAndNameTheUnnamed) {
  auto ids = [](const Held& h) {
    std::vector<int32_t> out;
    EXPECT_EQ(RValue_Kind(&h.v), uint32_t(VALUE_ARRAY));
    for (int32_t i = 0; h.v.arr != nullptr && i < h.v.arr->length; ++i) {
      EXPECT_EQ(RValue_Kind(&h.v.arr->items[i]), uint32_t(VALUE_REF));
      out.push_back(int32_t(uint32_t(h.v.arr->items[i].i64)));
    }
    return out;
  };
  const int32_t first = NewLayer(77, "one");
  const int32_t second = NewLayer(77, "two");
  EXPECT_EQ(ids(Call("layer_get_id_at_depth", {Real(77)})), (std::vector<int32_t>{first, second}));
  // No layer there: one layer reference of -1.
  EXPECT_EQ(ids(Call("layer_get_id_at_depth", {Real(78)})), std::vector<int32_t>{-1});
  // The layer the room makes for an instance placed by depth is not listed.
  CInstance* a = CInstance_Find(100001);
  CallWith(a, a, "instance_create_depth", {Real(0), Real(0), Real(333), Real(runtest::OBJ_B)});
  EXPECT_EQ(ids(Call("layer_get_id_at_depth", {Real(333)})), std::vector<int32_t>{-1});
  EXPECT_EQ(ErrorOf("layer_get_id_at_depth", {}), "layer_get_id_at_depth() - takes a single argument");
  // A layer made without a name is called _layer_ and its id in hexadecimal.
  Held unnamed = Call("layer_create", {Real(5)});
  char expected[32];
  std::snprintf(expected, sizeof expected, "_layer_%x", unsigned(Low(unnamed)));
  EXPECT_EQ(Text(Call("layer_get_name", {unnamed.Copy()})), expected);
}

TEST_F(LayerBuiltins, DepthKeepsTheRoomsLayerOrder) {
  const int32_t front = NewLayer(-100, "front");
  const int32_t back = NewLayer(500, "back");
  auto position = [&](int32_t id) {
    Held all = Call("layer_get_all");
    const ArrayRef* a = all.v.arr;
    for (int32_t i = 0; i < a->length; ++i) {
      if (int32_t(uint32_t(a->items[i].i64)) == id) return i;
    }
    return -1;
  };
  const bool frontFirst = position(front) < position(back);
  Call("layer_depth", {Real(front), Real(1000)});
  EXPECT_EQ(Num(Call("layer_get_depth", {Real(front)})), 1000);
  EXPECT_NE(position(front) < position(back), frontFirst);
  EXPECT_EQ(ErrorOf("layer_depth", {Real(front)}), "layer_depth() - wrong number of parameters");
}

TEST_F(LayerBuiltins, InstancesMoveBetweenLayersAndAreListed) {
  const int32_t a = NewLayer(10, "a");
  const int32_t b = NewLayer(20, "b");
  CInstance* inst = CInstance_Find(100001);
  ASSERT_NE(inst, nullptr);
  Call("layer_add_instance", {Real(a), Real(100001)});
  EXPECT_EQ(inst->i_layerid, a);
  EXPECT_EQ(Num(Call("layer_has_instance", {Real(a), Real(100001)})), 1);
  EXPECT_EQ(Num(Call("layer_has_instance", {Real(a), Real(runtest::OBJ_A)})), 1);  // by object
  EXPECT_EQ(Num(Call("layer_has_instance", {Real(b), Real(100001)})), 0);

  Held elements = Call("layer_get_all_elements", {Real(a)});
  ASSERT_EQ(elements.v.arr->length, 1);
  const int32_t element = int32_t(elements.v.arr->items[0].real);
  EXPECT_EQ(Num(Call("layer_get_element_type", {Real(element)})), LAYER_ELEMENT_INSTANCE);
  EXPECT_EQ(Num(Call("layer_get_element_layer", {Real(element)})), a);

  Call("layer_element_move", {Real(element), Str("b")});
  EXPECT_EQ(inst->i_layerid, b);
  EXPECT_EQ(Num(Call("layer_get_element_layer", {Real(element)})), b);
  EXPECT_EQ(Call("layer_get_all_elements", {Real(a)}).v.arr->length, 0);

  // Destroying the layer's instances leaves the layer.
  Take();
  Call("layer_destroy_instances", {Real(b)});
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.destroy:100001", "a.cleanup:100001"}));
  CInstance* after = CInstance_Find(100001);
  EXPECT_TRUE(after == nullptr || (after->i_flags & INSTANCE_FLAG_MARKED) != 0);
  EXPECT_EQ(Num(Call("layer_exists", {Real(b)})), 1);
}

// The walk goes on from the element before the one removed; a Destroy event
// that removes or moves that element, or destroys the layer, must neither end
// the walk early nor lead it astray, nor free an element twice.
TEST_F(LayerBuiltins, DestroyingALayersInstancesSurvivesDestroyEventsThatChangeTheLayer) {
  struct Case {
    const char* name;
    void (*change)(int32_t layer, int32_t background);
  } cases[] = {
      {"removed", [](int32_t, int32_t bg) { Call("layer_background_destroy", {Real(bg)}); }},
      {"moved", [](int32_t, int32_t bg) { Call("layer_element_move", {Real(bg), Str("elsewhere")}); }},
      {"layer gone", [](int32_t layer, int32_t) { Call("layer_destroy", {Real(layer)}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t layer = NewLayer(10, c.name);
    NewLayer(11, "elsewhere");
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < 2; ++k) {
      Held made = Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(runtest::OBJ_A)});
      ids.push_back(RValue_Kind(&made.v) == VALUE_REF ? Low(made) : int32_t(Num(made)));
      Call("layer_add_instance", {Real(layer), Real(ids.back())});
    }
    const int32_t bg = int32_t(Num(Call("layer_background_create", {Real(layer), Real(-1)})));
    // Deactivated instances sit behind the background: it comes before them in the walk.
    for (int32_t id : ids) Call("instance_deactivate_object", {Real(id)});
    Run_ProcessDeferred();
    bool changed = false;
    On("a.destroy", [&](CInstance*) {
      if (!changed) c.change(layer, bg);
      changed = true;
    });
    Call("layer_destroy_instances", {Real(layer)});
    runtest::TheTrace().actions.clear();
    for (int32_t id : ids) {
      CInstance* inst = CInstance_Find(id);
      EXPECT_TRUE(inst == nullptr || (inst->i_flags & INSTANCE_FLAG_MARKED) != 0) << id;
    }
    if (Num(Call("layer_exists", {Real(layer)})) != 0) Call("layer_destroy", {Real(layer)});
    Call("layer_destroy", {Str("elsewhere")});
    // An element freed twice would come out of its pool twice.
    CLayerInstanceElement* first = Layer_NewInstanceElement();
    CLayerInstanceElement* second = Layer_NewInstanceElement();
    EXPECT_NE(first, second);
    Layer_FreeElement(first);
    if (second != first) Layer_FreeElement(second);
  }
}

TEST_F(LayerBuiltins, TheTargetRoomDecidesWhereLayersAreMadeAndFound) {
  EXPECT_EQ(Num(Call("layer_get_target_room")), -1);
  // Room 1 is not running and not persistent: its asset record takes the layer.
  Call("layer_set_target_room", {Real(1)});
  EXPECT_EQ(Num(Call("layer_get_target_room")), 1);
  const int32_t remote = NewLayer(40, "remote");
  EXPECT_EQ(Low(Call("layer_get_id", {Str("remote")})), remote);
  // An instance id goes onto that room's layer as an element; nothing is made.
  const int32_t before = g_RunRoom->instanceCount;
  Call("layer_add_instance", {Real(remote), Real(123456)});
  EXPECT_EQ(g_RunRoom->instanceCount, before);
  EXPECT_EQ(CInstance_Find(123456), nullptr);
  EXPECT_EQ(Call("layer_get_all_elements", {Real(remote)}).v.arr->length, 1);
  Call("layer_reset_target_room");
  EXPECT_EQ(Num(Call("layer_get_target_room")), -1);
  EXPECT_EQ(Low(Call("layer_get_id", {Str("remote")})), -1);
  // An index that names no room acts on the running room, and is still reported.
  Call("layer_set_target_room", {Real(99)});
  const int32_t local = NewLayer(41, "local");
  Call("layer_reset_target_room");
  EXPECT_EQ(Low(Call("layer_get_id", {Str("local")})), local);
  Call("layer_set_target_room", {Real(1)});
  EXPECT_EQ(Low(Call("layer_get_id", {Str("local")})), -1);
  Call("layer_reset_target_room");
}

TEST_F(LayerBuiltins, ScriptsAndShadersAreStoredAndReadBack) {
  const int32_t id = NewLayer(30, "scripted");
  Call("layer_script_begin", {Real(id), Real(100000)});
  Call("layer_shader", {Real(id), Real(3)});
  EXPECT_EQ(Num(Call("layer_get_script_begin", {Real(id)})), 100000);
  Held shader = Call("layer_get_shader", {Real(id)});
  EXPECT_EQ(RValue_Kind(&shader.v), uint32_t(VALUE_REF));
  EXPECT_EQ(int32_t(uint64_t(shader.v.i64) >> 32), 0x01000008);
  EXPECT_EQ(Low(shader), 3);
  // A missing layer gives the -1 references.
  Held none = Call("layer_get_script_end", {Real(id + 1000)});
  EXPECT_EQ(int32_t(uint64_t(none.v.i64) >> 32), 0x01000005);
  EXPECT_EQ(Low(none), -1);
  // Only what can name a script is kept: a sprite reference or a plain struct
  // would later run as the script of its index.
  for (RValue notScript : {Str("not a script"), Ref(0x01000001, 0), script_test::Obj(Struct_New())}) {
    EXPECT_EQ(ErrorOf("layer_script_end", {Real(id), notScript}), "layer_script_end :: invalid script reference");
  }
  EXPECT_EQ(ErrorOf("layer_script_begin", {Real(id), Ref(0x01000001, 2)}),
            "layer_script_begin :: invalid script reference");
  EXPECT_EQ(Num(Call("layer_get_script_begin", {Real(id)})), 100000);  // unchanged
  EXPECT_EQ(ErrorOf("layer_script_begin", {Real(id), Ref(0x01000005, 3)}), "");  // a script reference
  EXPECT_EQ(ErrorOf("layer_script_begin", {Real(id)}), "layer_script_begin() - wrong number of arguments");
}

void NoScript(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Storing a script that names one (a method included) makes the instance layer
// scripts run with, so that every event pass runs the layer's scripts from then on.
TEST_F(LayerBuiltins, StoringAScriptMakesTheLayerScriptHost) {
  const int32_t id = NewLayer(31, "hosted");
  struct Forget {
    ~Forget() { Layer_ResetScriptHost(); }
  } forget;
  const struct {
    const char* what;
    RValue script;
    bool host;
  } rows[] = {
      {"a script index", Real(100000), true},
      {"a script reference", Ref(0x01000005, 0), true},
      {"a method", script_test::Obj(Function_CreateNative(NoScript, 0, false)), true},
      {"no script", Real(-1), false},
  };
  for (const char* builtin : {"layer_script_begin", "layer_script_end"}) {
    for (const auto& row : rows) {
      Layer_ResetScriptHost();
      EXPECT_EQ(ErrorOf(builtin, {Real(id), row.script}), "") << builtin << ", " << row.what;
      EXPECT_EQ(Layer_GetScriptHost() != nullptr, row.host) << builtin << ", " << row.what;
    }
  }
  // A layer that is not found stores nothing and makes nothing.
  Layer_ResetScriptHost();
  Call("layer_script_begin", {Real(id + 1000), Real(100000)});
  EXPECT_EQ(Layer_GetScriptHost(), nullptr);
}

TEST_F(LayerBuiltins, ActivationWalksStopAtAnInstanceAlreadyInTheWantedState) {
  const int32_t id = NewLayer(15, "crowd");
  Call("layer_add_instance", {Real(id), Real(100001)});
  Call("layer_add_instance", {Real(id), Real(100002)});
  // The element list's order decides which instance the walks meet first.
  Held elements = Call("layer_get_all_elements", {Real(id)});
  ASSERT_EQ(elements.v.arr->length, 2);
  std::vector<CInstance*> order;
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t elementId = int32_t(elements.v.arr->items[i].real);
    auto* e = static_cast<CLayerInstanceElement*>(g_RunRoom->GetElementFromID(elementId));
    ASSERT_NE(e, nullptr);
    order.push_back(e->instance);
  }
  auto deactivated = [](const CInstance* i) { return (i->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0; };
  EXPECT_EQ(Num(Call("instance_deactivate_layer", {Real(id)})), 0);
  EXPECT_TRUE(deactivated(order[0]) && deactivated(order[1]));
  Call("instance_activate_layer", {Real(id)});
  EXPECT_FALSE(deactivated(order[0]) || deactivated(order[1]));
  // Deactivated by other means, the first stops the deactivating walk at once.
  order[0]->Deactivate();
  Call("instance_deactivate_layer", {Real(id)});
  EXPECT_FALSE(deactivated(order[1]));
  // The activating walk goes from the last element: the active last one stops it.
  Call("instance_activate_layer", {Real(id)});
  EXPECT_TRUE(deactivated(order[0]));
  EXPECT_EQ(ErrorOf("instance_activate_layer", {}), "instance_activate_layer() - wrong number of arguments");
}

TEST_F(LayerBuiltins, ForcedDrawDepthIsClampedAndKept) {
  Call("layer_force_draw_depth", {Bool(true), Real(20000)});
  EXPECT_EQ(Num(Call("layer_is_draw_depth_forced")), 1);
  EXPECT_EQ(Num(Call("layer_get_forced_depth")), 16000);
  Call("layer_force_draw_depth", {Bool(false), Real(0)});
  EXPECT_EQ(Num(Call("layer_is_draw_depth_forced")), 0);
}

class TilemapBuiltins : public LayerBuiltins {
 protected:
  void SetUp() override {
    LayerBuiltins::SetUp();
    CBackground* tileset = Background_Put(0, "ts_tiles");
    tileset->tileWidth = 16;
    tileset->tileHeight = 8;
    tileset->tileCount = 10;
    layer = NewLayer(0, "tiles");
    Held created = Call("layer_tilemap_create", {Real(layer), Real(100), Real(50), Real(0), Real(4), Real(3)});
    EXPECT_EQ(int32_t(uint64_t(created.v.i64) >> 32), kTilemapTag);
    map = Low(created);
  }
  RValue Map() const { return Ref(kTilemapTag, map); }
  int32_t layer = -1, map = -1;
};

TEST_F(TilemapBuiltins, CellsKeepTheirFlagBitsAndRefuseWhatIsOutside) {
  const uint32_t kMirror = 0x10000000u, kFlip = 0x20000000u, kRotate = 0x40000000u;
  const struct {
    const char* what;
    uint32_t datum;
    int32_t x, y;
    bool written;
  } cases[] = {
      {"plain tile", 5, 1, 1, true},
      {"mirrored", kMirror | 7, 0, 0, true},
      {"flipped and rotated", kFlip | kRotate | 3, 3, 2, true},
      {"all three bits", kMirror | kFlip | kRotate | 9, 2, 0, true},
      {"empty cell with flags", kFlip, 1, 2, true},
      {"column past the width", 1, 4, 0, false},
      {"row past the height", 1, 0, 3, false},
      {"negative column", 1, -1, 0, false},
      {"index at the tile count", 10, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t before =
        c.x >= 0 && c.x < 4 && c.y >= 0 && c.y < 3 ? uint32_t(Num(Call("tilemap_get", {Map(), Real(c.x), Real(c.y)}))) : 0;
    Held written = Call("tilemap_set", {Map(), Real(double(int32_t(c.datum))), Real(c.x), Real(c.y)});
    EXPECT_EQ(RValue_Kind(&written.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(written.v.real != 0, c.written);
    const double read = Num(Call("tilemap_get", {Map(), Real(c.x), Real(c.y)}));
    if (c.x < 0 || c.x >= 4 || c.y < 0 || c.y >= 3) {
      EXPECT_EQ(read, -1);
      continue;
    }
    // Read back as an unsigned number, the flag bits as they were written.
    EXPECT_EQ(read, double(c.written ? c.datum : before));
    if (!c.written) continue;
    EXPECT_EQ(Num(Call("tile_get_index", {Real(read)})), c.datum & 0x7FFFF);
    EXPECT_EQ(Num(Call("tile_get_mirror", {Real(read)})), (c.datum & kMirror) != 0 ? 1 : 0);
    EXPECT_EQ(Num(Call("tile_get_flip", {Real(read)})), (c.datum & kFlip) != 0 ? 1 : 0);
    EXPECT_EQ(Num(Call("tile_get_rotate", {Real(read)})), (c.datum & kRotate) != 0 ? 1 : 0);
    EXPECT_EQ(Num(Call("tile_get_empty", {Real(read)})), (c.datum & 0x7FFFF) == 0 ? 1 : 0);
  }
  // The index test applies both masks: with bit 3 masked off, index 10 reads as 2.
  Call("tilemap_set_mask", {Map(), Real(double(0x7FFFFFF7))});
  EXPECT_TRUE(Call("tilemap_set", {Map(), Real(10), Real(0), Real(1)}).v.real != 0);
  EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(0), Real(1)})), 10);  // stored unmasked
}

TEST_F(TilemapBuiltins, TileDataIsBuiltBitByBit) {
  const struct {
    const char* builtin;
    std::vector<double> args;
    double expected;
  } cases[] = {
      {"tile_set_index", {0, 5}, 5},
      {"tile_set_index", {double(0x20000003), 5}, double(0x20000005)},
      {"tile_set_empty", {double(0x30000005)}, double(0x30000000)},
      {"tile_set_mirror", {0, 0.5}, 0},
      {"tile_set_mirror", {0, 0.51}, double(0x10000000)},
      {"tile_set_flip", {double(0x20000001), 0}, 1},
      {"tile_set_rotate", {7, 1}, double(0x40000007)},
      // A made datum is signed: bit 31 reads as a negative number.
      {"tile_set_index", {double(int32_t(0x80000000)), 5}, double(int32_t(0x80000005))},
      {"tile_set_flip", {double(int32_t(0x80000000)), 1}, double(int32_t(0xA0000000))},
      {"tile_set_empty", {-1}, double(int32_t(0xFFF80000))},
      {"tile_get_index", {double(0x20000005)}, 5},
      {"tile_get_flip", {double(0x20000005)}, 1},
      {"tile_get_empty", {double(0x70000000)}, 1},
      {"tile_get_empty", {1}, 0},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(Num(Call(c.builtin, std::move(args))), c.expected) << c.builtin << " " << c.args[0];
  }
}

TEST_F(TilemapBuiltins, PixelsMapToCellsThroughTheLayerOffset) {
  Call("layer_x", {Real(layer), Real(10)});
  // The map's corner is at (110, 50); cells are 16 by 8.
  const struct {
    double x, y, column, row;
  } cases[] = {
      {110, 50, 0, 0}, {127, 57, 1, 0}, {126, 58, 1, 1}, {173, 73, 3, 2}, {109, 50, -1, -1}, {174, 50, -1, -1},
      {110, 74, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Num(Call("tilemap_get_cell_x_at_pixel", {Map(), Real(c.x), Real(c.y)})), c.column);
    EXPECT_EQ(Num(Call("tilemap_get_cell_y_at_pixel", {Map(), Real(c.x), Real(c.y)})), c.row);
  }
  EXPECT_TRUE(Call("tilemap_set_at_pixel", {Map(), Real(4), Real(126), Real(58)}).v.real != 0);
  EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(1), Real(1)})), 4);
  EXPECT_EQ(Num(Call("tilemap_get_at_pixel", {Map(), Real(127), Real(65)})), 4);
  EXPECT_EQ(Num(Call("tilemap_get_at_pixel", {Map(), Real(0), Real(0)})), -1);
}

// A position of the wrong kind is reported as the argument the script gave it
// in: the datum of tilemap_set_at_pixel comes before its position.
TEST_F(TilemapBuiltins, APositionOfTheWrongKindNamesItsOwnArgument) {
  const struct {
    const char* builtin;
    bool datum;
  } builtins[] = {
      {"tilemap_set_at_pixel", true},
      {"tilemap_get_at_pixel", false},
      {"tilemap_get_cell_x_at_pixel", false},
      {"tilemap_get_cell_y_at_pixel", false},
  };
  for (const auto& b : builtins) {
    for (int wrong = 0; wrong < 2; ++wrong) {
      std::vector<RValue> args{Map()};
      if (b.datum) args.push_back(Real(4));
      args.push_back(wrong == 0 ? Str("left") : Real(120));
      args.push_back(wrong == 1 ? Str("top") : Real(60));
      const int argument = int(args.size()) - 1 + wrong;  // 1-based
      const std::string error = ErrorOf(b.builtin, std::move(args));
      const std::string expected = " argument " + std::to_string(argument) + " incorrect type (string)";
      EXPECT_NE(error.find(expected), std::string::npos) << b.builtin << ": " << error;
    }
  }
}

TEST_F(TilemapBuiltins, AMapWithoutItsTileSetIsReportedWithEachBuiltinsText) {
  Call("tilemap_tileset", {Map(), Real(99)});
  const struct {
    const char* builtin;
    std::vector<double> args;
    const char* message;
  } cases[] = {
      {"tilemap_get_tile_width", {}, "tilemap_get_tile_width() - could not find tileset for this map"},
      {"tilemap_get_tile_height", {}, "tilemap_get_tile_height() - could not find tileset for this map"},
      {"tilemap_get_at_pixel", {120, 60}, "tilemap_get_at_pixel() - could not find tileset for this map"},
      {"tilemap_set_at_pixel", {4, 120, 60}, "tilemap_set_at_pixel() - could not find tileset for this map\n"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args{Map()};
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(ErrorOf(c.builtin, std::move(args)), c.message) << c.builtin;
  }
}

// A tile set whose tiles have no size holds no point: the pixel builtins find
// every point outside and give their defaults without a message, and a NaN
// position never reaches a cell.
TEST_F(TilemapBuiltins, ATileSetOfSizelessTilesHoldsNoPoint) {
  const std::pair<int32_t, int32_t> sizes[] = {{0, 8}, {16, 0}, {-16, 8}, {16, -8}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
    Background_Get(0)->tileWidth = w;
    Background_Get(0)->tileHeight = h;
    for (const char* builtin : {"tilemap_get_at_pixel", "tilemap_get_cell_x_at_pixel", "tilemap_get_cell_y_at_pixel"}) {
      EXPECT_EQ(Num(Call(builtin, {Map(), Real(120), Real(60)})), -1) << builtin;
      EXPECT_EQ(Num(Call(builtin, {Map(), Real(90), Real(40)})), -1) << builtin;
    }
    EXPECT_EQ(Call("tilemap_set_at_pixel", {Map(), Real(4), Real(120), Real(60)}).v.real, 0);
  }
  Background_Get(0)->tileWidth = 16;
  Background_Get(0)->tileHeight = 8;
  const double nan = std::nan("");
  EXPECT_EQ(Num(Call("tilemap_get_cell_x_at_pixel", {Map(), Real(nan), Real(60)})), 0);
  EXPECT_EQ(Num(Call("tilemap_get_at_pixel", {Map(), Real(nan), Real(nan)})), 0);
}

TEST_F(TilemapBuiltins, CreatingOnAMissingLayerIsAnError) {
  EXPECT_EQ(ErrorOf("layer_tilemap_create", {Str("nowhere"), Real(0), Real(0), Real(0), Real(4), Real(3)}),
            "layer_tilemap_create() - could not find specified layer in current room\n");
}

// Sizes a script gives are bounded as the game data's maps are: one beyond the
// bound is refused by name and leaves nothing made and the map as it was.
TEST_F(TilemapBuiltins, SizesBeyondWhatAMapMayHoldAreRefused) {
  const CLayer* onto = Layer_GetTargetRoom()->GetLayerFromID(layer);
  ASSERT_NE(onto, nullptr);
  const int32_t elements = onto->elementCount;
  struct Case {
    double width, height;
    std::string error;
  } cases[] = {
      {65536, 4097, "layer_tilemap_create() - 65536 by 4097 cells are more than a tilemap may hold (268435456)"},
      {2147483647, 2147483647,
       "layer_tilemap_create() - 2147483647 by 2147483647 cells are more than a tilemap may hold (268435456)"},
      {2, 134217729, "layer_tilemap_create() - 2 by 134217729 cells are more than a tilemap may hold (268435456)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf("layer_tilemap_create", {Real(layer), Real(0), Real(0), Real(0), Real(c.width), Real(c.height)}),
              c.error);
  }
  EXPECT_EQ(onto->elementCount, elements);  // nothing made

  struct Resize {
    const char* builtin;
    double size;
    std::string error;
  } resizes[] = {
      {"tilemap_set_width", 2147483647,
       "tilemap_set_width() - 2147483647 by 3 cells are more than a tilemap may hold (268435456)"},
      {"tilemap_set_height", 67108865,
       "tilemap_set_height() - 4 by 67108865 cells are more than a tilemap may hold (268435456)"},
  };
  Call("tilemap_set", {Map(), Real(5), Real(3), Real(2)});
  for (const Resize& r : resizes) {
    EXPECT_EQ(ErrorOf(r.builtin, {Map(), Real(r.size)}), r.error);
    EXPECT_EQ(Num(Call("tilemap_get_width", {Map()})), 4);
    EXPECT_EQ(Num(Call("tilemap_get_height", {Map()})), 3);
    EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(3), Real(2)})), 5);
  }
}

TEST_F(TilemapBuiltins, ResizingKeepsTheOverlapAndClearFillsEveryCell) {
  Call("tilemap_set", {Map(), Real(3), Real(1), Real(2)});
  Call("tilemap_set", {Map(), Real(6), Real(3), Real(0)});
  Call("tilemap_set_width", {Map(), Real(2)});
  Call("tilemap_set_height", {Map(), Real(5)});
  EXPECT_EQ(Num(Call("tilemap_get_width", {Map()})), 2);
  EXPECT_EQ(Num(Call("tilemap_get_height", {Map()})), 5);
  EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(1), Real(2)})), 3);
  EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(3), Real(0)})), -1);
  EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(1), Real(4)})), 0);
  Call("tilemap_set_width", {Map(), Real(0)});  // at least one column stays
  EXPECT_EQ(Num(Call("tilemap_get_width", {Map()})), 1);

  Call("tilemap_clear", {Map(), Real(2)});
  for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(Num(Call("tilemap_get", {Map(), Real(0), Real(y)})), 2);
  EXPECT_EQ(Low(Call("layer_tilemap_get_id", {Str("tiles")})), map);
  EXPECT_EQ(Num(Call("layer_tilemap_exists", {Real(layer), Real(map)})), 1);

  // Destroyed in the running room: gone for the builtins at once, removed after the pass.
  Call("layer_tilemap_destroy", {Map()});
  EXPECT_EQ(Num(Call("tilemap_get_width", {Map()})), -1);
}

TEST_F(TilemapBuiltins, CollisionMaskSpriteMustMatchTheTileSetsSprite) {
  constexpr int32_t kSpriteTag = 0x01000001;
  const int32_t tiles = Sprite_Count(), same = tiles + 1, other = tiles + 2;
  for (int32_t i : {tiles, same, other}) {
    CSprite* s = Sprite_Put(i, nullptr, nullptr, true);
    s->width = i == other ? 8 : 64;
    s->height = 32;
  }
  auto maskOf = [&] {
    Held m = Call("layer_tilemap_get_colmask", {Map()});
    EXPECT_EQ(int32_t(uint64_t(m.v.i64) >> 32), kSpriteTag);
    return Low(m);
  };
  // Without a sprite on the tile set there is nothing to match: left alone.
  EXPECT_EQ(maskOf(), -1);
  EXPECT_EQ(Num(Call("layer_tilemap_set_colmask", {Map(), Real(same)})), -1);
  Background_Get(0)->spriteIndex = tiles;
  EXPECT_EQ(maskOf(), tiles);  // the tile set's sprite stands in
  EXPECT_EQ(ErrorOf("layer_tilemap_set_colmask", {Map(), Real(other)}),
            "layer_tilemap_set_colmask size mismatch, expecting 64 by 32 and received 8 by 32\n");
  EXPECT_EQ(maskOf(), tiles);
  EXPECT_EQ(Num(Call("layer_tilemap_set_colmask", {Map(), Real(same)})), 0);
  EXPECT_EQ(maskOf(), same);
  EXPECT_NE(ErrorOf("layer_tilemap_set_colmask", {Map(), Real(other + 5)}).find("invalid reference"),
            std::string::npos);
  // A deleted sprite inside the table is an invalid reference too; the mask stays.
  const int32_t gone = other + 1;
  Sprite_Put(gone, nullptr, nullptr, true);
  ASSERT_TRUE(Sprite_Delete(gone));
  EXPECT_EQ(ErrorOf("layer_tilemap_set_colmask", {Map(), Real(gone)}),
            "layer_tilemap_set_colmask argument 2 invalid reference to (sprite) - requested " + std::to_string(gone) +
                " max is " + std::to_string(Sprite_Count()));
  EXPECT_EQ(maskOf(), same);
  // Both read the tilemap as a 64-bit number: its low 32 bits name the map.
  const double high = double(uint64_t(1) << 32) + map;
  EXPECT_EQ(Num(Call("layer_tilemap_set_colmask", {Real(high), Real(same)})), 0);
  EXPECT_EQ(Low(Call("layer_tilemap_get_colmask", {Real(high)})), same);
  for (const char* builtin : {"layer_tilemap_set_colmask", "layer_tilemap_get_colmask"}) {
    EXPECT_EQ(ErrorOf(builtin, {Str("x"), Real(same)}),
              std::string(builtin) + " argument 1 incorrect type (string) expecting a Number");
  }
}

TEST_F(TilemapBuiltins, TileSetInformation) {
  // Tile 1 cycles 1, 2 and stops at the empty frame; tile 2 only shows itself.
  static const uint32_t kFrames[] = {0, 0, 0, 1, 2, 0, 2, 2, 2};
  CBackground* ts = Background_Get(0);
  ts->tileFrames = kFrames;
  ts->frameCount = 3;
  ts->tileCount = 3;
  ts->frameTimeUs = 1500;
  ts->separatorX = 2;
  Held info = Call("tileset_get_info", {Real(0)});
  ASSERT_EQ(RValue_Kind(&info.v), uint32_t(VALUE_OBJECT));
  struct Member {
    const char* key;
    double value;
  };
  const Member members[] = {{"tile_width", 16}, {"tile_height", 8}, {"tile_horizontal_separator", 2},
                            {"tile_count", 3},  {"frame_count", 3}, {"frame_length_ms", 1.5},
                            {"sprite_index", -1}, {"texture", -1}, {"width", 0}};
  for (const Member& m : members) EXPECT_EQ(RValue_ToReal(info->obj->FindMember(m.key)), m.value) << m.key;
  const RValue* frames = info->obj->FindMember("frames");
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(RValue_Kind(frames), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(Items(frames->obj->FindMember("1")), "1,2");
  EXPECT_EQ(frames->obj->FindMember("2"), nullptr);
  EXPECT_EQ(frames->obj->FindMember("0"), nullptr);

  EXPECT_EQ(Text(Call("tileset_get_name", {Real(0)})), "ts_tiles");
  EXPECT_EQ(Text(Call("tileset_get_name", {Real(5)})), "<undefined>");
  EXPECT_EQ(RValue_Kind(Call("tileset_get_info", {Real(5)}).get()), uint32_t(VALUE_UNDEFINED));
  // No image on a page: the texture id stands in and the UVs are the defaults.
  Held texture = Call("tileset_get_texture", {Real(0)});
  ASSERT_EQ(RValue_Kind(&texture.v), uint32_t(VALUE_PTR));
  EXPECT_EQ(texture.v.ptr, reinterpret_cast<void*>(intptr_t(-1)));
  EXPECT_EQ(Items(Call("tileset_get_uvs", {Real(0)})), "0,0,1,1,0,0,1,1");
  EXPECT_EQ(ErrorOf("tileset_get_uvs", {Real(5)}), "Trying to get texture from non-existing tileset.");
  EXPECT_EQ(ErrorOf("tileset_get_texture", {Real(-1)}), "Trying to get texture from non-existing tileset.");
}

}  // namespace
