// Sprites whose frames come from their sequence: an image index that is no
// number, or an infinity, is looked up at the first key instead of reaching an
// integer conversion that is undefined for it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/sprite_sequences.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/sprite/sprite.h"
#include "support/sprite_frames_track.h"

namespace {

TEST(SpriteSequences, AnIndexThatIsNoNumberTakesTheFirstKey) {
  SpriteSequences_Install();
  CSequence sequence;
  sequence.tracks.push_back(testsupport::SpriteFramesTrack({{2.0f, 4.0f, 0}, {6.0f, 6.0f, 1}}));
  ASSERT_NE(g_SpriteSequenceHooks.headForImage, nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  for (const float index : {std::nanf(""), inf, -inf}) {
    float head = -1, wrapped = -1;
    ASSERT_TRUE(g_SpriteSequenceHooks.headForImage(&sequence, index, &head, &wrapped)) << index;
    EXPECT_TRUE(std::isnan(wrapped)) << index;  // kept as given, as an instance keeps it
  }
  float head = -1, wrapped = -1;
  ASSERT_TRUE(g_SpriteSequenceHooks.headForImage(&sequence, 1.5f, &head, &wrapped));
  EXPECT_FLOAT_EQ(head, 9.0f);
  EXPECT_FLOAT_EQ(wrapped, 1.5f);
}

// The step's head for a frame: a share of no number (an index that is none or
// infinite, a sprite of no frames) starts the first key.
TEST(SpriteSequences, AFrameShareThatIsNoNumberStartsTheFirstKey) {
  SpriteSequences_Install();
  CSequence sequence;
  sequence.tracks.push_back(testsupport::SpriteFramesTrack({{2.0f, 4.0f, 0}, {6.0f, 6.0f, 1}}));
  ASSERT_NE(g_SpriteSequenceHooks.headForFrameShare, nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  const std::tuple<float, float> cases[] = {{std::nanf(""), 4}, {inf, 4}, {-inf, 4}, {1, 0}, {0, 0}};
  for (const auto& [index, frames] : cases) {
    float head = -1;
    ASSERT_TRUE(g_SpriteSequenceHooks.headForFrameShare(&sequence, index, frames, 1e-5f, &head)) << index;
    EXPECT_EQ(head, 2.0f) << index << " of " << frames;
  }
  float head = -1;
  ASSERT_TRUE(g_SpriteSequenceHooks.headForFrameShare(&sequence, 3, 4, 1e-5f, &head));
  EXPECT_FLOAT_EQ(head, 9.0f);  // three quarters: half into the second key
}

}  // namespace
