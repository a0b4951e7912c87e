#include "runtime/skeleton/kit/skel_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeleton/kit/skel_fixture.h"

namespace {

using skel::AnimationState;
using skel::AnimationStateData;
using skel::Skeleton;
using skel::StateEvent;

// An arm on a root; swing turns it 0 -> 90 -> 0 over 2 s with a step event at
// 0.5 and 1.5 and shows attachment "b" from 1 s; lift raises it 10 over 1 s.
const char* const kArm = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "a"}],
  "skins": [{"name": "default", "attachments": {"hand": {"a": {"width": 2, "height": 2}, "b": {"width": 4, "height": 4}}}}],
  "events": {"step": {"int": 7}},
  "animations": {
    "swing": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}, {"time": 2, "angle": 0}]}},
              "slots": {"hand": {"attachment": [{"time": 1, "name": "b"}]}},
              "events": [{"time": 0.5, "name": "step"}, {"time": 1.5, "name": "step", "int": 8}]},
    "lift": {"bones": {"arm": {"translate": [{"time": 0}, {"time": 1, "y": 10}]}}},
    "hold": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 30}]}}},
    "stepped": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 90}]}}},
    "easeIn": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0, "curve": [0.5, 0, 1, 1]}, {"time": 1, "angle": 90}]}}},
    "fade": {"slots": {"hand": {"rgba": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}]}}}
  }})";

class ArmFixture : public testing::Test {
 protected:
  void SetUp() override {
    data = skel_test::ReadSkeleton(kArm);
    ASSERT_NE(data, nullptr);
    skeleton = std::make_unique<Skeleton>(data.get());
    stateData = std::make_unique<AnimationStateData>(data.get());
    state = std::make_unique<AnimationState>(stateData.get());
  }
  const skel::Bone& Arm() const { return skeleton->bones[1]; }
  void Step(float seconds) {
    state->Update(seconds);
    state->Apply(*skeleton);
  }

  std::unique_ptr<skel::SkeletonData> data;
  std::unique_ptr<Skeleton> skeleton;
  std::unique_ptr<AnimationStateData> stateData;
  std::unique_ptr<AnimationState> state;
};

struct Sample {
  const char* animation;
  bool loop;
  float time;
  float rotation, y;
};

const Sample kSamples[] = {
    {"swing", true, 0, 0, 0},
    {"swing", true, 0.5f, 45, 0},
    {"swing", true, 1, 90, 0},
    {"swing", true, 1.5f, 45, 0},
    {"swing", true, 2.5f, 45, 0},   // looped round
    {"swing", false, 2.5f, 0, 0},   // held at its end
    {"lift", false, 0.25f, 0, 2.5f},
    {"hold", false, 5, 30, 0},      // one key holds for ever
    {"stepped", false, 0.9f, 0, 0},
    {"stepped", false, 1, 90, 0},
    {"easeIn", false, 0.5f, 25.0267f, 0},  // x(s) = 0.5 at s = 2 cos 80 degrees
};

class SampleTable : public ArmFixture, public testing::WithParamInterface<Sample> {};

TEST_P(SampleTable, PoseAtTime) {
  const Sample& c = GetParam();
  ASSERT_NE(state->SetAnimationByName(0, c.animation, c.loop), nullptr);
  Step(c.time);
  EXPECT_NEAR(Arm().rotation, c.rotation, 1e-3) << c.animation << " at " << c.time;
  EXPECT_NEAR(Arm().y, c.y, 1e-4) << c.animation << " at " << c.time;
}

INSTANTIATE_TEST_SUITE_P(Skeleton, SampleTable, testing::ValuesIn(kSamples));

TEST_F(ArmFixture, MixingCrossFadesThenDropsTheOldEntry) {
  ASSERT_TRUE(stateData->SetMix("swing", "lift", 1));
  state->SetAnimationByName(0, "swing", true);
  Step(1);
  EXPECT_NEAR(Arm().rotation, 90, 1e-4);
  skel::TrackEntry* lift = state->SetAnimationByName(0, "lift", false);
  ASSERT_NE(lift, nullptr);
  ASSERT_NE(lift->mixingFrom, nullptr);
  EXPECT_FLOAT_EQ(lift->mixDuration, 1);
  // Half way: swing (at 1.5 s, 45 degrees) weighs 0.5, lift (at 0.5 s, y 5) 0.5.
  Step(0.5f);
  EXPECT_NEAR(Arm().rotation, 22.5f, 1e-3);
  EXPECT_NEAR(Arm().y, 2.5f, 1e-4);
  // Mixed in: what only swing keyed is back at the setup pose.
  Step(0.5f);
  EXPECT_EQ(lift->mixingFrom, nullptr);
  EXPECT_NEAR(Arm().rotation, 0, 1e-4);
  EXPECT_NEAR(Arm().y, 10, 1e-4);
}

// A track set again and again before its mixes end keeps a bounded chain of
// entries it mixes from, whether the new entry is an animation or the empty one.
TEST_F(ArmFixture, RepeatedSetsKeepTheMixChainBounded) {
  ASSERT_TRUE(stateData->SetMix("swing", "swing", 1));
  const auto depth = [](const skel::TrackEntry* e) {
    int n = 0;
    for (; e != nullptr; e = e->mixingFrom.get()) ++n;
    return n;
  };
  skel::TrackEntry* last = nullptr;
  for (int i = 0; i < 50; ++i) last = state->SetAnimationByName(0, "swing", true);
  EXPECT_LE(depth(last), 9);
  for (int i = 0; i < 50; ++i) last = state->SetEmptyAnimation(0, 1);
  EXPECT_LE(depth(last), 9);
  Step(0.5f);
}

TEST_F(ArmFixture, WithoutMixTheNewAnimationReplacesAtOnce) {
  state->SetAnimationByName(0, "swing", true);
  Step(1);
  skel::TrackEntry* lift = state->SetAnimationByName(0, "lift", false);
  EXPECT_EQ(lift->mixingFrom, nullptr);
  Step(0.5f);
  EXPECT_NEAR(Arm().rotation, 0, 1e-4);
  EXPECT_NEAR(Arm().y, 5, 1e-4);
}

TEST_F(ArmFixture, HigherTrackOverridesAndMixesOutToTheLowerOne) {
  state->SetAnimationByName(0, "swing", true);
  state->SetAnimationByName(1, "hold", true);
  Step(1);
  EXPECT_NEAR(Arm().rotation, 30, 1e-4);
  state->SetEmptyAnimation(1, 1);
  Step(0.5f);  // swing at 1.5 s: 45; hold weighs 0.5 over it
  EXPECT_NEAR(Arm().rotation, 37.5f, 1e-3);
  Step(0.5f);  // mixed out: the track is empty and swing (at 2 s: 0) alone shows
  EXPECT_EQ(state->GetCurrent(1), nullptr);
  EXPECT_NEAR(Arm().rotation, 0, 1e-3);
}

TEST_F(ArmFixture, AttachmentAndColourTimelines) {
  state->SetAnimationByName(0, "swing", true);
  Step(0.5f);
  EXPECT_EQ(skeleton->slots[0].attachment->name, "a");
  Step(0.5f);
  EXPECT_EQ(skeleton->slots[0].attachment->name, "b");
  state->SetAnimationByName(0, "fade", false);
  Step(0.25f);
  EXPECT_NEAR(skeleton->slots[0].color.a, 0.75f, 1e-5);
  EXPECT_NEAR(skeleton->slots[0].color.r, 0.75f, 1e-5);
}

struct Heard {
  StateEvent type;
  int value;
};
std::vector<Heard> g_heard;

void Record(AnimationState*, StateEvent type, skel::TrackEntry*, const skel::Event* event) {
  if (type == StateEvent::kEvent || type == StateEvent::kComplete) {
    g_heard.push_back({type, event != nullptr ? event->intValue : -1});
  }
}

TEST_F(ArmFixture, KeyEventsFireOncePerCrossing) {
  g_heard.clear();
  state->listener = Record;
  state->SetAnimationByName(0, "swing", true);
  for (int i = 0; i < 16; ++i) Step(0.25f);  // two loops
  state->Apply(*skeleton);                    // applying again at the same time fires nothing
  const std::vector<int> want = {7, 8, -1, 7, 8, -1};
  std::vector<int> got;
  for (const Heard& h : g_heard) got.push_back(h.type == StateEvent::kComplete ? -1 : h.value);
  EXPECT_EQ(got, want);

  // A jump over many loops fires each key once and completes once.
  g_heard.clear();
  Step(100.25f);
  got.clear();
  for (const Heard& h : g_heard) got.push_back(h.type == StateEvent::kComplete ? -1 : h.value);
  EXPECT_EQ(got, (std::vector<int>{7, 8, -1}));
}

TEST_F(ArmFixture, NonLoopingEntryCompletesOnce) {
  g_heard.clear();
  state->listener = Record;
  state->SetAnimationByName(0, "swing", false);
  Step(1.75f);
  Step(1);
  Step(1);
  int completes = 0;
  for (const Heard& h : g_heard) completes += h.type == StateEvent::kComplete ? 1 : 0;
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(g_heard.size(), 3u);  // both keys, then the completion
}

// A listener that replaces and clears the track it is told about: the entry it
// was given stays valid for the whole call (checked under the address sanitizer).
void Meddle(AnimationState* state, StateEvent type, skel::TrackEntry* entry, const skel::Event*) {
  if (type != StateEvent::kEvent) return;
  state->SetAnimationByName(0, "lift", false);
  state->ClearTrack(0);
  g_heard.push_back({type, entry->trackIndex + static_cast<int>(entry->animation->duration)});
}

TEST_F(ArmFixture, ListenerMayChangeTracksWhileEventsAreDelivered) {
  g_heard.clear();
  state->listener = Meddle;
  state->SetAnimationByName(0, "swing", true);
  Step(1.75f);  // both keys crossed in one apply
  ASSERT_EQ(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[1].value, 2);
  EXPECT_EQ(state->GetCurrent(0), nullptr);
}

TEST_F(ArmFixture, UnknownNamesAreRefused) {
  EXPECT_EQ(state->SetAnimationByName(0, "dance", true), nullptr);
  EXPECT_FALSE(stateData->SetMix("swing", "dance", 1));
  EXPECT_EQ(state->SetAnimationByName(-1, "swing", true), nullptr);
  state->ClearTrack(5);  // past the tracks: nothing happens
  EXPECT_EQ(state->TrackCount(), 0);
}

}  // namespace
