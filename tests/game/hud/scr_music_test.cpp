// The music track: one voice in global music (-1 for none), bound as global
// functions at start; a new track stops the old one first, even the same
// sound, and stopping with none playing touches no other sound.
#include "../scene.h"
#include "game/globals/globals.h"
#include "game/hud/sound.h"

namespace {

using gametest::SceneTest;
using kwl::Value;

const kwl::Script scr_play_music("kwl_Script_scr_play_music");
const kwl::Script scr_stop_music("kwl_Script_scr_stop_music");
// Two tracks and a sound that is no music.
constexpr int32_t kTrackA = 26, kTrackB = 27, kOther = 56;

// Takes a voice rather than a sound, so a test can save the voice of a track and still ask about
// it after global music has moved on.
bool Playing(const Value& voice) { return kwl::audio_is_playing(voice); }
// Reads the global afresh at each call, as a number that can be compared with -1.
double Music() { return game::global.music.num().real(); }

// The scene's map room started its own track when it was entered.
constexpr int32_t kSceneTrack = 20;

TEST_F(SceneTest, TheSceneRoomsTrackPlaysAndTheScriptsAreBoundAsGlobals) {
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(Playing(game::global.music.value()));
  // A voice number does not tell which sound it plays, so the asset behind it is looked up.
  EXPECT_EQ(kwl::Call(kwl::kFn<"audio_sound_get_asset">, game::global.music.value()).num().real(), kSceneTrack);
  struct Bound : kwl::View {
    Bound() : View(kwl::Place::Global()) {}
    Field<"scr_play_music"> scr_play_music{*this};
    Field<"scr_stop_music"> scr_stop_music{*this};
    Field<"scr_audio_play_3d"> scr_audio_play_3d{*this};
  } bound;
  kwl::CallMethod(bound.scr_play_music.value(), kwl::SoundRef(kTrackA));
  // Saved before the stop, which sets the global to -1; the check that the voice fell silent needs
  // the old number.
  const Value voice = game::global.music.value();
  EXPECT_TRUE(Playing(voice));
  kwl::CallMethod(bound.scr_stop_music.value());
  EXPECT_FALSE(Playing(voice));
  EXPECT_EQ(Music(), -1);
  EXPECT_TRUE(kwl::Call(kwl::kFn<"is_method">, bound.scr_audio_play_3d.value()).truthy());
}

TEST_F(SceneTest, ANewTrackReplacesTheOneThatPlays) {
  struct Case {
    const char* what;
    int32_t before;  // -1: none
    int32_t next;
  };
  const Case cases[] = {
      {"none before", -1, kTrackA},
      {"another track", kTrackA, kTrackB},
      {"the same track starts again", kTrackA, kTrackA},
  };
  kwl::Frame frame("test", nullptr, nullptr);
  // Without the scene room's own track.
  scr_stop_music();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With -1 nothing is started, so the global still holds the -1 left by the last stop and old
    // is no playing voice.
    if (c.before >= 0) scr_play_music(kwl::SoundRef(c.before));
    const Value old = game::global.music.value();
    EXPECT_EQ(Playing(old), c.before >= 0);
    // Looped, so it cannot run out by itself during the checks, and started before the script so
    // that a stop of every sound would end it too.
    const Value other = kwl::audio_play_sound(kwl::SoundRef(kOther), 0, true);
    const Value returned = scr_play_music(kwl::SoundRef(c.next));
    EXPECT_EQ(RValue_Kind(&returned), VALUE_UNDEFINED);
    const Value now = game::global.music.value();
    // In the last case the asset is 26 before and after, so a changed voice number is what tells a
    // restart from a track left running.
    EXPECT_NE(now.num().real(), old.num().real());
    EXPECT_TRUE(Playing(now));
    EXPECT_FALSE(Playing(old));
    EXPECT_TRUE(Playing(other));
    EXPECT_EQ(kwl::Call(kwl::kFn<"audio_sound_get_asset">, now).num().real(), c.next);
    EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_sound_get_loop">, now).truthy());
    EXPECT_EQ(kwl::Call(kwl::kFn<"audio_sound_get_gain">, now).num().real(), 1);
    // Puts the global back to -1, which the row with no track before relies on; audio_stop_all
    // then ends the other sound.
    scr_stop_music();
    kwl::Call(kwl::kFn<"audio_stop_all">);
  }
}

TEST_F(SceneTest, StoppingTheMusicEndsItsTrackAndNothingElse) {
  struct Case {
    const char* what;
    bool playing;
  };
  const Case cases[] = {{"a track plays", true}, {"no track", false}};
  kwl::Frame frame("test", nullptr, nullptr);
  // The scene room's track would otherwise still be playing in the case that expects none.
  scr_stop_music();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.playing) scr_play_music(kwl::SoundRef(kTrackA));
    const Value track = game::global.music.value();
    const Value other = kwl::audio_play_sound(kwl::SoundRef(kOther), 0, true);
    const Value returned = scr_stop_music();
    EXPECT_EQ(RValue_Kind(&returned), VALUE_UNDEFINED);
    EXPECT_EQ(Music(), -1);
    EXPECT_TRUE(Playing(other));
    // Without a track the saved value is -1, so there is no voice to ask about.
    if (c.playing) { EXPECT_FALSE(Playing(track)); }
    // A second stop in a row finds the global at -1 in both cases and must leave it there, with
    // the other sound still playing.
    scr_stop_music();
    EXPECT_EQ(Music(), -1);
    EXPECT_TRUE(Playing(other));
    kwl::Call(kwl::kFn<"audio_stop_all">);
  }
}

}  // namespace
