// The skeleton builtins on self's pose and on sprites: defaults without a
// skeleton, the frame and position arithmetic, lists, bounds and bone maps.
#include "runtime/skeleton/builtins/skeleton_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/game_timer.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/string_helpers.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"

using script_test::ErrorOf;
using script_test::Real;
using script_test::Str;

namespace {

const char* const kAtlas = "p.png\nsize: 4, 4\nface\n  xy: 0, 0\n  size: 4, 4\n";
const char* const kJson = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 5, "length": 7}],
  "slots": [{"name": "body", "bone": "root", "attachment": "face"},
            {"name": "hit", "bone": "arm", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {"body": {"face": {"width": 4, "height": 4}},
     "hit": {"box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0,0, 4,0, 0,4]}}}}],
  "events": {"step": {}},
  "animations": {"walk": {"bones": {"arm": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}},
                          "events": [{"time": 0.25, "name": "step"}]},
                 "rest": {}}})";

struct Result {
  RValue v;
  Result() { RValue_SetUndefined(&v); }
  Result(Result&& other) noexcept : v(other.v) { RValue_SetUndefined(&other.v); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { RValue_Free(&v); }
  bool Bool() const { return RValue_ToBool(&v); }
  double Number() const { return RValue_ToReal(&v); }
  std::string Text() const { return RValue_Kind(&v) == VALUE_STRING ? QkGetString(&v, 0) : "<not a string>"; }
};

class SkeletonBuiltins : public testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    if (Function_FindBuiltin("skeleton_animation_set") < 0) {
      const BuiltinGroup groups[] = {Skeleton_DrawBuiltins(), Skeleton_SpriteBuiltins(), Skeleton_InstanceBuiltins()};
      Builtin_RegisterFamily("Skeleton", groups);
    }
    g_GameTimer.SetFPS(40);  // "walk" is 40 frames long
    Sprite_Init();
    plain.kind = SPRITE_KIND_BITMAP;
    skeletal.kind = SPRITE_KIND_SKELETON;
    skeletal.skeleton = new CSkeletonSprite();
    ASSERT_TRUE(skeletal.skeleton->LoadFromText(kAtlas, kJson, "")) << console.text;
    Sprite_Put(0, &plain, "spr_plain", false);
    Sprite_Put(1, &skeletal, "spr_skeleton", false);
    self = new CInstance(100, 50, 100001, 0, false);
    self->i_spriteindex = 1;
  }
  void TearDown() override {
    delete self;
    Sprite_Init();
    g_GameTimer.SetFPS(0);
  }
  void Call(Result* out, const char* name, std::vector<RValue> args, CInstance* on) {
    const int32_t index = Function_FindBuiltin(name);
    ASSERT_GE(index, 0) << name;
    Function_CallBuiltin(index, out->v, on, nullptr, int(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
  }
  Result Do(const char* name, std::vector<RValue> args = {}) {
    Result r;
    Call(&r, name, std::move(args), self);
    return r;
  }
  static int32_t Length(const Result& r) { return RValue_Kind(&r.v) == VALUE_ARRAY ? r.v.arr->length : -1; }
  static std::vector<double> Numbers(const Result& r) {
    std::vector<double> out;
    for (int32_t i = 0; i < Length(r); ++i) out.push_back(RValue_ToReal(ArrayRef_ItemAt(r.v.arr, i)));
    return out;
  }

  CaptureConsole console;
  CSprite plain, skeletal;
  CInstance* self = nullptr;
};

TEST_F(SkeletonBuiltins, DefaultsWithoutASkeletonAndTheContextError) {
  self->i_spriteindex = 0;
  EXPECT_EQ(Do("skeleton_animation_set", {Str("walk")}).Number(), 0);
  EXPECT_EQ(Do("skeleton_animation_get").Text(), "");
  EXPECT_EQ(Do("skeleton_animation_get_frame", {Real(0)}).Number(), -1);
  EXPECT_EQ(Numbers(Do("skeleton_get_minmax")), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(Numbers(Do("skeleton_animation_get_event_frames", {Str("walk"), Str("step")})), std::vector<double>{-1});
  EXPECT_NE(ErrorOf([&] {
              Result r;
              Call(&r, "skeleton_animation_get", {}, nullptr);
            }).find("must be called in an instance context"),
            std::string::npos);
}

// An array value without its record (what a bare array kind holds) names no
// skins; it is read as empty, not followed.
TEST_F(SkeletonBuiltins, SkinCreateTakesAnArrayWithoutRecordAsEmpty) {
  RValue bare;
  bare.arr = nullptr;
  bare.flags = 0;
  bare.kind = VALUE_ARRAY;
  const Result skin = Do("skeleton_skin_create", {Str("mix"), bare});
  EXPECT_EQ(RValue_Kind(&skin.v), VALUE_OBJECT);
}

TEST_F(SkeletonBuiltins, AnimationsFramesAndPositions) {
  EXPECT_EQ(Do("skeleton_animation_get").Text(), "walk");
  EXPECT_EQ(Do("skeleton_animation_set", {Str("rest")}).Number(), 1);
  EXPECT_EQ(Do("skeleton_animation_get").Text(), "rest");
  Do("skeleton_animation_set", {Str("walk")});
  EXPECT_EQ(Do("skeleton_animation_get_frames", {Str("walk")}).Number(), 40);
  EXPECT_EQ(Do("skeleton_animation_get_duration", {Str("walk")}).Number(), 1);
  const struct {
    double position, frame;
  } positions[] = {{1.25, 10}, {-0.25, 30}, {1.0, 0}, {0.5, 20}};
  for (const auto& p : positions) {
    Do("skeleton_animation_set_position", {Real(0), Real(p.position)});
    EXPECT_NEAR(Do("skeleton_animation_get_frame", {Real(0)}).Number(), p.frame, 1e-3) << p.position;
    EXPECT_NEAR(Do("skeleton_animation_get_position", {Real(0)}).Number(), p.frame / 40, 1e-6) << p.position;
  }
  EXPECT_EQ(Numbers(Do("skeleton_animation_get_event_frames", {Str("walk"), Str("step")})), std::vector<double>{10});
  EXPECT_EQ(Numbers(Do("skeleton_animation_get_event_frames", {Str("rest"), Str("step")})), std::vector<double>{-1});
  EXPECT_TRUE(Do("skeleton_animation_is_looping", {Real(0)}).Bool());
  Do("skeleton_animation_clear", {Real(0)});
  EXPECT_EQ(Do("skeleton_animation_get").Text(), "");
}

// Self receives the keys its pose crosses while a builtin poses it; an event
// whose script raises leaves the earlier target set.
TEST_F(SkeletonBuiltins, ARaisingKeyEventLeavesTheEarlierTarget) {
  Do("skeleton_animation_get_frame", {Real(0)});  // posed at frame 0
  Skeleton_SetEventHandler([](CInstance*, const SkeletonKeyEvent&) { throw std::runtime_error("raised"); });
  self->SetImageIndexRaw(20);  // crosses "step" at frame 10
  EXPECT_THROW(Do("skeleton_animation_get_frame", {Real(0)}), std::runtime_error);
  Skeleton_SetEventHandler(nullptr);
  EXPECT_EQ(Skeleton_GetEventTarget(), nullptr);
}

// A key event that changes self's sprite frees the pose a builtin is posing:
// the builtin answers as for no pose, and reads no freed memory.
TEST_F(SkeletonBuiltins, AKeyEventThatFreesThePoseLeavesTheBuiltinsDefault) {
  const struct {
    const char* name;
    std::vector<double> args;
    double answer;  // a number's value, or an array's length
    bool array;
  } rows[] = {{"skeleton_animation_get_frame", {0}, -1, false}, {"skeleton_animation_is_finished", {0}, 0, false},
              {"skeleton_animation_get_position", {0}, -1, false}, {"skeleton_get_num_bounds", {}, 0, false},
              {"skeleton_get_minmax", {}, 4, true},                {"skeleton_get_bounds", {0}, 2, true}};
  Skeleton_SetEventHandler([](CInstance* target, const SkeletonKeyEvent&) { target->SetSpriteIndex(0); });
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    self->SetSpriteIndex(1);  // a new pose, at the start of "walk"
    self->SetImageIndexRaw(20);  // crosses "step" at frame 10
    std::vector<RValue> args;
    for (double a : r.args) args.push_back(Real(a));
    const Result got = Do(r.name, std::move(args));
    EXPECT_EQ(self->i_spriteindex, 0);
    EXPECT_EQ(self->i_skeleton, nullptr);
    if (r.array) {
      EXPECT_EQ(Length(got), r.answer);
      if (r.answer == 4) EXPECT_EQ(Numbers(got), (std::vector<double>{0, 0, 0, 0}));
    } else {
      EXPECT_EQ(got.Number(), r.answer);
    }
  }
  Skeleton_SetEventHandler(nullptr);
}

// Positions and lengths a script or a skeleton file makes NaN, infinite or huge
// become whole frames through the saturating conversion.
TEST_F(SkeletonBuiltins, NonFinitePositionsGiveFrameZero) {
  for (const double position : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Do("skeleton_animation_set_position", {Real(0), Real(position)});
    EXPECT_EQ(Do("skeleton_animation_get_frame", {Real(0)}).Number(), 0) << position;
  }
}

TEST_F(SkeletonBuiltins, AHugeAnimationCountsSaturatedFrames) {
  CSprite endless;
  endless.kind = SPRITE_KIND_SKELETON;
  endless.skeleton = new CSkeletonSprite();
  ASSERT_TRUE(endless.skeleton->LoadFromText(
      kAtlas, R"({"bones": [{"name": "root"}], "events": {"step": {}},
                  "animations": {"long": {"events": [{"time": 1e30, "name": "step"}]}}})", ""))
      << console.text;
  Sprite_Put(2, &endless, "spr_endless", false);
  self->SetSpriteIndex(2);
  EXPECT_EQ(Do("skeleton_animation_get_frames", {Str("long")}).Number(), 2147483647);
  EXPECT_EQ(Do("skeleton_animation_get_position", {Real(0)}).Number(), 0);
  self->SetSpriteIndex(1);
}

TEST_F(SkeletonBuiltins, BoundsAreInRoomSpace) {
  EXPECT_EQ(Do("skeleton_get_num_bounds").Number(), 1);
  // The box on the arm (5 right of the root) turned over by Y-down, at (100, 50).
  // [count, name, x0, y0, ...]
  Result bounds = Do("skeleton_get_bounds", {Real(0)});
  ASSERT_EQ(Length(bounds), 8);
  const auto at = [&](int i) { return ArrayRef_ItemAt(bounds.v.arr, i); };
  EXPECT_EQ(RValue_ToReal(at(0)), 3);
  EXPECT_STREQ(QkGetString(at(1), 0), "box");
  EXPECT_NEAR(RValue_ToReal(at(2)), 105, 1e-4);
  EXPECT_NEAR(RValue_ToReal(at(3)), 50, 1e-4);
  EXPECT_NEAR(RValue_ToReal(at(7)), 46, 1e-4);
  Result none = Do("skeleton_get_bounds", {Real(1)});
  EXPECT_EQ(Length(none), 2);
  const std::vector<double> box = Numbers(Do("skeleton_get_minmax"));
  EXPECT_NEAR(box[0], 105, 1e-4);
  EXPECT_NEAR(box[1], 46, 1e-4);
  EXPECT_NEAR(box[2], 109, 1e-4);
  EXPECT_NEAR(box[3], 50, 1e-4);
}

TEST_F(SkeletonBuiltins, SpriteListsAndTheirErrors) {
  const int32_t list = DS_NewListIndex();
  ASSERT_GE(list, 0);
  Result r;
  Call(&r, "skeleton_animation_list", {Real(1), Real(list)}, nullptr);
  Call(&r, "skeleton_bone_list", {Real(1), Real(list)}, nullptr);
  CDS_List* l = DS_GetList(list);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Size(), 4);
  EXPECT_STREQ(QkGetString(l->GetItem(0), 0), "walk");
  EXPECT_STREQ(QkGetString(l->GetItem(3), 0), "arm");
  EXPECT_EQ(ErrorOf([&] { Call(&r, "skeleton_animation_list", {Real(0), Real(list)}, nullptr); }),
            "skeleton_animation_list: Sprite is not a Skeleton");
  EXPECT_NE(ErrorOf([&] { Call(&r, "skeleton_skin_list", {Real(1), Real(list + 50)}, nullptr); })
                .find("Data structure with index does not exist."),
            std::string::npos);
}

// The slots under the point are added to the list: what it held stays. The
// instance context is checked before the list is looked up.
TEST_F(SkeletonBuiltins, FindSlotAddsToTheList) {
  const int32_t list = DS_NewListIndex();
  ASSERT_GE(list, 0);
  CDS_List* l = DS_GetList(list);
  RValue old;
  RValue_SetString(&old, "stale");
  l->Add(&old);
  RValue_Free(&old);
  // Self at (100, 50): the face spans 98..102 across and 48..52 down.
  EXPECT_EQ(Length(Do("skeleton_find_slot", {Real(101), Real(49), Real(list)})), 0);
  ASSERT_EQ(l->Size(), 2);
  EXPECT_STREQ(QkGetString(l->GetItem(0), 0), "stale");
  EXPECT_STREQ(QkGetString(l->GetItem(1), 0), "body");
  Do("skeleton_find_slot", {Real(300), Real(300), Real(list)});
  EXPECT_EQ(l->Size(), 2);
  EXPECT_NE(ErrorOf([&] { Do("skeleton_find_slot", {Real(0), Real(0), Real(list + 50)}); })
                .find("Data structure with index does not exist."),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] {
              Result r;
              Call(&r, "skeleton_find_slot", {Real(0), Real(0), Real(list + 50)}, nullptr);
            }).find("skeleton_find_slot() must be called in an instance context"),
            std::string::npos);
}

// The pose is taken at self's image index wrapped into the track-0 length,
// counted at the sprite's rate as its frames are (30 a second here): on a
// track that does not loop, frame 60 of 30 is frame 0 (the arm unturned), not
// the end of the turn.
TEST_F(SkeletonBuiltins, FindSlotWrapsTheImageIndexIntoTheTrack) {
  const int32_t list = DS_NewListIndex();
  ASSERT_GE(list, 0);
  CDS_List* l = DS_GetList(list);
  Do("skeleton_animation_set", {Str("walk"), script_test::Bool(false)});
  // Unturned, the box on the arm covers (106, 49); turned 90 degrees it lies left of x = 105.
  for (const float index : {0.0f, 60.0f, -30.0f}) {
    self->SetImageIndexRaw(index);
    l->Clear();
    Do("skeleton_find_slot", {Real(106), Real(49), Real(list)});
    ASSERT_EQ(l->Size(), 1) << index;
    EXPECT_STREQ(QkGetString(l->GetItem(0), 0), "hit") << index;
  }
  self->SetImageIndexRaw(30);
  l->Clear();
  Do("skeleton_find_slot", {Real(106), Real(49), Real(list)});
  EXPECT_EQ(l->Size(), 0);
}

// A sprite that plays at 20 frames a second in a 40-frame game: the slot query
// in the step poses the shared animation at the sprite's rate, so what the draw
// shows afterwards is the pose of a run that never asked.
TEST_F(SkeletonBuiltins, FindSlotLeavesTheDrawnPoseAsItWas) {
  skeletal.playbackSpeed = 20;
  skeletal.playbackSpeedType = 0;
  const int32_t list = DS_NewListIndex();
  ASSERT_GE(list, 0);
  CInstance* quiet = new CInstance(100, 50, 100002, 0, false);
  quiet->i_spriteindex = 1;
  const auto drawn = [&](CInstance* in, float frame) {
    CSkeletonInstance* pose = in->GetSkeletonInstance();
    pose->Update(in, &skeletal, frame, 1, 1, 0);  // what drawing the instance does
    return pose->GetSkeleton()->bones[1].rotation;
  };
  for (int step = 0; step < 50; ++step) {
    const float frame = static_cast<float>(step % 20) + 0.5f;
    self->SetImageIndexRaw(frame);
    quiet->SetImageIndexRaw(frame);
    Do("skeleton_find_slot", {Real(106), Real(49), Real(list)});
    ASSERT_NEAR(drawn(self, frame), drawn(quiet, frame), 1e-3) << step;
  }
  delete quiet;
}

// Without an instance's pose, a temporary one of the sprite with the named
// animation and skin answers.
TEST_F(SkeletonBuiltins, FindSlotsWithoutAPoseUsesATemporary) {
  std::vector<std::string> slots{"stale"};
  CSkeletonInstance::FindSlotsAtPoint(skeletal.skeleton, nullptr, nullptr, "rest", nullptr, 0, 1, 1, 0, 1, -1, &slots);
  EXPECT_EQ(slots, std::vector<std::string>{"body"});
  CSkeletonInstance::FindSlotsAtPoint(skeletal.skeleton, nullptr, nullptr, "nothing", "nobody", 0, 1, 1, 0, 50, 50,
                                      &slots);
  EXPECT_TRUE(slots.empty());
}

TEST_F(SkeletonBuiltins, BoneMapsAndSlotColours) {
  const int32_t map = CreateDsMap();
  EXPECT_EQ(Do("skeleton_bone_data_get", {Str("arm"), Real(map)}).Number(), 1);
  EXPECT_EQ(Do("skeleton_bone_data_get", {Str("leg"), Real(map)}).Number(), 0);
  RValue key;
  RValue_SetString(&key, "length");
  EXPECT_EQ(RValue_ToReal(&DS_GetMap(map)->Find(&key)->value), 7);
  RValue_Free(&key);
  // Setting the setup data: only the keys present change.
  DS_GetMap(map)->Clear();
  DS_GetMap(map)->AddKeyValue("x", nullptr, 9);
  EXPECT_EQ(Do("skeleton_bone_data_set", {Str("arm"), Real(map)}).Number(), 1);
  EXPECT_FLOAT_EQ(skeletal.skeleton->Data()->bones[1].x, 9);
  EXPECT_FLOAT_EQ(skeletal.skeleton->Data()->bones[1].length, 7);
  DestroyDsMap(map, true);

  Do("skeleton_slot_colour_set", {Str("body"), Real(0x0000FF), Real(0.5)});
  EXPECT_EQ(Do("skeleton_slot_colour_get", {Str("body")}).Number(), 0xFF0000FFu);
  EXPECT_EQ(Do("skeleton_slot_alpha_get", {Str("body")}).Number(), 0.5);
  EXPECT_EQ(Do("skeleton_slot_color_get", {Str("tail")}).Number(), 4294967295.0);
  Do("skeleton_attachment_set", {Str("body"), Real(-1)});
  EXPECT_EQ(Do("skeleton_attachment_get", {Str("body")}).Text(), "");
  Do("skeleton_attachment_set", {Str("body"), Str("face")});
  EXPECT_EQ(Do("skeleton_attachment_get", {Str("body")}).Text(), "face");
}

TEST_F(SkeletonBuiltins, BoneStateMovesByWorldPositionOrByLocalValues) {
  Do("skeleton_get_num_bounds");  // poses self: the arm's world position is (105, 50) in the room
  const int32_t map = CreateDsMap();
  const auto set = [&](std::initializer_list<std::pair<const char*, double>> values) {
    DS_GetMap(map)->Clear();
    for (const auto& [key, value] : values) DS_GetMap(map)->AddKeyValue(key, nullptr, value);
    return Do("skeleton_bone_state_set", {Str("arm"), Real(map)}).Number();
  };
  const auto local = [&] { return self->GetSkeletonInstance()->GetSkeleton()->bones[1]; };
  // Within 0.01 of where it is: "x" and "y" set the local position.
  EXPECT_EQ(set({{"worldX", 105.005}, {"worldY", 50}, {"x", 42}, {"y", 3}}), 1);
  EXPECT_FLOAT_EQ(local().x, 42);
  EXPECT_FLOAT_EQ(local().y, 3);
  // Elsewhere: the point taken back through the parent (Y-down turns y over).
  EXPECT_EQ(set({{"worldX", 125}, {"worldY", 40}, {"x", 1}}), 1);
  EXPECT_NEAR(local().x, 25, 1e-4);
  EXPECT_NEAR(local().y, 10, 1e-4);
  EXPECT_EQ(set({{"angle", 30}}), 1);
  EXPECT_FLOAT_EQ(local().rotation, 30);
  EXPECT_EQ(Do("skeleton_bone_state_set", {Str("leg"), Real(map)}).Number(), 0);
  DestroyDsMap(map, true);
}

TEST_F(SkeletonBuiltins, BlendSwitchesStartOffAndOn) {
  Result r;
  Call(&r, "draw_get_enable_skeleton_blendmodes", {}, nullptr);
  EXPECT_FALSE(RValue_ToBool(&r.v));
  Call(&r, "draw_get_enable_skeleton_blend_override", {}, nullptr);
  EXPECT_TRUE(RValue_ToBool(&r.v));
  Call(&r, "draw_enable_skeleton_blendmodes", {Real(1)}, nullptr);
  Call(&r, "draw_get_enable_skeleton_blendmodes", {}, nullptr);
  EXPECT_TRUE(RValue_ToBool(&r.v));
  Call(&r, "draw_enable_skeleton_blendmodes", {Real(0)}, nullptr);
}

}  // namespace
