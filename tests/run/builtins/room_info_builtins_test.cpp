// room_get_info: the struct tree of a room asset (or its live copy): settings,
// views, layers with their elements, the instance-creation list, and the options
// that leave parts out.
#include <algorithm>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "run/layered_game.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"

using namespace builtin_test;

namespace {


// Each test gets a newly started LayeredGame, so room 0 exists both as an asset and as the running
// copy. The tests read the struct tree through the small readers below, which turn a missing
// member or index into a null pointer or an odd number, so that most absences show up as failed
// expectations.
class RoomInfo : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
    Start(runtest::LayeredGame());
    Take();
  }
  // room_get_info of room 0 with the options given (the room first).
  static Held Info(std::vector<RValue> options = {}) {
    // The room takes the first argument, so options[0] is argument 1. By position the options are
    // views, instances, layers, elements, tiles and live. Leaving one out keeps its default, and
    // reaching a later one means filling the places before it.
    std::vector<RValue> args{Real(0)};
    args.insert(args.end(), options.begin(), options.end());
    return Call("room_get_info", std::move(args));
  }
};

// Null stands for both "not a struct" and "no such member", which lets tests check that a part was
// left out. The result points into the tree rather than at a copy, so callers keep the Held in a
// local while they read from it.
const RValue* Member(const RValue* s, const char* name) {
  if (RValue_Kind(s) != VALUE_OBJECT || s->obj == nullptr) return nullptr;
  return s->obj->FindMember(name);
}
const RValue* Member(const Held& s, const char* name) { return Member(&s.v, name); }

// -12345 is a number no test here expects, so a missing member fails its comparison with a
// recognisable value.
double Num(const RValue* v) { return v != nullptr ? RValue_ToReal(v) : -12345; }
// 0xDEAD plays the same part for kinds: it matches none of the kinds the tests compare with.
uint32_t KindOf(const RValue* v) { return v != nullptr ? RValue_Kind(v) : 0xDEAD; }
// A reference packs its type tag in the upper 32 bits of i64 and its index in the lower 32. Tag
// 0x04000001 with index 100002 (0x186A2) is 0x04000001000186A2. Neither reader checks for null or
// for the kind, so v must be a reference that is present.
int32_t RefTag(const RValue* v) { return int32_t(uint64_t(v->i64) >> 32); }
// Narrowing to 32 bits drops the tag and brings back the sign: a lower half of 0xFFFFFFFF reads as
// -1, the index of a view that follows nobody.
int32_t RefIndex(const RValue* v) { return int32_t(uint32_t(v->i64)); }

// Null past the end lets loops run until At gives null. An empty list arrives as the number 0, not
// an array, so such loops stop at once there too. Only the upper bound is checked: i must not be
// negative.
const RValue* At(const RValue* list, int32_t i) {
  if (list == nullptr || RValue_Kind(list) != VALUE_ARRAY || i >= list->arr->length) return nullptr;
  return &list->arr->items[i];
}

// The names of a struct's members, in the order they were added.
std::vector<std::string> Keys(const RValue* s) {
  std::vector<std::string> out;
  // s is borrowed from the caller's tree, so the call is handed its own copy of the value.
  Held names = Call("variable_struct_get_names", {[&] {
                      RValue c;
                      RValue_CopyNew(&c, s);
                      return c;
                    }()});
  for (int32_t i = 0; i < names.v.arr->length; ++i) out.push_back(Text(&names.v.arr->items[i]));
  return out;
}

// The layer struct of a name.
const RValue* Layer(const Held& info, const char* name) {
  const RValue* layers = Member(info, "layers");
  // The first layer with the name wins. With the layers left out, the loop never starts and the
  // result is null.
  for (int32_t i = 0; layers != nullptr && At(layers, i) != nullptr; ++i) {
    if (Text(Member(At(layers, i), "name")) == name) return At(layers, i);
  }
  return nullptr;
}

}  // namespace

TEST_F(RoomInfo, SettingsAndViews) {
  // This writes to the room asset, which is what Info() reads when the live option is not given,
  // so it has to come before the call.
  Room_Data(0)->views[2]->object = 100002;  // as a script makes a view follow an instance
  Held info = Info();
  ASSERT_EQ(RValue_Kind(&info.v), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(Num(Member(info, "width")), 320);
  EXPECT_EQ(Num(Member(info, "height")), 240);
  EXPECT_EQ(KindOf(Member(info, "persistent")), uint32_t(VALUE_BOOL));
  // Code is reported as its index plus 100000, while -1 means there is none, as the empty room
  // further down shows.
  EXPECT_EQ(Num(Member(info, "creationCode")), 100000 + runtest::R_ROOM0_CODE);
  EXPECT_EQ(KindOf(Member(info, "enableViews")), uint32_t(VALUE_BOOL));
  EXPECT_EQ(Num(Member(info, "enableViews")), 1);
  std::vector<std::string> settings = {"width", "height", "persistent", "creationCode", "physicsWorld",
                                       "physicsGravityX", "physicsGravityY", "physicsPixToMeters", "enableViews",
                                       "clearViewportBackground", "views", "layers", "instances"};
  std::vector<std::string> keys = Keys(&info.v);
  // Sorting both lists makes the comparison ignore order but still exact: a missing, extra or
  // renamed member fails.
  std::sort(settings.begin(), settings.end());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, settings);

  const RValue* views = Member(info, "views");
  ASSERT_EQ(KindOf(views), uint32_t(VALUE_ARRAY));
  // All eight views are listed whether visible or not; view 7 is hidden and still has its struct.
  EXPECT_EQ(views->arr->length, 8);
  const RValue* v0 = At(views, 0);
  const struct {
    const char* key;
    double value;
  } fields[] = {{"visible", 1}, {"xview", 10}, {"yview", 20}, {"wview", 160}, {"hview", 120}, {"xport", 1},
                {"yport", 2},   {"wport", 320}, {"hport", 240}, {"hborder", 5}, {"vborder", 6}, {"hspeed", 7},
                {"vspeed", 8}};
  for (const auto& f : fields) EXPECT_EQ(Num(Member(v0, f.key)), f.value) << f.key;
  // The follow target: nobody and an object index give object refs, an id an instance ref.
  const struct {
    int view;
    int32_t tag, index;
  } targets[] = {{0, 0x01000000, -1}, {1, 0x01000000, runtest::OBJ_A}, {2, 0x04000001, 100002}, {7, 0x01000000, -1}};
  for (const auto& t : targets) {
    const RValue* object = Member(At(views, t.view), "object");
    ASSERT_EQ(KindOf(object), uint32_t(VALUE_REF)) << t.view;
    EXPECT_EQ(RefTag(object), t.tag) << t.view;
    EXPECT_EQ(RefIndex(object), t.index) << t.view;
  }
  EXPECT_EQ(Num(Member(At(views, 7), "visible")), 0);
}

TEST_F(RoomInfo, LayersAndTheirElements) {
  Held info = Info();
  const RValue* layers = Member(info, "layers");
  ASSERT_EQ(KindOf(layers), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(layers->arr->length, 4);

  const RValue* backdrop = Layer(info, "Backdrop");
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(Num(Member(backdrop, "id")), runtest::LAYER_BACKDROP_ID);
  EXPECT_EQ(Num(Member(backdrop, "depth")), 100);
  EXPECT_EQ(Num(Member(backdrop, "beginScript")), -1);
  EXPECT_EQ(Num(Member(backdrop, "effect")), -1);
  EXPECT_EQ(RefTag(Member(backdrop, "shaderID")), 0x01000008);
  // Unset things are shown in different ways: beginScript and effect hold -1, shaderID is still a
  // reference, and effectInfo is not a member at all.
  EXPECT_EQ(Member(backdrop, "effectInfo"), nullptr);
  const RValue* bg = At(Member(backdrop, "elements"), 0);
  // At gives null for a missing list as well as an empty one, so this one check guards all the
  // reads of bg below.
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(Num(Member(bg, "type")), 1);
  EXPECT_EQ(RefTag(Member(bg, "sprite_index")), 0x01000001);
  EXPECT_EQ(RefIndex(Member(bg, "sprite_index")), runtest::SPR_DECO);
  EXPECT_EQ(Num(Member(bg, "htiled")), 1);
  EXPECT_EQ(Num(Member(bg, "vtiled")), 0);
  EXPECT_EQ(Num(Member(bg, "blendColour")), 0xFF8040);
  // The alpha comes back as a fraction, 128 / 255 or about 0.502, apart from the colour; the
  // tolerance absorbs rounding.
  EXPECT_NEAR(Num(Member(bg, "blendAlpha")), 128.0 / 255, 1e-6);
  EXPECT_EQ(Num(Member(bg, "image_speed")), 0.5);

  const RValue* props = Layer(info, "Props");
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(Num(Member(props, "xoffset")), 3);
  const RValue* elements = Member(props, "elements");
  ASSERT_EQ(KindOf(elements), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(elements->arr->length, 2);
  // The order of the two elements is not part of the test, so each is recognised by its type;
  // whatever is not type 4 must be type 7.
  for (int32_t i = 0; i < 2; ++i) {
    const RValue* e = At(elements, i);
    if (Num(Member(e, "type")) == 4) {
      EXPECT_EQ(Text(Member(e, "name")), "deco");
      EXPECT_EQ(Num(Member(e, "x")), 12);
      EXPECT_EQ(Num(Member(e, "image_xscale")), 2);
      EXPECT_EQ(Num(Member(e, "image_angle")), 45);
      EXPECT_EQ(Num(Member(e, "image_blend")), 0x0000FF);
    } else {
      EXPECT_EQ(Num(Member(e, "type")), 7);
      EXPECT_EQ(Member(e, "name"), nullptr) << "a tile has no name";
      EXPECT_EQ(Num(Member(e, "xo")), 1);
      EXPECT_EQ(Num(Member(e, "yo")), 2);
      EXPECT_EQ(Num(Member(e, "image_alpha")), 1) << "an alpha of 1 truncated";
    }
  }

  const RValue* ground = At(Member(Layer(info, "Ground"), "elements"), 0);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(Num(Member(ground, "type")), 5);
  EXPECT_EQ(Num(Member(ground, "width")), 3);
  EXPECT_EQ(Num(Member(ground, "height")), 2);
  EXPECT_EQ(RefTag(Member(ground, "tileset_index")), 0x0100000D);
  const RValue* tiles = Member(ground, "tiles");
  ASSERT_EQ(KindOf(tiles), uint32_t(VALUE_ARRAY));
  // The cells form one flat list of width times height entries, here 3 * 2 = 6, with empty cells
  // kept as 0.
  ASSERT_EQ(tiles->arr->length, 6);
  const int64_t cells[] = {1, 2, 3, 0, 1, 2};
  for (int32_t i = 0; i < 6; ++i) {
    // The kind is checked because the next line reads i64 directly, which only means something for
    // a 64-bit integer value.
    EXPECT_EQ(RValue_Kind(At(tiles, i)), uint32_t(VALUE_INT64));
    EXPECT_EQ(At(tiles, i)->i64, cells[i]) << i;
  }

  const RValue* instances = Member(Layer(info, "Instances"), "elements");
  ASSERT_EQ(KindOf(instances), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(instances->arr->length, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(RefTag(Member(At(instances, i), "inst_id")), 0x04000001);
}

TEST_F(RoomInfo, InstanceCreationList) {
  Held info = Info();
  const RValue* instances = Member(info, "instances");
  ASSERT_EQ(KindOf(instances), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(instances->arr->length, 3);
  const RValue* first = At(instances, 0);
  EXPECT_EQ(Num(Member(first, "x")), 10);
  // Here the object is given by its name as text, unlike the views, whose target is a reference.
  EXPECT_EQ(Text(Member(first, "object_index")), "obj_a");
  EXPECT_EQ(Num(Member(first, "creation_code")), 100000 + runtest::R_INST_CODE);
  EXPECT_EQ(Num(Member(first, "pre_creation_code")), -1);
  EXPECT_EQ(RefIndex(Member(first, "id")), 100001);
  EXPECT_EQ(Text(Member(At(instances, 2), "object_index")), "obj_p");
  EXPECT_EQ(Num(Member(At(instances, 1), "creation_code")), -1);
}

TEST_F(RoomInfo, OptionsLeavePartsOut) {
  // Each row lists the options and the parts that must remain. Parts nest: without layers there is
  // no place for elements, and without elements none for tiles. With {true, true, true, false} the
  // Ground struct is found but has no elements member, so the last two columns are both false.
  // Undefined counts as not given, and the numbers 1 and 0 work as true and false.
  const struct {
    std::vector<RValue> options;
    bool views, instances, layers, elements, tiles;
  } cases[] = {
      {{}, true, true, true, true, true},
      {{Undef(), Undef(), Undef(), Undef(), Undef(), Undef()}, true, true, true, true, true},
      {{Bool(false)}, false, true, true, true, true},
      {{Bool(true), Bool(false)}, true, false, true, true, true},
      {{Bool(true), Bool(true), Bool(false)}, true, true, false, false, false},
      {{Bool(true), Bool(true), Bool(true), Bool(false)}, true, true, true, false, false},
      {{Real(1), Real(1), Real(1), Real(1), Real(0)}, true, true, true, true, false},
  };
  int row = 0;
  for (const auto& c : cases) {
    Held info = Info(c.options);
    EXPECT_EQ(Member(info, "views") != nullptr, c.views) << row;
    EXPECT_EQ(Member(info, "instances") != nullptr, c.instances) << row;
    EXPECT_EQ(Member(info, "layers") != nullptr, c.layers) << row;
    const RValue* ground = c.layers ? Layer(info, "Ground") : nullptr;
    EXPECT_EQ(ground != nullptr && Member(ground, "elements") != nullptr, c.elements) << row;
    const RValue* map = c.elements ? At(Member(ground, "elements"), 0) : nullptr;
    EXPECT_EQ(map != nullptr && Member(map, "tiles") != nullptr, c.tiles) << row;
    ++row;
  }
}

TEST_F(RoomInfo, LiveOptionReadsTheRunningRoom) {
  // This moves the layer in the running room only. The asset keeps its offset of 3, so the xoffset
  // reported, 3 or 77, tells which of the two was read.
  Call("layer_x", {Str("Props"), Real(77)});
  const struct {
    std::vector<RValue> options;
    double x;
  } cases[] = {
      {{}, 3},
      {{Undef(), Undef(), Undef(), Undef(), Undef(), Undef()}, 3},  // undefined live: the asset
      {{Bool(true), Bool(true), Bool(true), Bool(true), Bool(true), Bool(false)}, 3},
      {{Bool(true), Bool(true), Bool(true), Bool(true), Bool(true), Bool(true)}, 77},
  };
  for (const auto& c : cases) {
    Held info = Info(c.options);
    EXPECT_EQ(Num(Member(Layer(info, "Props"), "xoffset")), c.x);
  }
}

TEST_F(RoomInfo, EmptyListsAreTheNumberZero) {
  Held added = Call("room_add");
  // Info() always asks for room 0, so the added room is passed to the builtin directly.
  Held info = Call("room_get_info", {added.Copy()});
  ASSERT_EQ(RValue_Kind(&info.v), uint32_t(VALUE_OBJECT));
  for (const char* list : {"layers", "instances"}) {
    // The member must be present: an empty list is the number 0, whereas a list switched off by an
    // option is missing altogether. Code that walks these lists has to check the kind before
    // indexing.
    ASSERT_NE(Member(info, list), nullptr) << list;
    EXPECT_EQ(KindOf(Member(info, list)), uint32_t(VALUE_REAL)) << list;
    EXPECT_EQ(Num(Member(info, list)), 0) << list;
  }
  EXPECT_EQ(Num(Member(info, "creationCode")), -1);
}

TEST_F(RoomInfo, ARoomThatDoesNotExistIsAnError) {
  EXPECT_NE(ErrorOf("room_get_info", {Real(99)}), "");
  // A room's name is not accepted in place of its index, even when it is text.
  EXPECT_NE(ErrorOf("room_get_info", {Str("room0")}), "");
  // With this flag set the failing call returns, and its result can be looked at: undefined. The
  // flag is global, so it is put back right after the call to keep later errors from being
  // swallowed.
  g_CodeErrorSwallow = true;
  Held none = Call("room_get_info", {Real(99)});
  g_CodeErrorSwallow = false;
  EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_UNDEFINED));
}

namespace {

// Element fields a script may set to anything come back as whole numbers that
// saturate, not as undefined conversions.
TEST_F(RoomInfo, FarElementFieldsSaturate) {
  // The element is added to the running room, not the asset, so only a call with the live option
  // can report it.
  CLayer* props = g_RunRoom->GetLayerFromName("Props");
  ASSERT_NE(props, nullptr);
  CLayerSequenceElement* far = Layer_NewSequenceElement();
  // 1e30 lies far outside the 64-bit integer range of about 9.22e18 either way, so both
  // coordinates must end at a limit.
  far->x = 1e30f;
  far->y = -1e30f;
  far->id = Layer_NextElementId();
  g_RunRoom->LinkElementToLayer(props, far, true);
  const std::vector<RValue> live{Bool(true), Bool(true), Bool(true), Bool(true), Bool(true), Bool(true)};
  Held info = Info(live);
  const RValue* elements = Member(Layer(info, "Props"), "elements");
  ASSERT_NE(elements, nullptr);
  bool seen = false;
  for (int32_t i = 0; At(elements, i) != nullptr; ++i) {
    const RValue* e = At(elements, i);
    // Props already holds other elements; seq_id picks out the sequence element.
    if (Member(e, "seq_id") == nullptr) continue;
    seen = true;
    // The comparison is made in doubles, where INT64_MAX rounds up to 2^63, so the expected value
    // goes through the same rounding.
    EXPECT_EQ(Num(Member(e, "x")), double(INT64_MAX));
    EXPECT_EQ(Num(Member(e, "y")), double(INT64_MIN));
  }
  // Without this the test would pass even if the new element were never reported, since the loop
  // would check nothing.
  EXPECT_TRUE(seen);
}

}  // namespace
