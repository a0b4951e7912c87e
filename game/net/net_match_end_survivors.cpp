// Message 28: the survivors' side has won. The local survivor who made it
// (alive and not a demon) is credited and sees the survivors' screen; the
// killer, the dead and the demons see the other one.
#include "game/globals/globals.h"
#include "game/net/net_match_end.h"

using namespace kwl;

namespace game::match_end {

namespace {

struct Ending : View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
};

struct Player : View {
  using View::View;
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"hp"> hp{*this};
};

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"save"> save{*this};
};

bool LocalSurvivorMadeIt() {
  if (global.character == 0) return false;
  const Value player = global.player.value();
  if (!instance_exists(player)) return true;
  const Player p(Place::Of(player));
  return p.revivalTimes < 2 && p.hp > 0;
}

}  // namespace

MatchResult OnSurvivorsWin(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const bool counted = buffer_read_s(buffer, buf::kBool).truthy();
  self.gameEnds = true;
  HideStageObjects();
  global.playerControls = false;
  audio_play_sound(SoundRef(sound::snd_match_end_survivors), 0, false);
  const Ending ending(Place::Of(instance_create_depth(0, 0, -9999, ObjectRef(object::obj_ending))));
  if (LocalSurvivorMadeIt()) {
    CreditSurvivorWin(counted);
    ending.sprite_index = SpriteRef(sprite::spr_end_survivor_made_it);
  } else {
    ending.sprite_index = SpriteRef(sprite::spr_end_survivors_lost);
  }
  const Records records;
  CInstance* achievements = Instance_Resolve(object::obj_achivements);
  CallMethodOn(achievements, records.save.value());
  CallMethodOn(achievements, records.save.value());
  return FinishMatch(self, Side::kSurvivors);
}

}  // namespace game::match_end
