// The minigame played in the waiting room: the server holds the client back,
// the host shows, the action key starts a game to the minigame music, a
// hazard ends it with a new best score in the file, and after the delay the
// room is idle again, to the waiting music.
#include "game/minigame/minigame_fixture.h"

namespace {

using gametest::MinigameTest;
namespace mg = game::minigame;

class WaitingRoomMinigame : public MinigameTest {};

TEST_F(WaitingRoomMinigame, AGamePlayedWhileTheServerHoldsTheClientBack) {
  Deliver(Admission(false, kLocalId));
  EXPECT_TRUE(Host().show.value().truthy());
  EXPECT_EQ(Num(Host().alarm[2].value()), 120);
  for (const char* layer : {"Minigame", "Minigame2"}) {
    EXPECT_FALSE(kwl::Call(kwl::kFn<"layer_get_visible">, layer).truthy()) << layer;
  }

  Tap(KeyA());
  Frames(1);
  ASSERT_TRUE(Host().ingame.value().truthy());
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(mg::sound::snd_minigame_music)));
  // The game runs: the background scrolls and hazards come from the right.
  Frames(50);
  EXPECT_NEAR(Num(Host().off.value()), -51, 1e-9);  // the start step scrolled too
  Host().interval = 1;
  Frames(1);
  EXPECT_EQ(Count(mg::object::obj_asteroid) + Count(mg::object::obj_asteroid_breakable), 1);

  // A plain asteroid flies into the player: game over with a new best score.
  Host().cscore = 250;
  Host().hiscore = 0;
  Player().dead = false;
  Host().alarm[0] = kwl::Value(-1);
  Make(mg::object::obj_asteroid, Num(Player().x.value()), Num(Player().y.value()));
  Frames(1);
  ASSERT_TRUE(Player().dead.value().truthy());
  EXPECT_EQ(ReadHiscore(), (std::vector<uint8_t>{250, 0, 0, 0}));
  EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(mg::sound::snd_minigame_music)));

  Frames(120);
  EXPECT_FALSE(Host().ingame.value().truthy());
  EXPECT_FALSE(Player().dead.value().truthy());
  EXPECT_EQ(Count(mg::object::obj_asteroid), 0);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(mg::sound::snd_waiting_music)));
  // The next game starts from 0 with the best score kept.
  Tap(KeyA());
  Frames(1);
  EXPECT_TRUE(Host().ingame.value().truthy());
  EXPECT_EQ(Num(Host().hiscore.value()), 250);
  EXPECT_LE(Num(Host().cscore.value()), 100);
}

}  // namespace
