// The dark tower's tails doll on the real data file: made by the first
// position message of either channel and only once, moved by both, facing
// the way it moved since the latest unreliable update, heard from the view's
// centre; the doll sound only with a doll, the darkness cue always.
#include "stage_fixture.h"

void kwl_Object_obj_darktower_tailsdoll_Step_2(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kDoll = 56;
constexpr int kDollMessage = 70;
constexpr int snd_doll = 207, snd_darkness = 204;

double TailsdollNum(const kwl::Num& n) { return n.real(); }

struct Doll : kwl::View {
  using View::View;
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"emitter"> emitter{*this};
};

class TailsDollTest : public StageTest {
 protected:
  // The unreliable message 70 read by the client's poll.
  void Move(int x, int y, int frame, int flag = 0) {
    const Value buffer = Client().buffer.value();
    auto* b = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(b, 0, game::buf::kMessageSize);
    const uint8_t bytes[] = {uint8_t(flag), kDollMessage, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8),
                             uint8_t(frame)};
    std::memcpy(b, bytes, sizeof bytes);
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    game::net_udpprocess(buffer);
  }
  void Place(int x, int y, int frame) { Deliver({0, kDollMessage, 0, x & 255, x >> 8, y & 255, y >> 8, frame}); }
  static void EndStep(CInstance* doll) {
    kwl::Frame frame("test", doll, doll);
    kwl_Object_obj_darktower_tailsdoll_Step_2(doll, doll);
  }
  static bool Playing(int sound) {
    return kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(sound)).truthy();
  }
};

TEST_F(TailsDollTest, AnUnreliablePositionMakesTheDollOnceAndItFacesTheWayItMoved) {
  Move(300, 200, 2, 1);  // a set flag: ignored
  EXPECT_TRUE(All(kDoll).empty());
  Move(300, 200, 2);
  ASSERT_EQ(All(kDoll).size(), 1u);
  const Doll d(All(kDoll)[0]);
  EXPECT_EQ(TailsdollNum(d.pX), 300) << "made by this message: its x before it is the new one";
  EXPECT_EQ(TailsdollNum(d.x), 300);
  EXPECT_EQ(TailsdollNum(d.y), 200);
  EXPECT_EQ(TailsdollNum(d.image_index), 2);
  struct Case {
    const char* what;
    int x;
    double facing;
  };
  const Case cases[] = {
      {"not moved: the default facing", 300, 1},
      {"moved left", 250, -1},
      {"not moved again: keeps facing left", 250, -1},
      {"moved right", 400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double before = TailsdollNum(d.y);
    Move(c.x, 210, 3);
    EXPECT_EQ(TailsdollNum(d.pY), before);
    Step(1);
    EXPECT_EQ(TailsdollNum(d.x), c.x);
    EXPECT_EQ(TailsdollNum(d.y), 210);
    EXPECT_EQ(TailsdollNum(d.image_xscale), c.facing);
  }
  EXPECT_EQ(All(kDoll).size(), 1u) << "never a second doll";
}

TEST_F(TailsDollTest, AReliableMoveIsJudgedAgainstTheOlderPosition) {
  Place(120, 80, 1);
  ASSERT_EQ(All(kDoll).size(), 1u);
  const Doll d(All(kDoll)[0]);
  EXPECT_EQ(TailsdollNum(d.pX), 0) << "a reliable move leaves pX alone";
  EXPECT_EQ(TailsdollNum(d.image_index), 1);
  Step(1);
  EXPECT_EQ(TailsdollNum(d.image_xscale), 1) << "x above 0: faces right";
  Move(100, 80, 0);  // pX = 120
  Step(1);
  EXPECT_EQ(TailsdollNum(d.image_xscale), -1);
  Place(110, 80, 0);  // right of where it was, but left of pX 120: faces left
  Step(1);
  EXPECT_EQ(TailsdollNum(d.image_xscale), -1);
  Place(130, 80, 0);  // right of pX 120
  Step(1);
  EXPECT_EQ(TailsdollNum(d.image_xscale), 1);
  EXPECT_EQ(TailsdollNum(d.pX), 120) << "only an unreliable update moves pX";
  Place(120, 80, 0);  // back at pX: the facing stays
  Step(1);
  EXPECT_EQ(TailsdollNum(d.image_xscale), 1);
  EXPECT_EQ(All(kDoll).size(), 1u);
}

TEST_F(TailsDollTest, ItIsHeardFromTheViewCentre) {
  CInstance* camera = Make(obj::obj_camera, 0, 0);
  struct Pos : kwl::View {
    using View::View;
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  };
  Move(240, 135, 0);
  ASSERT_EQ(All(kDoll).size(), 1u);
  CInstance* doll = All(kDoll)[0];
  const Doll d(doll);
  // The doll's box reaches 16 px either side of it.
  const struct {
    double x, gain;
  } cases[] = {{240, 1}, {240 + 16 + 350, 0.5}, {240 + 16 + 700, 0}, {5000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Pos(camera).x = 0;
    Pos(camera).y = 0;
    d.x = c.x;
    d.y = 135;
    EndStep(doll);
    const Value emitter = d.emitter.value();
    EXPECT_NEAR(kwl::Call(kwl::kFn<"audio_emitter_get_gain">, emitter).num().real(), c.gain, 1e-6);
    EXPECT_EQ(kwl::Call(kwl::kFn<"audio_emitter_get_x">, emitter).num().real(), c.x);
  }
}

TEST_F(TailsDollTest, TheDollSoundNeedsADollTheDarknessCueDoesNot) {
  for (int s : {snd_doll, snd_darkness}) kwl::Call(kwl::kFn<"audio_stop_sound">, kwl::SoundRef(s));
  Deliver({0, kDollMessage, 2});
  EXPECT_FALSE(Playing(snd_doll));
  Deliver({0, kDollMessage, 3});
  EXPECT_TRUE(Playing(snd_darkness));
  Place(50, 50, 0);
  Deliver({0, kDollMessage, 2});
  EXPECT_TRUE(Playing(snd_doll));
}

}  // namespace
