// Corpses: hidden as placed, shown once a remote player is present and nobody
// in the match's player list (as it was when the corpse was made) plays their
// character; never hidden again. A damaged player list names nobody.
#include <functional>
#include <vector>

#include "../scene.h"
#include "game/net/net.h"
#include "game/survivors/survivor.h"
#include "runtime/run/instance_create.h"

namespace {

using namespace gametest;
using kwl::Value;

// Checks when a corpse becomes visible, which takes two stages. When it is made, it looks for its
// character in the player list and keeps the answer in exists; in later steps it weighs that
// answer, the local player's character and the presence of a remote player. So each test fills the
// list before making the corpse and adds the puppet before stepping.
enum Corpse { kBase = 35, kAmyCorpse = 39, kCreamCorpse = 41, kEggCorpse = 42, kKnuxCorpse = 43, kTailsCorpse = 44 };

struct CorpseView : kwl::View {
  using View::View;
  // The game's field is called "char", a C++ keyword, so the member needs another name.
  Field<"char"> character{*this};
  Field<"exists"> exists{*this};
  Field<"visible"> visible{*this};
};

class CorpseTest : public SceneTest {
 protected:
  // The match's player list: one record per character number, under ids 1, 2, ...
  static void Players(const std::vector<int>& characters) {
    const Value map = kwl::Call(kwl::kFn<"ds_map_create">);
    int nid = 1;
    for (int c : characters) kwl::Call(kwl::kFn<"ds_map_set">, map, nid++, Record(c));
    // A new map takes the old one's place on each call, so a corpse made earlier can only know of
    // the change by reading the list again.
    game::obj_netclient.players = map;
  }
  static Value Record(int character) {
    return kwl::Call(kwl::kFn<"@@NewObject@@">, "character", character, "isAlive", true);
  }
  static CInstance* Make(int32_t object, double x = 100, double y = 100) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
  // A remote player's puppet, out of everyone's way.
  static void RemotePlayer() {
    CInstance* p = Make(game::object::obj_player_puppet, 1900, 50);
    const game::RemotePlayer r(p);
    r.visible = false;
    r.isDemonized = false;
    r.state = 0;
    // The puppet's own character does not count as played: in the empty list case Amy's corpse,
    // number 4, shows although this puppet is a 4. Only the list and global.character matter.
    r.character = 4;
    r.exeCharacter = -1;
    r.slimeMode = false;
    r.revivalTimes = 0;
    r.master_id = 9;
  }
};

TEST_F(CorpseTest, EachCorpseStandsForItsCharacterAndStartsHidden) {
  const int32_t objects[] = {kBase, kTailsCorpse, kKnuxCorpse, kEggCorpse, kAmyCorpse, kCreamCorpse};
  // With an empty list exists is false for all six, the base corpse included.
  Players({});
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    const CorpseView c(Make(objects[n]));
    EXPECT_EQ(Num(c.character), n);
    EXPECT_FALSE(bool(c.exists));
    EXPECT_FALSE(bool(c.visible));
  }
}

TEST_F(CorpseTest, ACorpseShowsWhenARemotePlayerIsPresentAndNobodyPlaysItsCharacter) {
  struct Case {
    const char* what;
    std::vector<int> players;
    int local;  // global.character
    bool puppet;
    int32_t corpse;
    bool exists, shown;
  };
  // For example, with players {0, 1} and local character 2, Knux's corpse finds no 2 in the list,
  // so exists is false, yet it stays hidden because the local player is a 2. The base corpse is
  // number 0, the killer's.
  const Case cases[] = {
      {"nobody plays tails", {0, 4, 5}, 4, true, kTailsCorpse, false, true},
      {"somebody plays cream", {0, 5, 4}, 4, true, kCreamCorpse, true, false},
      {"cream's own player", {0, 5, 4}, 5, true, kCreamCorpse, true, false},
      {"alone in the room", {4}, 4, false, kTailsCorpse, false, false},
      {"the local player plays knux though the list misses it", {0, 1}, 2, true, kKnuxCorpse, false, false},
      {"the base corpse and the killer", {0, 1}, 1, true, kBase, true, false},
      {"the base corpse without a killer", {1, 3}, 1, true, kBase, false, true},
      {"eggman played", {3, 0}, 0, true, kEggCorpse, true, false},
      {"an empty list", {}, 1, true, kAmyCorpse, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Players(k.players);
    game::global.character = k.local;
    const CorpseView c(Make(k.corpse));
    if (k.puppet) RemotePlayer();
    // Read before any step has run, as the answer is already there once the corpse is made.
    EXPECT_EQ(bool(c.exists), k.exists);
    Step(1);
    EXPECT_EQ(bool(c.visible), k.shown);
    // A puppet left over would count as a remote player in the next case and spoil the one that
    // needs an empty room.
    ClearScene();
  }
}

TEST_F(CorpseTest, TheListIsReadOnceAndAShownCorpseStaysShown) {
  Players({0, 4});
  game::global.character = 4;
  const CorpseView tails(Make(kTailsCorpse));
  Step(1);
  EXPECT_FALSE(bool(tails.visible));  // nobody else here yet
  // A tails player joins: the corpse made before still shows.
  Players({0, 4, 1});
  RemotePlayer();
  Step(1);
  EXPECT_TRUE(bool(tails.visible));
  // Shown for good, even for a local player who now plays tails.
  game::global.character = 1;
  Step(3);
  EXPECT_TRUE(bool(tails.visible));
}

TEST_F(CorpseTest, ADamagedPlayerListNamesNobody) {
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  const Case cases[] = {
      {"no list", [] { game::obj_netclient.players = Value(); }},
      {"a destroyed list", [] {
         // The list named Knux before it was destroyed, and players still holds its id, so exists
         // would be true if the old entries were still found.
         Players({2});
         kwl::Call(kwl::kFn<"ds_map_destroy">, game::obj_netclient.players.value());
       }},
      {"entries that are not records", [] {
         Players({});
         const Value map = game::obj_netclient.players.value();
         // A bare 2 is Knux's number but not a record, so it must not count as somebody playing
         // him; nor may the string or the record without a character.
         kwl::Call(kwl::kFn<"ds_map_set">, map, 1, 2);
         kwl::Call(kwl::kFn<"ds_map_set">, map, 2, "knux");
         kwl::Call(kwl::kFn<"ds_map_set">, map, 3, kwl::Call(kwl::kFn<"@@NewObject@@">, "nickname", "x"));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.set();
    game::global.character = 1;
    const CorpseView c(Make(kKnuxCorpse));
    RemotePlayer();
    EXPECT_FALSE(bool(c.exists));
    Step(1);
    // With nobody named, the corpse shows as it would for an empty list, so a damaged list neither
    // stops the step nor hides it.
    EXPECT_TRUE(bool(c.visible));
    ClearScene();
  }
}

}  // namespace
