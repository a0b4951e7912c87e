/*
 * Checks how a KeyframeStore orders its keyframes and answers questions about time: which keyframe
 * covers a moment, which one follows it, and which ones a moving play head met. Most tests build
 * their stores through MakeStore and compare results by index in frame order, not insertion order.
 * The last tests cover a keyframe's channel map and the stamp that tells a reader its copy is out
 * of date. Each test deletes the stores it made.
 */
#include "runtime/sequence/keyframe_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Start and length of one keyframe; stretch defaults to false so that most cases can be written as
// two numbers.
struct Frame {
  float frame, length;
  bool stretch = false;
};

// A graphic store with one key per keyframe (sprite = insertion order).
KeyframeStore* MakeStore(const std::vector<Frame>& frames) {
  auto* store = new KeyframeStore(kKeyGraphic);
  int32_t n = 0;
  for (const Frame& f : frames) {
    ChannelMap map;
    auto* key = new CGraphicTrackKey();
    key->channel = 0;
    key->spriteIndex = n++;
    map.Insert(0, key);
    // An accepted keyframe takes the key over, so only the store is deleted later. Frames in one
    // list must differ, because a repeated frame returns null.
    EXPECT_NE(store->AddKeyframe(f.stretch, false, map, f.frame, f.length), nullptr);
  }
  return store;
}

}  // namespace

TEST(KeyframeStore, KeepsFrameOrderAndRefusesAnEqualFrame) {
  KeyframeStore* store = MakeStore({{10, 1}, {0, 1}, {5, 1}});
  ChannelMap map;
  auto* key = new CGraphicTrackKey();
  key->channel = 0;
  map.Insert(0, key);
  EXPECT_EQ(store->AddKeyframe(false, false, map, 5, 1), nullptr);
  EXPECT_EQ(map.Count(), 1);  // the caller keeps its keys
  // The refused call did not take the key, so it has to be freed here; deleting the store would
  // not reach it.
  delete key;
  ASSERT_EQ(store->GetNumKeyframes(), 3);
  EXPECT_EQ(store->keyframes[0]->frame, 0);
  EXPECT_EQ(store->keyframes[1]->frame, 5);
  EXPECT_EQ(store->keyframes[2]->frame, 10);
  delete store;
}

TEST(KeyframeStore, KeyframeAtATime) {
  // Covers 0 up to 10 and 20 up to 25, with a gap between them.
  KeyframeStore* plain = MakeStore({{0, 10}, {20, 5}});
  // The middle keyframe has length 1 but is stretched, so it holds from 10 until the next one
  // starts: 15 and 19.9 give index 1, 20 gives index 2.
  KeyframeStore* stretched = MakeStore({{0, 5}, {10, 1, true}, {20, 5}});
  // With no successor a stretched keyframe has no limit, not even the end passed in.
  KeyframeStore* stretchedLast = MakeStore({{0, 5}, {10, 1, true}});
  KeyframeStore* empty = MakeStore({});
  const struct {
    KeyframeStore* store;
    // A keyframe's own end is outside it unless it is also this end: time 25 gives index 1 when
    // end is 25, but -1 when end is 100.
    float time, end;
    int32_t index;
  } cases[] = {
      {plain, 9.5f, 25, 0},     {plain, 10, 25, -1},         {plain, 20, 25, 1},   {plain, 24.9f, 25, 1},
      {plain, 25, 25, 1},       {plain, 25, 100, -1},        {plain, -1, 25, -1},  {stretched, 15, 30, 1},
      {stretched, 19.9f, 30, 1}, {stretched, 20, 30, 2},     {stretched, 22, 30, 2}, {stretched, 7, 30, -1},
      {stretchedLast, 1e9f, 30, 1}, {empty, 0, 30, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.store->GetKeyframeIndexAt(c.time, c.end), c.index) << "time " << c.time << " end " << c.end;
  for (KeyframeStore* s : {plain, stretched, stretchedLast, empty}) delete s;
}

TEST(KeyframeStore, KeyframeAndSuccessorAtATime) {
  KeyframeStore* store = MakeStore({{0, 10}, {20, 5}});
  Keyframe* current = nullptr;
  Keyframe* next = nullptr;
  store->GetKeyframesAt(3, &current, &next);
  EXPECT_EQ(current, store->keyframes[0]);
  EXPECT_EQ(next, store->keyframes[1]);
  current = next = nullptr;
  store->GetKeyframesAt(21, &current, &next);
  EXPECT_EQ(current, store->keyframes[1]);
  EXPECT_EQ(next, nullptr);
  // Both pointers still hold what the call for 21 left, so current stays at the second keyframe.
  store->GetKeyframesAt(15, &current, &next);  // in a gap: outputs untouched
  EXPECT_EQ(current, store->keyframes[1]);
  delete store;
}

TEST(KeyframeStore, KeyframesThePlayHeadMet) {
  // Zero-length keyframes at the listed frames.
  auto zero = [](std::vector<float> at) {
    std::vector<Frame> f;
    for (float x : at) f.push_back({x, 0});
    return MakeStore(f);
  };
  KeyframeStore* five = zero({0, 5, 10});
  KeyframeStore* atEnd = zero({30});
  KeyframeStore* loop = zero({0, 10, 28});
  KeyframeStore* bounce = zero({26, 27, 28, 29, 30});
  KeyframeStore* empty = zero({});
  const struct {
    const char* what;
    KeyframeStore* store;
    int32_t mode;
    // includeEnds concerns the ends of the sequence: moving back from 10 to 0 meets indices 2 to 0
    // with it, but stops at 1 without it.
    bool includeEnds, wrapped;
    float stepsPerFrame, length, from, to, direction;
    bool result;
    // Two index ranges, the second used when the move wraps or bounces, with -1 for an unused one.
    // Looping from 25 to 5 in length 30 meets frame 28 (index 2), then frame 0 (index 0). Bouncing
    // from 28 to 27 meets 28 and 29 going up (2 to 3), then 30 down to 28 (4 to 2), so a range may
    // run downwards.
    int32_t first0, last0, first1, last1;
  } cases[] = {
      {"forward: lower end in, upper out", five, 0, true, false, 1, 30, 0, 10, 1, true, 0, 1, -1, -1},
      {"next forward move starts after", five, 0, true, false, 1, 30, 10, 20, 1, true, 2, 2, -1, -1},
      {"end of sequence with ends", atEnd, 0, true, false, 1, 30, 20, 30, 1, true, 0, 0, -1, -1},
      {"end of sequence without ends", atEnd, 0, false, false, 1, 30, 20, 30, 1, false, -1, -1, -1, -1},
      {"backward with ends", five, 0, true, false, 1, 30, 10, 0, -1, true, 2, 0, -1, -1},
      {"backward without ends", five, 0, false, false, 1, 30, 10, 0, -1, true, 2, 1, -1, -1},
      {"loop wraps forward", loop, 1, true, false, 1, 30, 25, 5, 1, true, 2, 2, 0, 0},
      {"loop from the very end", loop, 1, true, true, 1, 30, 30, 3, 1, true, -1, -1, 0, 0},
      {"ping-pong bounce at the end", bounce, 2, true, false, 0.2f, 30, 28, 27, -1, true, 2, 3, 4, 2},
      {"ping-pong without bounce", five, 2, true, false, 1, 30, 0, 10, 1, true, 0, 1, -1, -1},
      {"unknown loop mode", five, 3, true, false, 1, 30, 0, 10, 1, false, -1, -1, -1, -1},
      {"empty store", empty, 1, true, true, 1, 30, 25, 5, 1, false, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    // Filled with 7, which no case expects, so each -1 below proves that the call wrote it, even
    // when it returned false.
    int32_t first[2] = {7, 7}, last[2] = {7, 7};
    const bool result = c.store->GetKeyframesInRange(c.mode, first, last, c.includeEnds, c.wrapped, c.stepsPerFrame,
                                                     c.length, c.from, c.to, c.direction);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(first[0], c.first0) << c.what;
    EXPECT_EQ(last[0], c.last0) << c.what;
    EXPECT_EQ(first[1], c.first1) << c.what;
    EXPECT_EQ(last[1], c.last1) << c.what;
  }
  for (KeyframeStore* s : {five, atEnd, loop, bounce, empty}) delete s;
}

TEST(KeyframeStore, ChannelMapOfThreeKeysHasFourSlots) {
  Keyframe k(kKeyGraphic);
  for (int32_t ch = 0; ch < 3; ++ch) {
    auto* key = new CGraphicTrackKey();
    key->channel = ch;
    k.SetKey(key);
  }
  // The same capacity IntKeyMap reaches after three inserts in its growth test: 1, 2, 4.
  EXPECT_EQ(k.channels.Capacity(), 4);
  EXPECT_EQ(k.channels.Count(), 3);
}

TEST(KeyframeStore, StampRisesWhenAKeyChanges) {
  KeyframeStore* store = MakeStore({{0, 1}, {5, 1}});
  // Taken after the build, since the reader keeps the stamp and the store only compares against
  // it.
  const int32_t built = store->changeStamp;
  EXPECT_FALSE(store->IsDirty(built));
  // The change is made on a key, yet it must show at the store that holds its keyframe.
  store->keyframes[1]->FirstKey()->SetDirty();
  EXPECT_TRUE(store->IsDirty(built));
  delete store;
}
