// Messages 27 and 33: the killer's side has won. Both show the ending screen,
// count the killer's win and award the killer's achievements and currency when
// the win counts, then close the match; 27 shows the survivors a screen of
// their own and leaves them their controls, 33 shows everyone one screen and
// takes every player's controls at once.
#include "game/net/net_match_end.h"

#include "game/globals/globals.h"

using namespace kwl;

namespace game::match_end {

namespace {

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"exeWins"> exeWins{*this};
  Field<"survWins"> survWins{*this};
  Field<"maps"> maps{*this};
  Field<"exe"> exe{*this};
  Field<"chaos"> chaos{*this};
  Field<"exetior"> exetior{*this};
  Field<"exeller"> exeller{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
};

struct Ending : View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
};

struct Player : View {
  using View::View;
  Field<"revivalTimes"> revivalTimes{*this};
};

struct StageObject : View {
  using View::View;
  Field<"show"> show{*this};
};

// What tells the two messages apart.
struct Variant {
  bool takeControls;
  int32_t screen;  // -1: by the local player's side
  int mapThreshold;
  bool currencyFloor;
};
constexpr Variant kKillerWin{false, -1, 20, false};
constexpr Variant kSingleScreen{true, sprite::spr_end_single, 18, true};

// The killer's statistics, achievements and currency for a win. The grants
// save nothing themselves: the handler saves once afterwards.
void CreditKillerWin(bool counted, const Variant& variant) {
  const Records records;
  const bool fartzone = builtin.room == room::room_fartzone;
  if (!fartzone && counted) {
    records.exeWins += 1;
    const Value name = Call(kFn<"room_get_name">, builtin.room.value());
    // A record whose map list is not a list lists nothing and earns nothing.
    const Value maps = records.maps.value();
    if (Call(kFn<"is_array">, maps).truthy()) {
      if (!Call(kFn<"array_contains">, maps, name).truthy()) Call(kFn<"array_push">, maps, name);
      if (array_length(maps) >= variant.mapThreshold) GrantAchievement(49, 100, Grant::kFlagFirst);
    }
  }
  if (!counted) return;
  const Num killer = global.exeCharacter.num();
  if (killer == 0) records.exe = true;
  if (killer == 1) records.chaos = true;
  if (killer == 2) records.exetior = true;
  if (killer == 3) records.exeller = true;
  if (!records.achivements[19] && records.exe && records.chaos && records.exetior && records.exeller) {
    GrantAchievement(19, 100, Grant::kFlagFirst);
  }
  const Num total = records.survWins.num() + records.exeWins.num();
  if (!fartzone) {
    if (total >= 10) GrantAchievement(0, 50, Grant::kFlagFirst);
    if (total >= 50) GrantAchievement(1, 250, Grant::kFlagFirst);
    if (total >= 100) GrantAchievement(2, 500, Grant::kFlagFirst);
  }
  const Value players = obj_netclient.players.value();
  if (Call(kFn<"ds_exists">, players, 1).truthy()) {
    const Num n = Call(kFn<"ds_map_size">, players).num();
    if (n > 0) records.pelcoins += (n - 1) * 2;
  }
  if (variant.currencyFloor && records.pelcoins <= 0) records.pelcoins = 0;
}

MatchResult KillerSideWins(const NetClient& self, const Value& buffer, const Value& flag, const Variant& variant) {
  if (flag.truthy()) return MatchResult::kFinished;
  const bool counted = buffer_read_s(buffer, buf::kBool).truthy();
  self.gameEnds = true;
  HideStageObjects();
  if (variant.takeControls) global.playerControls = false;
  audio_play_sound(SoundRef(sound::snd_match_end), 0, false);
  const Ending ending(Place::Of(instance_create_depth(0, 0, -9999, ObjectRef(object::obj_ending))));
  if (variant.screen >= 0) ending.sprite_index = SpriteRef(variant.screen);
  if (global.character == 0) {
    if (variant.screen < 0) ending.sprite_index = SpriteRef(sprite::spr_end_killer_side);
    CreditKillerWin(counted, variant);
  } else if (variant.screen < 0) {
    const Value player = global.player.value();
    const bool demon = instance_exists(player) && Player(Place::Of(player)).revivalTimes >= 2;
    ending.sprite_index = SpriteRef(demon ? sprite::spr_end_killer_side : sprite::spr_end_survivors_lost);
  }
  const Records records;
  CallMethodOn(Instance_Resolve(object::obj_achivements), records.save.value());
  return FinishMatch(self, Side::kKiller);
}

}  // namespace

void HideStageObjects() {
  With(ObjectRef(object::obj_deserttown_i), [](CInstance* instance) {
    StageObject(Place::Self(instance)).show = false;
    return true;
  });
}

MatchResult OnKillerWin(const NetClient& self, const Value& buffer, const Value& flag) {
  return KillerSideWins(self, buffer, flag, kKillerWin);
}

MatchResult OnSingleScreen(const NetClient& self, const Value& buffer, const Value& flag) {
  return KillerSideWins(self, buffer, flag, kSingleScreen);
}

}  // namespace game::match_end
