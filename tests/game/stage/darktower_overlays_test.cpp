// The dark tower's overlays on the real data file: the darkness's cycle of
// 600 clear frames and a dark phase whose opacity ramps by 0.016 a frame, and
// the jumpscare: shown by the doll's scare for a living local player only,
// kept a second after the last scare, zooming the view on its flash frames
// and giving back the 480 x 270 view when it ends.
#include "stage_fixture.h"

void kwl_Object_obj_darktower_darkness_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_darktower_jumpscare_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kDarkness = 45, kJumpscare = 52;
constexpr int snd_scare = 205;

double DarktowerOverlaysNum(const kwl::Num& n) { return n.real(); }

struct Darkness : kwl::View {
  using View::View;
  Field<"_timer"> timer{*this};
  Field<"_alpha"> alpha{*this};
  Field<"_fade"> fade{*this};
  Field<"depth"> depth{*this};
};

struct Scare : kwl::View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"alarm"> alarm{*this};
};

struct LocalHp : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
};

struct Views : kwl::View {
  Views() : View(kwl::Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
};

struct ViewRect {
  double x, y, w, h;
};
ViewRect View0() {
  kwl::Frame frame("test", nullptr, nullptr);
  const Value c = Views().view_camera[0].value();
  return {kwl::Call(kwl::kFn<"camera_get_view_x">, c).num().real(),
          kwl::Call(kwl::kFn<"camera_get_view_y">, c).num().real(),
          kwl::Call(kwl::kFn<"camera_get_view_width">, c).num().real(),
          kwl::Call(kwl::kFn<"camera_get_view_height">, c).num().real()};
}

TEST_F(StageTest, TheDarknessIsClearFor600FramesThenFadesInAndOut) {
  CInstance* i = Make(kDarkness, 0, 0);
  const Darkness d(i);
  EXPECT_EQ(DarktowerOverlaysNum(d.depth), -100);
  const auto draw = [&](int frames) {
    for (int f = 0; f < frames; ++f) kwl_Object_obj_darktower_darkness_Draw_64(i, i);
  };
  draw(600);
  EXPECT_EQ(DarktowerOverlaysNum(d.alpha), 0);
  EXPECT_FALSE(d.fade.value().truthy());
  draw(1);
  EXPECT_TRUE(d.fade.value().truthy());
  EXPECT_NEAR(DarktowerOverlaysNum(d.alpha), 0.016, 1e-9);
  draw(60);  // frame 661
  EXPECT_NEAR(DarktowerOverlaysNum(d.alpha), 0.976, 1e-9);
  draw(1);  // the dark phase ends: this frame already fades out
  EXPECT_FALSE(d.fade.value().truthy());
  EXPECT_NEAR(DarktowerOverlaysNum(d.alpha), 0.96, 1e-9);
  draw(60);
  EXPECT_LT(DarktowerOverlaysNum(d.alpha), 0.016);
  draw(540);
  EXPECT_FALSE(d.fade.value().truthy());
  draw(1);  // frame 1263: a whole cycle of 662 frames later
  EXPECT_TRUE(d.fade.value().truthy());
}

TEST_F(StageTest, TheJumpscareShowsOnlyForALivingLocalPlayerAndLastsASecondAfterTheLastScare) {
  Make(obj::obj_camera, 0, 0);
  const Scare scare(Make(kJumpscare, 0, 0));
  EXPECT_EQ(DarktowerOverlaysNum(scare.depth), -105);
  EXPECT_FALSE(scare.visible.value().truthy()) << "placed hidden";
  CInstance* p = StandOnFloor(kTails, 300);
  LocalHp(p).hp = 0;
  kwl::Call(kwl::kFn<"audio_stop_sound">, kwl::SoundRef(snd_scare));
  Recorded().calls.clear();
  Recorded().messages.clear();
  Deliver({0, 70, 1});
  EXPECT_FALSE(scare.visible.value().truthy());
  EXPECT_FALSE(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(snd_scare)).truthy());
  EXPECT_EQ(Calls("slow"), 0);
  EXPECT_TRUE(Recorded().messages.empty()) << "no sound announced";
  LocalHp(p).hp = 50;
  Deliver({1, 70, 1});  // a set flag: ignored
  EXPECT_FALSE(scare.visible.value().truthy());
  Deliver({0, 70, 1});
  EXPECT_TRUE(scare.visible.value().truthy());
  EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(snd_scare)).truthy());
  EXPECT_EQ(Calls("slow 3"), 1);
  Step(30);
  Deliver({0, 70, 1});
  Step(59);
  EXPECT_TRUE(scare.visible.value().truthy()) << "89 frames: the second scare's second runs";
  Step(1);
  EXPECT_FALSE(scare.visible.value().truthy());
  EXPECT_EQ(View0().w, 480);
  EXPECT_EQ(View0().h, 270);
}

TEST_F(StageTest, TheJumpscareZoomsTheViewOnItsFlashFramesUntilItsAlarm) {
  StandOnFloor(kTails, 300);
  Make(obj::obj_camera, 0, 0);
  CInstance* i = Make(kJumpscare, 0, 0);
  const Value camera = Views().view_camera[0].value();
  kwl::Call(kwl::kFn<"camera_set_view_pos">, camera, 100, 100);
  kwl::Call(kwl::kFn<"camera_set_view_size">, camera, 480, 270);
  // About half the frames flash; the clock decides which.
  for (int f = 0; f < 1000 && View0().w == 480; ++f) kwl_Object_obj_darktower_jumpscare_Draw_64(i, i);
  const ViewRect v = View0();
  ASSERT_NE(v.w, 480) << "no flash frame in 1000";
  const double z = v.w - 480;
  EXPECT_GE(z, -60);
  EXPECT_LT(z, 60);
  EXPECT_NEAR(v.h - 270, z, 1e-3) << "the same z for both sides";
  EXPECT_NEAR(v.x, 100 - z, 1e-3) << "the corner moved by -z";
  EXPECT_NEAR(v.y, 100 - z, 1e-3);
  Scare(i).visible = true;
  Scare(i).alarm[0] = Value(1);
  Step(1);
  EXPECT_FALSE(Scare(i).visible.value().truthy());
  EXPECT_EQ(View0().w, 480);
  EXPECT_EQ(View0().h, 270);
}

}  // namespace
