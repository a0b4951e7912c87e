// The survivor's crediting of a won match: the win counter, the maps won on,
// the character won with, and the achievements of the match, of the map and
// character, of every survivor and of the win totals. Every rule is local; the
// server only says whether the match counts.
#include "game/globals/globals.h"
#include "game/net/net_match_end.h"

using namespace kwl;

namespace game::match_end {

namespace {

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"survWins"> survWins{*this};
  Field<"exeWins"> exeWins{*this};
  Field<"maps"> maps{*this};
  Field<"tails"> tails{*this};
  Field<"knux"> knux{*this};
  Field<"eggman"> eggman{*this};
  Field<"amy"> amy{*this};
  Field<"cream"> cream{*this};
  Field<"sally"> sally{*this};
  Field<"rBlackRings"> rBlackRings{*this};
  Field<"rShardsCollected"> rShardsCollected{*this};
  Field<"rAmyStuns"> rAmyStuns{*this};
  Field<"rPlayersEscaped"> rPlayersEscaped{*this};
  Field<"wasHurt"> wasHurt{*this};
  Field<"save"> save{*this};
};

struct PuppetCharacter : View {
  using View::View;
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
};

// The killer's character number as its puppet shows it (0 without one).
Value KillerCharacter() {
  Value found = 0;
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
    const PuppetCharacter p(Place::Self(instance));
    if (p.character != 0) return true;
    found = p.exeCharacter.value();
    return false;
  });
  return found;
}

}  // namespace

void CreditSurvivorWin(bool counted) {
  const Records records;
  const bool fartzone = builtin.room == room::room_fartzone;
  if (counted && !fartzone) {
    records.survWins += 1;
    const Value name = Call(kFn<"room_get_name">, builtin.room.value());
    // A record whose map list is not a list lists nothing and earns nothing.
    const Value maps = records.maps.value();
    if (Call(kFn<"is_array">, maps).truthy()) {
      if (!Call(kFn<"array_contains">, maps, name).truthy()) Call(kFn<"array_push">, maps, name);
      if (array_length(maps) >= 18) GrantAchievement(49, 100, Grant::kFlagFirst);
    }
    CallMethodOn(Instance_Resolve(object::obj_achivements), records.save.value());
  }
  if (!counted) return;
  const Num character = global.character.num();
  if (character == 1) records.tails = true;
  if (character == 2) records.knux = true;
  if (character == 3) records.eggman = true;
  if (character == 4) records.amy = true;
  if (character == 5) records.cream = true;
  if (character == 6) records.sally = true;

  if (!fartzone) {
    if (builtin.room == room::room_pricelessfreedom && records.rBlackRings == 0) {
      GrantAchievement(47, 25, Grant::kSaveTwice);
    }
    if (records.rShardsCollected >= 6) GrantAchievement(48, 25, Grant::kSaveTwice);
    if (character == 4 && records.rAmyStuns == 0) GrantAchievement(28, 75, Grant::kSaveTwice);
    if (!records.wasHurt) GrantAchievement(11, 50, Grant::kFlagFirst);
  }
  // Each map's own survivor, and three of them against one killer.
  const auto mapWin = [&](int32_t map, int survivor) { return builtin.room == map && character == survivor; };
  const auto killerIs = [](int killer) { return Equal(KillerCharacter(), Value(killer)); };
  if (mapWin(room::room_hideandseek2, 1) || mapWin(room::room_angelisland, 1)) GrantAchievement(38, 25, Grant::kSaveTwice);
  if (mapWin(room::room_youcantrun, 2)) GrantAchievement(39, 25, Grant::kSaveTwice);
  if (mapWin(room::room_dotdotdot, 3)) GrantAchievement(40, 25, Grant::kSaveTwice);
  if (mapWin(room::room_notperfect, 4)) GrantAchievement(41, 25, Grant::kSaveTwice);
  if (mapWin(room::room_kindandfair, 5)) GrantAchievement(42, 25, Grant::kSaveTwice);
  if (mapWin(room::room_act9, 6)) GrantAchievement(43, 25, Grant::kSaveTwice);
  if (mapWin(room::room_torturecave, 1) && killerIs(1)) GrantAchievement(44, 25, Grant::kSaveTwice);
  if (mapWin(room::room_nastyparadise, 5) && killerIs(2)) GrantAchievement(45, 25, Grant::kSaveTwice);
  if (mapWin(room::room_limpcity, 6) && killerIs(3)) GrantAchievement(46, 25, Grant::kSaveTwice);
  if (records.tails && records.knux && records.eggman && records.amy && records.cream && records.sally) {
    GrantAchievement(18, 100, Grant::kSaveTwice);
  }
  if (records.rPlayersEscaped >= 5) GrantAchievement(20, 50, Grant::kRewardFirst);
  if (!fartzone) {
    const auto total = [&] { return records.survWins.num() + records.exeWins.num(); };
    if (total() >= 10) GrantAchievement(0, 50, Grant::kFlagFirst);
    if (total() >= 50) GrantAchievement(1, 250, Grant::kFlagFirst);
    if (total() >= 100) GrantAchievement(2, 500, Grant::kFlagFirst);
  }
}

}  // namespace game::match_end
