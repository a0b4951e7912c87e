// Positional sound: the sound on the caller's emitter, and on the map whose two
// ends are one place (room 14) a copy at the matching spot of the other end,
// made only within 512 px of an end, heard at full gain on the listening point
// and silent from 700 px on.
#include "sound_fixture.h"

namespace {

using gametest::SoundTest;
using kwl::Value;
using game::sound::MirrorSound;

const kwl::Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
constexpr int32_t kHum = 56;
constexpr int32_t kWrappingRoom = 14;
constexpr int32_t kWidth = 2000;

TEST_F(SoundTest, NearAnEndOfTheWrappingMapTheSoundIsPlayedAgainAtTheOtherEnd) {
  struct Case {
    const char* what;
    int32_t room;
    double x;
    bool copied;
    double copyX;
  };
  const Case cases[] = {
      {"100 from the left end", kWrappingRoom, 100, true, 100 + kWidth - 512},
      {"100 from the right end", kWrappingRoom, kWidth - 100, true, 412},
      {"last pixel of the left band", kWrappingRoom, 511, true, 511 + kWidth - 512},
      {"first pixel past the left band", kWrappingRoom, 512, false, 0},
      {"the middle", kWrappingRoom, kWidth / 2, false, 0},
      {"exactly W - 512: the copy would stand at 0", kWrappingRoom, kWidth - 512, false, 0},
      {"one past W - 512", kWrappingRoom, kWidth - 511, true, 1},
      {"another room", 13, 100, false, 0},
  };
  kwl::Frame frame("test", nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InRoom(c.room, kWidth);
    CameraAt(0, 0);
    const Value source = Emitter(c.x, 300);
    const Value voice = scr_audio_play_3d(source, kwl::SoundRef(kHum), true, 0);
    EXPECT_TRUE(Playing(voice));
    const std::vector<CInstance*> copies = All(game::sound::obj_majong_sound);
    ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
    if (c.copied) {
      const MirrorSound copy(copies[0]);
      EXPECT_EQ(gametest::Num(Place(copies[0]).x), c.copyX);
      EXPECT_EQ(gametest::Num(Place(copies[0]).y), 300);
      EXPECT_EQ(copy.tEmitter.num().real(), source.num().real());
      EXPECT_NE(copy.emitter.num().real(), source.num().real());
      EXPECT_EQ(X(copy.emitter.value()), c.copyX);
      EXPECT_EQ(Y(copy.emitter.value()), 300);
      const Value copyVoice = copy.esndid.value();
      EXPECT_TRUE(Playing(copyVoice));
      // The caller gets its own voice: freeing its emitter stops that voice
      // and leaves the copy's.
      EXPECT_NE(voice.num().real(), copyVoice.num().real());
      kwl::Call(kwl::kFn<"audio_emitter_free">, source);
      EXPECT_FALSE(Playing(voice));
      EXPECT_TRUE(Playing(copyVoice));
    } else {
      kwl::Call(kwl::kFn<"audio_emitter_free">, source);
      EXPECT_FALSE(Playing(voice));
    }
    kwl::Call(kwl::kFn<"audio_stop_all">);
    ClearScene();
  }
}

TEST_F(SoundTest, TheCopysFirstGainFallsLinearlyToNothingAt700PixelsFromTheListeningPoint) {
  struct Case {
    double distance, gain;
  };
  const Case cases[] = {{0, 1}, {175, 0.75}, {350, 0.5}, {699, 1.0 / 700}, {700, 0}, {1000, 0}};
  kwl::Frame frame("test", nullptr, nullptr);
  InRoom(kWrappingRoom, kWidth);
  const double copyX = 100 + kWidth - 512;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // The listening point is (213, 120) into the view; the copy stands
    // `distance` to its right, level with it.
    CameraAt(copyX - c.distance - 213, 300 - 120);
    scr_audio_play_3d(Emitter(100, 300), kwl::SoundRef(kHum), false, 0);
    const std::vector<CInstance*> copies = All(game::sound::obj_majong_sound);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NEAR(Gain(MirrorSound(copies[0]).emitter.value()), c.gain, 1e-6);
    kwl::Call(kwl::kFn<"audio_stop_all">);
    ClearScene();
  }
}

TEST_F(SoundTest, WithoutACameraTheCopyIsStillMadeAtItsPlace) {
  kwl::Frame frame("test", nullptr, nullptr);
  InRoom(kWrappingRoom, kWidth);
  const Value voice = scr_audio_play_3d(Emitter(kWidth - 100, 250), kwl::SoundRef(kHum), true, 0);
  EXPECT_TRUE(Playing(voice));
  const std::vector<CInstance*> copies = All(game::sound::obj_majong_sound);
  ASSERT_EQ(copies.size(), 1u);
  const MirrorSound copy(copies[0]);
  EXPECT_EQ(X(copy.emitter.value()), 412);
  EXPECT_EQ(Y(copy.emitter.value()), 250);
  EXPECT_TRUE(Playing(copy.esndid.value()));
}

}  // namespace
