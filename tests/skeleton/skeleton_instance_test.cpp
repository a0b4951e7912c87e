#include "runtime/skeleton/skeleton_instance.h"

#include <gtest/gtest.h>

#include "runtime/data/ds_tables.h"
#include "runtime/platform/game_timer.h"
#include "runtime/value/instance.h"
#include "runtime/sprite/sprite.h"
#include "runtime/skeleton/skeleton_events.h"
#include "runtime/skeleton/skeleton_skin.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"

namespace {

// "spin" turns the root 0 -> 100 degrees over 1 s with a "tick" key at 0.45 s
// and 0.95 s; "other" holds it at 50. A 10 x 10 box sits on the root.
const char* const kInstanceJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hit", "bone": "root", "attachment": "box"}, {"name": "look", "bone": "root", "attachment": "a"}],
  "skins": [{"name": "default", "attachments": {
      "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [0,0, 10,0, 10,10, 0,10]}},
      "look": {"a": {"width": 1, "height": 1}, "b": {"width": 2, "height": 2}}}},
    {"name": "alt", "attachments": {"look": {"a": {"width": 3, "height": 3}, "c": {"width": 3, "height": 3}}}}],
  "events": {"tick": {"string": "t"}},
  "animations": {
    "spin": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 100}]}},
             "events": [{"time": 0.45, "name": "tick", "int": 1}, {"time": 0.95, "name": "tick", "int": 2}]},
    "other": {"bones": {"root": {"rotate": [{"time": 0, "angle": 50}]}}}}})";

const char* const kInstanceAtlas = "p.png\nsize: 4, 4\na\n  xy: 0, 0\n  size: 1, 1\nb\n  xy: 1, 0\n  size: 2, 2\nc\n  xy: 0, 2\n  size: 2, 2\n";

std::vector<SkeletonKeyEvent> g_events;
void Collect(CInstance*, const SkeletonKeyEvent& e) { g_events.push_back(e); }

class InstanceFixture : public testing::Test {
 protected:
  void SetUp() override {
    g_GameTimer.SetFPS(10);  // 10 frames per 1 s animation
    ASSERT_TRUE(sprite.LoadFromText(kInstanceAtlas, kInstanceJson, "")) << console.text;
    instance = std::make_unique<CSkeletonInstance>(&sprite);
    Skeleton_SetEventHandler(Collect);
    g_events.clear();
  }
  void TearDown() override {
    Skeleton_SetEventTarget(nullptr);
    Skeleton_SetEventHandler(nullptr);
    g_GameTimer.SetFPS(0);
  }
  float Rotation() { return instance->GetSkeleton()->bones[0].rotation; }
  void Go(float frame) { instance->Update(nullptr, nullptr, frame, 1, 1, 0); }

  CaptureConsole console;
  CSkeletonSprite sprite;
  std::unique_ptr<CSkeletonInstance> instance;
};

TEST_F(InstanceFixture, FramesBecomeAnimationTime) {
  EXPECT_EQ(instance->GetAnimationName(0), "spin");
  EXPECT_FLOAT_EQ(instance->GetTrackFrameCount(nullptr, 0), 10);
  Go(3);
  EXPECT_NEAR(Rotation(), 30, 1e-3);
  Go(5);
  EXPECT_NEAR(Rotation(), 50, 1e-3);
}

TEST_F(InstanceFixture, WrapsForwardAndBackwardTheWayItWasGoing) {
  // Going up to 9, then 1: two frames forward through the loop point.
  Go(8);
  Go(9);
  Go(1);
  EXPECT_NEAR(Rotation(), 10, 1e-3);
  // Going down to 1, then 9: two frames back through it.
  Go(3);
  Go(2);
  Go(1);
  Go(9);
  EXPECT_NEAR(Rotation(), 90, 1e-3);
}

TEST_F(InstanceFixture, SameFrameChangesNothingUnlessDirty) {
  Go(4);
  EXPECT_FALSE(instance->Update(nullptr, nullptr, 4, 1, 1, 0));
  instance->SetDirty();
  EXPECT_TRUE(instance->Update(nullptr, nullptr, 4, 1, 1, 0));
  EXPECT_NEAR(Rotation(), 40, 1e-3);
}

TEST_F(InstanceFixture, WithTrackZeroEmptyOtherTracksFollowTheFrameOnce) {
  Go(0);
  instance->ClearTrack(0, false, 0);
  ASSERT_FALSE(instance->SetAnimationOnTrack("spin", 1, true, nullptr));
  // Frames of track 0 are 0 now: each frame still moves the time once, by its
  // own distance from the last one.
  Go(3);
  EXPECT_NEAR(Rotation(), 30, 1e-3);
  EXPECT_FALSE(instance->Update(nullptr, nullptr, 3, 1, 1, 0));
  Go(4);
  EXPECT_NEAR(Rotation(), 40, 1e-3);
}

TEST_F(InstanceFixture, KeyEventsReachTheTargetOnceEvenWhenDrawnAgain) {
  int target = 0;
  Skeleton_SetEventTarget(reinterpret_cast<CInstance*>(&target));
  Go(3);
  EXPECT_TRUE(g_events.empty());
  Go(5);  // crosses 0.45 s
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].name, "tick");
  EXPECT_EQ(g_events[0].intValue, 1);
  EXPECT_EQ(g_events[0].stringValue, "t");
  // The draw poses the same frame again (at another scale): no second delivery.
  instance->Update(nullptr, nullptr, 5, 2, 2, 0);
  EXPECT_EQ(g_events.size(), 1u);
  // Without a target nothing is delivered.
  Skeleton_SetEventTarget(nullptr);
  Go(9.9f);
  EXPECT_EQ(g_events.size(), 1u);
}

// Precise tests far out in the room (past 2^31): no pixel there, and no fault
// turning the coordinates into pixel counts.
TEST_F(InstanceFixture, PreciseTestsPastTwoToTheThirtyFirst) {
  const float far = 3e9f;
  EXPECT_TRUE(instance->CollideEllipse(0, 0, 0, 1, 1, 0, 1, -9, 9, -1));  // the box lies at 0..10, -10..0
  EXPECT_FALSE(instance->CollideEllipse(0, 0, 0, 1, 1, 0, far, far, far + 8, far + 8));
  EXPECT_FALSE(instance->CollideEllipse(0, far, far, 1, 1, 0, -far, -far, 8, 8));
  CSprite framed;
  framed.frameCount = 1;
  framed.width = framed.height = 8;
  framed.bboxRight = framed.bboxBottom = 7;
  const float box[4] = {far, far, far + 7, far + 7};
  EXPECT_FALSE(instance->CollideSprite(0, 0, 0, 1, 1, 0, &framed, 0, box, far, far, 1, 1, 0));
  EXPECT_FALSE(instance->CollideSprite(0, far, far, 1, 1, 0, &framed, 0, box, 0, 0, 1, 1, 0));
}

int LiveMaps() {
  int live = 0;
  for (int32_t i = 0; i < g_DsMaps.count; ++i) live += g_DsMaps.Get(i) != nullptr ? 1 : 0;
  return live;
}

TEST_F(InstanceFixture, DeliveredEventsLeaveNoMapBehind) {
  Skeleton_SetEventHandler(nullptr);  // the engine's own delivery
  CInstance target(0, 0, 100003, 0, false);
  Skeleton_SetEventTarget(&target);
  const int before = LiveMaps();
  Go(3);
  Go(5);  // crosses a key: its map is made, the event performed, the map destroyed
  EXPECT_EQ(LiveMaps(), before);
  EXPECT_EQ(SkeletonEvents_DataMap(), -1);
  Skeleton_SetEventTarget(nullptr);
}

TEST_F(InstanceFixture, SettingAnimations) {
  Go(3);
  // Unknown: refused, the track keeps its animation.
  EXPECT_FALSE(instance->SetAnimation("dance", true, nullptr));
  EXPECT_EQ(instance->GetAnimationName(0), "spin");
  // Without a mix the new animation starts at frame 0 on the next update.
  EXPECT_FALSE(instance->SetAnimation("other", true, nullptr));
  Go(0);
  EXPECT_NEAR(Rotation(), 50, 1e-3);
  // With a mix it mixes in: true.
  instance->SetMix("other", "spin", 1);
  EXPECT_TRUE(instance->SetAnimation("spin", true, nullptr));
  // Other tracks answer false even when set.
  EXPECT_FALSE(instance->SetAnimationOnTrack("other", 2, false, nullptr));
  EXPECT_EQ(instance->GetAnimationName(2), "other");
  EXPECT_FALSE(instance->IsLooping(2));
  instance->ClearTrack(2, false, 0);
  EXPECT_EQ(instance->GetAnimationName(2), "");
  EXPECT_EQ(instance->GetAnimationName(-1), "");
}

TEST_F(InstanceFixture, FrameQueriesAndEventFrames) {
  instance->SetFrame(0, 13);  // wraps into 0..10
  EXPECT_NEAR(instance->GetFrame(0), 3, 1e-4);
  EXPECT_FALSE(instance->IsFinished(0));
  EXPECT_FLOAT_EQ(instance->GetAnimationDuration("spin"), 1);
  EXPECT_EQ(instance->GetAnimationFrames("spin"), 10);
  std::vector<float> frames;
  ASSERT_TRUE(instance->GetEventFrames("spin", "tick", &frames));
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_NEAR(frames[1], 9.5f, 1e-4);
  struct Missing {
    const char* animation;
    const char* event;
    const char* warning;
  };
  const Missing missing[] = {
      {"dance", "tick", "WARNING: Could not find animation \"dance\"\n"},
      {"other", "tick", "WARNING: Could not find any events in animation \"other\"\n"},
      {"spin", "tock", "WARNING: Could not find event with name \"tock\" in animation \"spin\"\n"},
  };
  for (const Missing& m : missing) {
    console.text.clear();
    EXPECT_FALSE(instance->GetEventFrames(m.animation, m.event, &frames));
    EXPECT_EQ(console.text, m.warning);
  }
  EXPECT_EQ(instance->GetAnimationFrames("dance"), 0);
}

TEST_F(InstanceFixture, SkinsAttachmentsAndSlotColours) {
  EXPECT_EQ(instance->GetSkinName(), "default");
  instance->SetAttachment("look", "b");
  EXPECT_EQ(instance->GetAttachment("look"), "b");
  instance->SetSkin("default");  // the skin shown: slots keep what they show
  EXPECT_EQ(instance->GetAttachment("look"), "b");
  instance->SetSkin("alt");  // another skin: slots back to setup, through the new skin
  EXPECT_EQ(instance->GetSkinName(), "alt");
  EXPECT_FLOAT_EQ(instance->GetSkeleton()->slots[1].attachment->width, 3);
  instance->SetAttachment("look", "c");
  EXPECT_EQ(instance->GetAttachment("look"), "c");
  instance->SetAttachment("look", "zzz");  // found nowhere: kept
  EXPECT_EQ(instance->GetAttachment("look"), "c");
  instance->SetAttachment("look", nullptr);
  EXPECT_EQ(instance->GetAttachment("look"), "");
  EXPECT_EQ(instance->GetAttachment("tail"), "");

  instance->SetSlotColour("look", 0x336699);
  instance->SetSlotAlpha("look", 2);
  EXPECT_EQ(instance->GetSlotColour("look"), 0xFF336699u);
  EXPECT_FLOAT_EQ(instance->GetSlotAlpha("look"), 1);
  EXPECT_EQ(instance->GetSlotColour("tail"), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(instance->GetSlotAlpha("tail"), 1);
}

TEST_F(InstanceFixture, SkinObjectsComposeAndAreHeldWhileShown) {
  CSkeletonSkin* skin = SkeletonSkin_Create(*sprite.Data(), "mix", {"alt", "ghost", "default", "phantom"});
  // One line per missing name; the others are kept, later ones winning.
  EXPECT_EQ(console.calls, (std::vector<std::string>{"Skin ghost not found in skeleton\n",
                                                     "Skin phantom not found in skeleton\n"}));
  EXPECT_TRUE(skin->skin->Find(1, "c") != nullptr);
  EXPECT_FLOAT_EQ(skin->skin->Find(1, "a")->width, 1);  // default's "a" replaced alt's
  instance->SetCustomSkin(skin);
  EXPECT_EQ(instance->GetSkinName(), "mix");
  EXPECT_EQ(skin->RefCount(), 1);
  {
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(*instance);
    EXPECT_EQ(copy.GetSkinName(), "mix");
    EXPECT_EQ(skin->RefCount(), 2);
  }
  EXPECT_EQ(skin->RefCount(), 1);
  instance->SetSkin("alt");
  EXPECT_EQ(skin->RefCount(), 0);
  EXPECT_EQ(instance->GetSkinName(), "alt");
  delete skin;
}

// A name the data has no skin of keeps the skin shown but still puts the slots
// back to their setup attachments, after a custom skin is let go.
TEST_F(InstanceFixture, AnUnknownSkinNameStillResetsTheSlots) {
  instance->SetAttachment("look", "b");
  instance->SetSkin("unknown");
  EXPECT_EQ(instance->GetSkinName(), "default");
  EXPECT_EQ(instance->GetAttachment("look"), "a");
  EXPECT_FLOAT_EQ(instance->GetSkeleton()->slots[1].attachment->width, 1);

  CSkeletonSkin* skin = SkeletonSkin_Create(*sprite.Data(), "mix", {"alt"});
  instance->SetCustomSkin(skin);
  instance->SetAttachment("look", "c");
  instance->SetSkin("unknown");
  EXPECT_EQ(skin->RefCount(), 0);
  EXPECT_EQ(instance->GetSkinName(), "");
  // Set up again through the default skin: the custom skin's "a" is gone too.
  EXPECT_EQ(instance->GetAttachment("look"), "a");
  EXPECT_FLOAT_EQ(instance->GetSkeleton()->slots[1].attachment->width, 1);
  delete skin;
}

TEST_F(InstanceFixture, CustomAttachments) {
  script_test::EnableRaising();
  const auto make = [&](const char* name, float width, bool replace) {
    return instance->CreateCustomAttachment(name, "spr_hat", 3, 64, 64, 0, 0, 0.5f, 0.5f, width, 32, 0, 0, 1, 1, 0, 1,
                                            1, 1, 1, replace);
  };
  ASSERT_TRUE(make("hat", 32, false));
  EXPECT_TRUE(instance->AttachmentExists(nullptr, "hat", true));
  // Custom only never finds skin attachments; the full search does.
  EXPECT_FALSE(instance->AttachmentExists("look", "a", true));
  EXPECT_TRUE(instance->AttachmentExists("look", "a", false));
  instance->SetAttachment("look", "a", true);
  EXPECT_EQ(instance->GetAttachment("look"), "a");  // kept: not found among custom ones
  instance->SetAttachment("look", "hat", true);
  EXPECT_EQ(instance->GetAttachment("look"), "hat");
  EXPECT_EQ(SkeletonPage_Texture(instance->GetSkeleton()->slots[1].attachment->region->page), 3);
  // The same name again: an error without replace; with it, the slot shows the new one.
  EXPECT_EQ(script_test::ErrorOf([&] { make("hat", 16, false); }), "Custom attachment with name 'hat' already exists");
  ASSERT_TRUE(make("hat", 16, true));
  EXPECT_FLOAT_EQ(instance->GetSkeleton()->slots[1].attachment->width, 16);
  // A copy has attachments of its own, shown where the source shows them.
  CSkeletonInstance copy(nullptr);
  copy.CopyFrom(*instance);
  EXPECT_EQ(copy.GetAttachment("look"), "hat");
  EXPECT_NE(copy.GetSkeleton()->slots[1].attachment, instance->GetSkeleton()->slots[1].attachment);
  // Destroying it empties the slots that show it.
  EXPECT_TRUE(instance->DestroyCustomAttachment("hat"));
  EXPECT_EQ(instance->GetAttachment("look"), "");
  EXPECT_FALSE(instance->DestroyCustomAttachment("hat"));
  EXPECT_EQ(copy.GetAttachment("look"), "hat");
}

TEST_F(InstanceFixture, CollisionUsesTheTurnedBounds) {
  instance->SetAnimation("other", true, nullptr);  // held turn of 50 degrees
  instance->SetAnimation("spin", true, nullptr);   // back to spin, at frame 0: no turn
  // Y-down turns the box to (0..10, -10..0); angle 90 turns it on to (-10..0, -10..0).
  EXPECT_TRUE(instance->CollidePoint(0, 100, 100, 1, 1, 90, 95, 95));
  EXPECT_FALSE(instance->CollidePoint(0, 100, 100, 1, 1, 90, 105, 95));
  EXPECT_TRUE(instance->CollidePoint(0, 100, 100, 1, 1, 0, 105, 95));
  float box[4] = {};
  ASSERT_TRUE(instance->GetBoundingBox(box, 0, 100, 100, 1, 1, 90));
  EXPECT_NEAR(box[0], 90, 1e-3);
  EXPECT_NEAR(box[3], 100, 1e-3);
  // Only edges count: a rectangle inside touching none does not collide.
  EXPECT_FALSE(instance->CollideRectangle(0, 100, 100, 1, 1, 90, 92, 92, 98, 98));
  EXPECT_TRUE(instance->CollideRectangle(0, 100, 100, 1, 1, 90, 85, 92, 98, 98));
  EXPECT_TRUE(instance->CollideLine(0, 100, 100, 1, 1, 90, 80, 95, 120, 95));
  EXPECT_TRUE(instance->CollideEllipse(0, 100, 100, 1, 1, 90, 92, 92, 98, 98));
  EXPECT_TRUE(instance->CollideEllipse(0, 100, 100, 1, 1, 0.00005f, 102, 92, 108, 98));
  EXPECT_FALSE(instance->CollideEllipse(0, 100, 100, 1, 1, 90, 102, 92, 108, 98));
  EXPECT_EQ(instance->GetNumBounds(), 1);
  std::string name;
  std::vector<float> vertices;
  EXPECT_TRUE(instance->GetBounds(0, &name, &vertices));
  EXPECT_EQ(name, "box");
  EXPECT_EQ(vertices.size(), 8u);
  EXPECT_FALSE(instance->GetBounds(1, &name, &vertices));
  EXPECT_FALSE(instance->GetBounds(-1, &name, &vertices));

  CSkeletonInstance other(&sprite);
  EXPECT_TRUE(instance->CollideSkeleton(&other, 0, 100, 100, 1, 1, 0, 0, 105, 95, 1, 1, 0));
  EXPECT_FALSE(instance->CollideSkeleton(&other, 0, 100, 100, 1, 1, 0, 0, 150, 95, 1, 1, 0));
}

TEST_F(InstanceFixture, SlotsUnderAPointTopmostFirst) {
  // "hit" (the 10 x 10 box, drawn first) and "look" (a 1 x 1 region at the
  // origin, drawn over it); Y-down puts the box at (0..10, -10..0).
  Go(0);
  std::vector<std::string> slots;
  instance->FindSlotsAtPoint(0.2f, -0.2f, &slots);
  EXPECT_EQ(slots, (std::vector<std::string>{"look", "hit"}));
  slots.clear();
  instance->FindSlotsAtPoint(5, -5, &slots);
  EXPECT_EQ(slots, std::vector<std::string>{"hit"});
  slots.clear();
  instance->FindSlotsAtPoint(5, 5, &slots);
  EXPECT_TRUE(slots.empty());
}

TEST_F(InstanceFixture, WithoutBoxesNothingCollides) {
  instance->SetAttachment("hit", nullptr);
  float box[4] = {1, 2, 3, 4};
  EXPECT_FALSE(instance->GetBoundingBox(box, 1, 0, 0, 1, 1, 0));
  EXPECT_EQ(box[0], 1);
  EXPECT_FALSE(instance->CollidePoint(1, 0, 0, 1, 1, 0, 5, -5));
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  EXPECT_FALSE(instance->GetMinMax(&minX, &minY, &maxX, &maxY));
}

}  // namespace
