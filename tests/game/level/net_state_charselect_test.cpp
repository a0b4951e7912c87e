// Character select: the server's answers to the local pick, the others'
// confirmed picks, the countdown and the start of the match, on the real
// lobby icons, client and palettes.
#include <functional>

#include "game/killers/killer.h"
#include "game/level/level_fixture.h"

namespace {

using gametest::LevelTest;
using gametest::TextOf;
using kwl::Value;
using ByteList = std::vector<uint8_t>;
namespace lv = game::level;

// The messages below spell these ids as literals, U16(5) and U16(9), so a change here must be made
// there too.
constexpr double kLocal = 1, kOther = 5, kKiller = 9;
// The object of survivor character 2.
constexpr int kObjKnux = 121;

// Reset rebuilds the whole scene, and the table tests call it again before each case, so that one
// case's pick, sound or taken character can't decide the next.
class CharSelect : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (HasFatalFailure()) return;
    Reset();
  }
  // Character select as the vote left it: nobody has picked yet.
  void Reset() {
    // The first call, from SetUp, finds all four pointers null; later ones remove the previous
    // case's lobby and icons before new ones are made.
    for (CInstance* made : {m_lobby, m_local, m_other, m_killer})
      if (made != nullptr) Instance_Destroy(made);
    const game::NetClient c = Client();
    c.state = game::client_state::kCharSelect;
    c.nid = kLocal;
    c.exeId = kKiller;
    c.avCharacters = game::FreshCharacterArray();
    kwl::Call(kwl::kFn<"ds_map_clear">, c.players.value());
    AddPlayer(kOther, -1, -1, "other");
    AddPlayer(kKiller, 0, -1, "killer");
    // The -1 values and "before" are starting marks: a test that still finds one knows the message
    // left that variable alone.
    game::global.character = -1;
    game::global.exeCharacter = -1;
    game::global.palleteName = "before";
    if (OwnsPalettes()) {
      OwnPalettes();
    } else {
      // The unlockables record makes its table at start-up; without one (its
      // file not read yet) the variable holds no map.
      kwl::Place::Target(game::object::obj_unlockables).Set(kwl::kVar<"palettes">, &s_noTable);
    }
    m_lobby = Make(game::object::obj_lobby);
    m_local = MakeIcon(kLocal);
    m_other = MakeIcon(kOther);
    m_killer = MakeIcon(kKiller);
    // The checks ask whether a sound is playing, so one left over from the case before has to be
    // silenced first.
    kwl::Call(kwl::kFn<"audio_stop_all">);
  }
  static kwl::Value RecordOf(double nid) {
    return kwl::Call(kwl::kFn<"ds_map_find_value">, Client().players.value(), nid);
  }
  // Reset asks this during SetUp, when the object is fully built, so a derived fixture's answer
  // counts; called from a constructor it would not.
  virtual bool OwnsPalettes() const { return true; }
  static inline kwl::Value s_noTable;
  static int SpriteOf(CInstance* icon) { return Icon(icon).sprite_index.value().integer(); }

 public:  // read by the cases' checks
  // The checks are lambdas in a class derived from this one and reach these through a CharSelect&,
  // which C++ does not allow for protected members.
  CInstance* m_lobby = nullptr;
  CInstance* m_local = nullptr;
  CInstance* m_other = nullptr;
  CInstance* m_killer = nullptr;
};

// A message's first byte is 0 from the server and 1 when relayed. The second is its id: 22
// countdown, 11 and 12 the answer to a survivor or killer pick, 10 a player's confirmed pick, 13
// the start. In 11 and 12 the character follows, then 1 for accepted or 0 for refused.
TEST_F(CharSelect, EachAnswerChangesWhatItSays) {
  struct Case {
    const char* what;
    ByteList message;
    std::function<void(CharSelect&)> check;
  };
  const Case cases[] = {
      {"countdown of 4 seconds", {0, 22, 4},
       [](CharSelect& t) {
         // 4 and 3 lie on either side of a limit: at 4 the number has scale 1 and makes no tick,
         // at 3 it has scale 1.5 and ticks.
         EXPECT_EQ(Lobby(t.m_lobby).charTimer.num().real(), 4);
         EXPECT_EQ(Lobby(t.m_lobby).countScale.num().real(), 1);
         EXPECT_FALSE(Playing(lv::sound::snd_tick));
       }},
      {"countdown of 3 seconds", {0, 22, 3},
       [](CharSelect& t) {
         EXPECT_EQ(Lobby(t.m_lobby).countScale.num().real(), 1.5);
         EXPECT_TRUE(Playing(lv::sound::snd_tick));
       }},
      {"survivor 2 accepted", {0, 11, 2, 1},
       [](CharSelect& t) {
         EXPECT_EQ(game::global.character.num().real(), 2);
         EXPECT_EQ(game::global.player.value().integer(), kObjKnux);
         const Icon icon(t.m_local);
         EXPECT_TRUE(icon.isSelected.value().truthy());
         EXPECT_EQ(icon.offset.num().real(), 3);
         EXPECT_EQ(SpriteOf(t.m_local), lv::sprite::spr_lobby_survivors);
         // Survivors share one sprite and differ by frame, the character plus one: 2 gives frame 3
         // here, and 6 gives frame 7 for the other player below.
         EXPECT_EQ(icon.image_index.num().real(), 3);
         EXPECT_EQ(icon.image_xscale.num().real(), 0);
         EXPECT_EQ(TextOf(game::global.palleteName.value()), "p2");
         EXPECT_EQ(TextOf(game::global.palleteFrom.value()), "fromp2");
         EXPECT_EQ(TextOf(game::global.palleteTo.value()), "top2");
         EXPECT_FALSE(Icon(t.m_other).isSelected.value().truthy());
         EXPECT_TRUE(Playing(lv::sound::snd_tick));
       }},
      {"survivor 4 refused", {0, 11, 4, 0},
       [](CharSelect& t) {
         // A refusal marks the character as taken: 4 is no longer free, its neighbour 3 still is,
         // and the local pick stays at -1.
         EXPECT_FALSE(Free(4));
         EXPECT_TRUE(Free(3));
         EXPECT_EQ(game::global.character.num().real(), -1);
         EXPECT_FALSE(Icon(t.m_local).isSelected.value().truthy());
         EXPECT_TRUE(Playing(lv::sound::snd_refused));
       }},
      {"killer 1 accepted", {0, 12, 1, 1},
       [](CharSelect& t) {
         // A killer is character 0 whatever its kind; the kind goes into exeCharacter and picks
         // the object and the portrait sprite, so the frame stays 0.
         EXPECT_EQ(game::global.character.num().real(), 0);
         EXPECT_EQ(game::global.exeCharacter.num().real(), 1);
         EXPECT_EQ(game::global.player.value().integer(), game::killer::kObjects[1]);
         EXPECT_EQ(SpriteOf(t.m_local), lv::sprite::spr_killer_portrait[1]);
         EXPECT_EQ(Icon(t.m_local).image_index.num().real(), 0);
         EXPECT_EQ(TextOf(game::global.palleteName.value()), "p41");
       }},
      {"the killer's choice", Join({{0, 10}, U16(9), {3}}),
       [](CharSelect& t) {
         const lv::PlayerRecord r(kwl::Place::Of(RecordOf(kKiller)));
         EXPECT_EQ(r.character.num().real(), 0);
         EXPECT_EQ(r.exeCharacter.num().real(), 3);
         // A killer's kind is no survivor number: kind 3 must not use up survivor 3.
         for (int c = 1; c <= 6; ++c) EXPECT_TRUE(Free(c)) << c;
         EXPECT_EQ(SpriteOf(t.m_killer), lv::sprite::spr_killer_portrait[3]);
         EXPECT_TRUE(Icon(t.m_killer).isSelected.value().truthy());
         EXPECT_EQ(Icon(t.m_killer).image_xscale.num().real(), 0);
         EXPECT_FALSE(Icon(t.m_other).isSelected.value().truthy());
       }},
      {"another survivor's choice", Join({{0, 10}, U16(5), {6}}),
       [](CharSelect& t) {
         EXPECT_EQ(lv::PlayerRecord(kwl::Place::Of(RecordOf(kOther))).character.num().real(), 6);
         EXPECT_FALSE(Free(6));
         EXPECT_EQ(SpriteOf(t.m_other), lv::sprite::spr_lobby_survivors);
         EXPECT_EQ(Icon(t.m_other).image_index.num().real(), 7);
         EXPECT_TRUE(Playing(lv::sound::snd_tick));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset();
    EXPECT_FALSE(Deliver(k.message));
    EXPECT_EQ(Client().state.num().real(), game::client_state::kCharSelect);
    k.check(*this);
  }
}

// Messages the handler must leave without effect: relayed ones, a player it
// does not know, characters outside their side's range, missing fields.
TEST_F(CharSelect, RelayedUnknownAndOutOfRangeMessagesChangeNothing) {
  // Survivors run from 1 to 6 and killers from 0 to 3, so 0, 7 and 4 sit just outside. 200 and 255
  // are out of range both as unsigned bytes and as signed ones (-56 and -1). The 200 comes as a
  // refusal, which must not mark a character that does not exist.
  const ByteList cases[] = {
      {1, 22, 2},
      {1, 11, 2, 1},
      {1, 12, 1, 1},
      Join({{1, 10}, U16(5), {2}}),
      {1, 13},
      Join({{0, 10}, U16(77), {2}}),
      Join({{0, 10}, U16(5), {0}}),
      Join({{0, 10}, U16(5), {7}}),
      Join({{0, 10}, U16(9), {4}}),
      {0, 11, 0, 1},
      {0, 11, 7, 1},
      {0, 11, 200, 0},
      {0, 12, 4, 1},
      {0, 12, 255, 1},
      {0, 99, 1, 2},
  };
  for (const ByteList& message : cases) {
    SCOPED_TRACE(testing::PrintToString(message));
    Reset();
    // The match's start would replace this 2 with 3, so a relayed 13 that got through would show
    // below.
    Lobby(m_lobby).state = 2;
    EXPECT_FALSE(Deliver(message));
    EXPECT_EQ(game::global.character.num().real(), -1);
    EXPECT_EQ(game::global.exeCharacter.num().real(), -1);
    EXPECT_EQ(TextOf(game::global.palleteName.value()), "before");
    for (int c = 1; c <= 6; ++c) EXPECT_TRUE(Free(c)) << c;
    for (CInstance* icon : {m_local, m_other, m_killer}) EXPECT_FALSE(Icon(icon).isSelected.value().truthy());
    EXPECT_EQ(Lobby(m_lobby).state.num().real(), 2);
    EXPECT_EQ(Client().state.num().real(), game::client_state::kCharSelect);
    EXPECT_FALSE(Playing(lv::sound::snd_tick));
    EXPECT_FALSE(Playing(lv::sound::snd_refused));
  }
}

// A fresh run's unlockables own no palettes yet: an accepted pick keeps the
// palette it had instead of failing.
TEST_F(CharSelect, APickWithoutAnOwnedPaletteKeepsThePalette) {
  struct Unlockables : kwl::View {
    Unlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
    Field<"palettes"> palettes{*this};
  };
  // The table exists but is empty here, unlike in the next fixture, where the variable holds no
  // table at all.
  kwl::Call(kwl::kFn<"ds_map_clear">, Unlockables().palettes.value());
  EXPECT_FALSE(Deliver({0, 11, 3, 1}));
  EXPECT_EQ(game::global.character.num().real(), 3);
  EXPECT_EQ(TextOf(game::global.palleteName.value()), "before");
}

// Unlockables that have not made their palette table yet (a first run whose
// table is still to come): the pick is taken, the palette stays.
class CharSelectBeforeThePalettes : public CharSelect {
 protected:
  bool OwnsPalettes() const override { return false; }
};

TEST_F(CharSelectBeforeThePalettes, APickKeepsThePalette) {
  EXPECT_FALSE(Deliver({0, 12, 2, 1}));
  EXPECT_EQ(game::global.exeCharacter.num().real(), 2);
  EXPECT_EQ(TextOf(game::global.palleteName.value()), "before");
}

// The announce follows the local exeCharacter when the local player is the killer, and the
// killer's record otherwise. The first case sets them apart, 2 locally against 1 in the record,
// and expects 2. A missing record or a -1 in it leaves the start silent, yet the match still
// begins.
TEST_F(CharSelect, TheMatchStartsWithTheKillersAnnounce) {
  struct Case {
    const char* what;
    double localCharacter, localKiller, recordKiller;
    bool hasRecord;
    int announced;  // killer character, -1 none
  };
  const Case cases[] = {
      {"local killer", 0, 2, 1, true, 2},
      {"another killer", 3, -1, 1, true, 1},
      {"another killer without its record", 3, -1, 1, false, -1},
      {"another killer without a killer character", 3, -1, -1, true, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset();
    game::global.character = k.localCharacter;
    game::global.exeCharacter = k.localKiller;
    if (k.hasRecord) {
      lv::PlayerRecord(kwl::Place::Of(RecordOf(kKiller))).exeCharacter = k.recordKiller;
    } else {
      kwl::Call(kwl::kFn<"ds_map_delete">, Client().players.value(), kKiller);
    }
    EXPECT_FALSE(Deliver({0, 13}));
    EXPECT_EQ(Client().state.num().real(), game::client_state::kMatch);
    EXPECT_EQ(Lobby(m_lobby).state.num().real(), 3);
    // Checking all four sounds also catches a second announce; with -1 no index matches, so all
    // must be silent.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Playing(lv::sound::snd_announce[i]), i == k.announced) << i;
  }
}

}  // namespace
