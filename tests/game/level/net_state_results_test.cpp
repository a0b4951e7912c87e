// The results state: each record becomes a card of the results room, stacked
// in arrival order, with its icon by record type; the screen's match time,
// banner, music delay and the backdrop's black and white follow the records.
#include <cstring>

#include "game/level/level_fixture.h"
#include "runtime/run/room_flow.h"

namespace {

using gametest::LevelTest;
using gametest::TextOf;
using kwl::Value;
using ByteList = std::vector<uint8_t>;
namespace lv = game::level;

using Card = game::level::ResultsCard;
// A view holds no values of its own: a temporary Screen() reads and writes the live results
// object, so what one assigns the next one sees.
struct Screen : kwl::View {
  Screen() : View(kwl::Place::Target(lv::object::obj_results)) {}
  Field<"index"> index{*this};
  Field<"timeMin"> timeMin{*this};
  Field<"timeSec"> timeSec{*this};
  Field<"showBlack"> showBlack{*this};
  Field<"result"> result{*this};
  Field<"alarm"> alarm{*this};
};
struct Backdrop : kwl::View {
  Backdrop() : View(kwl::Place::Target(lv::object::obj_lobby_prolet)) {}
  Field<"blackwhite"> blackwhite{*this};
};

struct RecordSpec {
  std::string nick = "nick";
  int character = 1, result = 1, time = 125, greyed = 0, type = 3;
  int rings = 7, kills = 2, damage = 30, damageTaken = 40, stunTime = 5, stuns = 3, hpRestored = 20;
  // Both times count sixtieths of a second, and the card holds whole seconds: 600 becomes 10, and
  // 7259.5 / 60 = 120.99 becomes 120, so the fraction is dropped, not rounded.
  double survTime = 7259.5, dangerTime = 600;
};

class ResultsState : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (HasFatalFailure()) return;
    // Room_Goto just asks for the room; the change happens in Run_ApplyRoomChange, and the results
    // object that the lines below write to exists only after it.
    Room_Goto(lv::room_results);
    Run_ApplyRoomChange();
    ASSERT_EQ(Count(lv::object::obj_results), 1);
    // What the results screen's own Create event starts from.
    Screen().index = 0;
    // These two start opposite to what a record (showBlack) or a loss (blackwhite) sets, so that
    // the change can be seen.
    Screen().showBlack = true;
    Backdrop().blackwhite = false;
    Client().state = game::client_state::kResults;
  }
  static ByteList F64(double v) {
    ByteList out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
  }
  // The order and widths here are the record's layout and must match what the handler reads. A
  // character of -1 travels as the byte 255 and has to be read back as signed.
  static ByteList Message(const RecordSpec& r) {
    return Join({{0, 134}, Text(r.nick), {uint8_t(int8_t(r.character)), uint8_t(r.result)}, U16(r.time),
                 {uint8_t(r.greyed), uint8_t(r.type)}, U16(r.rings), U16(r.kills), U16(r.damage),
                 U16(r.damageTaken), U16(r.stunTime), U16(r.stuns), U16(r.hpRestored), F64(r.survTime),
                 F64(r.dangerTime)});
  }
  // With fewer than n + 1 cards instance_find finds none and the result is null, which the callers
  // check before they read a card.
  static CInstance* CardNumber(int n) {
    const Value v = kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(lv::object::obj_results_icon), n);
    return CInstance_Find(int32_t(v.num().real()));
  }
};

TEST_F(ResultsState, EachRecordIsACardBelowTheLast) {
  const char* nicks[] = {"first", "second", "third", "fourth"};
  for (const char* nick : nicks) {
    RecordSpec r;
    r.nick = nick;
    EXPECT_FALSE(Deliver(Message(r)));
  }
  ASSERT_EQ(Count(lv::object::obj_results_icon), 4);
  EXPECT_EQ(Screen().index.num().real(), 4);
  for (int n = 0; n < 4; ++n) {
    CInstance* card = CardNumber(n);
    ASSERT_NE(card, nullptr);
    // instance_find gives creation order: the cards' order of arrival.
    const Card c(card);
    EXPECT_EQ(TextOf(c.nick.value()), nicks[n]);
    EXPECT_EQ(c.x.num().real(), 3);
    // The first card sits at 33 and each later one 30 lower: 33, 63, 93, 123.
    EXPECT_EQ(c.y.num().real(), 33 + 30 * n);
  }
}

TEST_F(ResultsState, ACardCarriesTheRecordsFields) {
  RecordSpec r;
  r.greyed = 1;
  Deliver(Message(r));
  const Card c(CardNumber(0));
  // 8421504 is 0x808080, mid grey, for a greyed record; the second record below, not greyed, gets
  // 16777215, 0xFFFFFF, which leaves the colours as they are.
  EXPECT_EQ(c.image_blend.num().real(), 8421504);
  const std::pair<const char*, double> fields[] = {
      {"rings", c.rings.num().real()},         {"kills", c.kills.num().real()},
      {"damage", c.damage.num().real()},       {"damage_taken", c.damage_taken.num().real()},
      {"stun_time", c.stun_time.num().real()}, {"stuns", c.stuns.num().real()},
      {"hp_restored", c.hp_restored.num().real()}, {"surv_time", c.surv_time.num().real()},
      {"danger_time", c.danger_time.num().real()}, {"type", c.type.num().real()},
  };
  // These stand in the same order as the pairs above. The values from rings to hp_restored all
  // differ, so two swapped fields would show.
  const double expected[] = {7, 2, 30, 40, 5, 3, 20, 120, 10, 3};
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i].second, expected[i]) << fields[i].first;
  // The record's 125 seconds split into 2 minutes and 5 seconds.
  EXPECT_EQ(Screen().timeMin.num().real(), 2);
  EXPECT_EQ(Screen().timeSec.num().real(), 5);
  EXPECT_FALSE(Screen().showBlack.value().truthy());
  EXPECT_EQ(Screen().result.num().real(), 1);
  EXPECT_EQ(Screen().alarm[0].value().num().real(), 4);
  r.greyed = 0;
  Deliver(Message(r));
  EXPECT_EQ(Card(CardNumber(1)).image_blend.num().real(), 16777215);
}

TEST_F(ResultsState, TheRecordTypePicksTheIcon) {
  struct Case {
    int type, character;
    int icon;  // sprite, -1: none set
    double frame;
  };
  // For type 0 the character picks one of the four killer portraits, so 7 and -1 have none; type 9
  // is not a type with an icon. These cards are still made, with icon and frame at 0.
  const Case cases[] = {
      {0, 2, lv::sprite::spr_killer_portrait[2], 0},
      {0, 7, -1, 0},
      {0, -1, -1, 0},
      {1, 3, lv::sprite::spr_hud_demonized, 3},
      {2, 3, lv::sprite::spr_hud_health, 27},
      {3, 3, lv::sprite::spr_lobby_survivors, 5},
      {4, 5, lv::sprite::spr_hud_out_of_play, 5},
      {9, 3, -1, 0},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << " character " << k.character);
    RecordSpec r;
    r.type = k.type;
    r.character = k.character;
    Deliver(Message(r));
    // Cards pile up over the cases, so the case's position is also its card's number.
    CInstance* card = CardNumber(n++);
    ASSERT_NE(card, nullptr);
    const Card c(card);
    const Value icon = c.icon.value();
    // The kind is checked as well as the value, since a reference to sprite 0 could also read as
    // 0.
    if (k.icon < 0) {
      // The card keeps what its own Create event gave it: no sprite.
      EXPECT_NE(RValue_Kind(&icon), VALUE_REF);
      EXPECT_EQ(icon.num().real(), 0);
    } else {
      EXPECT_EQ(icon.integer(), k.icon);
    }
    EXPECT_EQ(c.frame.num().real(), k.frame);
  }
}

// The results go 1, 0, 2: the 0 is the loss that turns the backdrop grey, and the 2 after it must
// not turn it back, though the banner does change. Three records also leave three fade-outs, one
// for each.
TEST_F(ResultsState, ALossTurnsTheBackdropGreyForGood) {
  RecordSpec r;
  r.result = 1;
  Deliver(Message(r));
  EXPECT_FALSE(Backdrop().blackwhite.value().truthy());
  r.result = 0;
  Deliver(Message(r));
  EXPECT_TRUE(Backdrop().blackwhite.value().truthy());
  r.result = 2;
  Deliver(Message(r));
  EXPECT_TRUE(Backdrop().blackwhite.value().truthy());
  // The banner follows the last record.
  EXPECT_EQ(Screen().result.num().real(), 2);
  EXPECT_EQ(Count(lv::object::obj_blackfadeout), 3);
}

// 133 and 135 are the neighbours of the record's id 134. A showBlack that is still true confirms
// that none was taken for a record.
TEST_F(ResultsState, OtherIdsAreOnlyPrinted) {
  for (int id : {133, 135, 2, 0}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(Deliver({0, uint8_t(id), 1, 2, 3}));
    EXPECT_NE(m_session.ConsoleText().find(std::to_string(id)), std::string::npos);
  }
  EXPECT_EQ(Count(lv::object::obj_results_icon), 0);
  EXPECT_EQ(Client().state.num().real(), game::client_state::kResults);
  EXPECT_TRUE(Screen().showBlack.value().truthy());
}

// A record cut short: the fields past the end read as undefined and are kept
// as they came; nothing fails.
TEST_F(ResultsState, AShortRecordMakesACardOfWhatItHas) {
  const ByteList full = Message(RecordSpec());
  // The shortest cut leaves just the two header bytes, and the longest stops halfway through the
  // last double; a card comes of each, four in all.
  for (size_t cut : {size_t(2), size_t(7), size_t(12), full.size() - 4}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(Deliver(ByteList(full.begin(), full.begin() + long(cut))));
  }
  EXPECT_EQ(Count(lv::object::obj_results_icon), 4);
}

}  // namespace

namespace {

// A record that arrives before the results room has started (outside the room
// of the "Results" layer) still makes its card instead of failing.
TEST_F(LevelTest, ARecordOutsideTheResultsRoomStillMakesACard) {
  Client().state = game::client_state::kResults;
  // In the results room this test would prove nothing, so it stops here if the session is already
  // there.
  ASSERT_NE(g_CurrentRoomIndex, lv::room_results);
  const double before = Count(lv::object::obj_results_icon);
  // Message belongs to the other fixture, so the record is put together by hand; the 16 zero bytes
  // are its two doubles.
  const std::vector<uint8_t> record = Join({{0, 134}, Text("early"), {2, 1}, U16(30), {0, 2}, U16(1), U16(2),
                                            U16(3), U16(4), U16(5), U16(6), U16(7), std::vector<uint8_t>(16, 0)});
  EXPECT_FALSE(Deliver(record));
  EXPECT_EQ(Count(lv::object::obj_results_icon), before + 1);
}

}  // namespace
