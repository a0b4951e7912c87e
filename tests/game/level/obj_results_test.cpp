// The results screen: the request for the records, the music of the result,
// the black cover, and each card's layout by record type (the texts it
// writes, read through a stand-in for the sprite-font script).
#include "game/level/level_fixture.h"
#include "game/script_double.h"
#include "game/instances.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"

namespace {

using gametest::LevelTest;
using gametest::TextOf;
using kwl::Value;
namespace lv = game::level;

constexpr int kResultsAlarmEvent = 2, kResultsDrawEvent = 8;

// One call of the text script, from its arguments 0 to 3; further arguments are dropped.
struct ResultsWritten {
  double x, y;
  std::string text;
  double colour;
};
std::vector<ResultsWritten> g_written;

RValue* TextDouble(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  const auto arg = [&](int i) { return i < argc ? Value::Of(*args[i]) : Value(); };
  const Value text = arg(2);
  // TextOf is reached only for strings. A number passed without conversion is recorded as "<not
  // text>", so the layout comparison fails on it.
  g_written.push_back({arg(0).num().real(), arg(1).num().real(),
                       RValue_Kind(&text) == VALUE_STRING ? TextOf(text) : "<not text>", arg(3).num().real()});
  return result;
}

using Card = game::level::ResultsCard;
struct ResultsScreenView : kwl::View {
  using View::View;
  Field<"index"> index{*this};
  Field<"showBlack"> showBlack{*this};
  Field<"result"> result{*this};
  Field<"timeMin"> timeMin{*this};
};

class ResultsScreen : public LevelTest {
 protected:
  // The figures all differ from each other, so a text in the wrong column shows which field it
  // came from. `blend` is also the colour the grey card's texts are expected in.
  static CInstance* MakeCard(int type, double blend) {
    CInstance* card = Make(lv::object::obj_results_icon, 3, 33);
    const Card c(card);
    c.type = type;
    c.image_blend = blend;
    c.icon = kwl::SpriteRef(lv::sprite::spr_hud_health);
    c.nick = "nick";
    c.kills = 4;
    c.damage = 120;
    c.rings = 9;
    c.stun_time = 6;
    c.surv_time = 59;
    c.danger_time = 0;
    c.hp_restored = 30;
    c.damage_taken = 45;
    c.stuns = 2;
    return card;
  }
  // What one draw of the card wrote, as "x:text".
  static std::vector<std::string> DrawCard(CInstance* card) {
    g_written.clear();
    Instance_PerformEvent(card, card, kResultsDrawEvent, 0);
    std::vector<std::string> out;
    // Only x and text are kept, so the layout cases pin columns and order but not rows or colours.
    // x is cut to a whole number.
    for (const ResultsWritten& w : g_written) out.push_back(std::to_string(int(w.x)) + ":" + w.text);
    return out;
  }
};

TEST_F(ResultsScreen, TheScreenAsksForTheRecordsAndStartsCovered) {
  // Has to exist before Make, because the request is sent while the screen is being created.
  gametest::MessageRecorder recorder;
  CInstance* screen = Make(lv::object::obj_results);
  const ResultsScreenView s(screen);
  EXPECT_EQ(s.index.num().real(), 0);
  EXPECT_TRUE(s.showBlack.value().truthy());
  EXPECT_EQ(s.result.num().real(), 0);
  EXPECT_EQ(s.timeMin.num().real(), 0);
  ASSERT_EQ(gametest::Recorded().messages.size(), 1u);
  EXPECT_EQ(gametest::Recorded().messages[0], (std::vector<int>{0, 135}));
}

// The result banner, drawn where the room places the screen, says the result
// whole on the screen, above the first card and clear of the match clock.
TEST_F(ResultsScreen, TheBannerStandsOnScreenAboveTheCardsAndBesideTheClock) {
  try {
    Room_Goto(lv::room_results);
    // Room_Goto only requests the change; the room's instances, and with them the screen looked up
    // below, exist once it is applied.
    Run_ApplyRoomChange();
  } catch (QkKwLException&) {
    FAIL() << "script error entering the room";
  }
  CInstance* screen = gametest::InstancesOf(lv::object::obj_results).at(0);
  kwl::Frame frame("test", nullptr, nullptr);
  const Value banner = kwl::SpriteRef(lv::sprite::spr_results_banner);
  // A sprite is drawn with its origin on the instance's position, so the edge lies one offset
  // before it: at x 100 with an offset of 40, the left edge is at 60.
  const double left = screen->i_x - kwl::Call(kwl::kFn<"sprite_get_xoffset">, banner).num().real();
  const double top = screen->i_y - kwl::Call(kwl::kFn<"sprite_get_yoffset">, banner).num().real();
  const double right = left + kwl::Call(kwl::kFn<"sprite_get_width">, banner).num().real();
  const double bottom = top + kwl::Call(kwl::kFn<"sprite_get_height">, banner).num().real();
  EXPECT_GE(left, 0);
  EXPECT_GE(top, 0);
  EXPECT_LE(bottom, 33) << "over the first card";
  EXPECT_LE(right, 224) << "over the clock";
}

TEST_F(ResultsScreen, EachCardWritesItsLayout) {
  gametest::ScriptDouble text("kwl_Script_scr_text_spr", TextDouble);
  struct Case {
    int type;
    std::vector<std::string> written;
  };
  // Type 1 is type 0 plus the survival time at 206, while 2 and 4 share one layout. With
  // MakeCard's figures, surv_time 59 reads "0:59" and danger_time 0 reads "0:00", but stun_time
  // stays in plain seconds as "6 sec.". The nick is written last in each.
  const Case cases[] = {
      {0, {"50:4", "86:120", "119:9", "155:6 sec.", "37:nick"}},
      {1, {"50:4", "86:120", "119:9", "155:6 sec.", "206:0:59", "37:nick"}},
      {2, {"50:0:59", "95:0:00", "135:9", "171:30", "200:45", "229:2", "37:nick"}},
      {4, {"50:0:59", "95:0:00", "135:9", "171:30", "200:45", "229:2", "37:nick"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    CInstance* card = MakeCard(k.type, 16777215);
    EXPECT_EQ(DrawCard(card), k.written);
  }
}

TEST_F(ResultsScreen, TimesAreMinutesAndTwoDigitSeconds) {
  gametest::ScriptDouble text("kwl_Script_scr_text_spr", TextDouble);
  // 125 is 2 x 60 + 5, so the 5 needs its leading zero; 3600 stays at 60 minutes, as there is no
  // hours part.
  const std::pair<double, const char*> cases[] = {{125, "2:05"}, {7, "0:07"}, {3600, "60:00"}, {0, "0:00"}};
  for (const auto& [seconds, shown] : cases) {
    CInstance* card = MakeCard(2, 16777215);
    Card(card).surv_time = seconds;
    const auto written = DrawCard(card);
    ASSERT_FALSE(written.empty());
    // The survival time is the first text a type 2 card writes, at x 50.
    EXPECT_EQ(written[0], std::string("50:") + shown);
  }
}

TEST_F(ResultsScreen, AGreyCardWritesGreyAndTheKillersPortraitTurns) {
  gametest::ScriptDouble text("kwl_Script_scr_text_spr", TextDouble);
  CInstance* card = MakeCard(0, 8421504);
  DrawCard(card);
  // Without this, a card that wrote nothing would pass the colour loop below.
  ASSERT_FALSE(g_written.empty());
  for (const ResultsWritten& w : g_written) EXPECT_EQ(w.colour, 8421504) << w.text;
  // Each draw moves the frame on by 0.15, so the number of DrawCard calls matters here; the type 3
  // card below stays at 0.
  EXPECT_NEAR(Card(card).frame.num().real(), 0.15, 1e-9);
  DrawCard(card);
  EXPECT_NEAR(Card(card).frame.num().real(), 0.30, 1e-9);
  CInstance* survivor = MakeCard(3, 8421504);
  DrawCard(survivor);
  EXPECT_EQ(Card(survivor).frame.num().real(), 0);
}

std::vector<int> g_music;
RValue* MusicDouble(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  // A call without arguments is recorded as -1, so it still counts as a call.
  g_music.push_back(argc > 0 ? Value::Of(*args[0]).integer() : -1);
  return result;
}

TEST_F(ResultsScreen, TheMusicFollowsTheResult) {
  gametest::ScriptDouble music("kwl_Script_scr_play_music", MusicDouble);
  CInstance* screen = Make(lv::object::obj_results);
  // Results 0 to 2 each play their own entry of snd_results, exactly once. 3 and -1 lie just
  // outside that range on either side and must play nothing.
  const std::pair<int, std::vector<int>> cases[] = {{0, {lv::sound::snd_results[0]}},
                                                    {1, {lv::sound::snd_results[1]}},
                                                    {2, {lv::sound::snd_results[2]}},
                                                    {3, {}},
                                                    {-1, {}}};
  for (const auto& [result, played] : cases) {
    SCOPED_TRACE(result);
    // One screen serves all cases, so this drops what earlier cases, or making the screen, have
    // recorded.
    g_music.clear();
    ResultsScreenView(screen).result = result;
    Instance_PerformEvent(screen, screen, kResultsAlarmEvent, 0);
    EXPECT_EQ(g_music, played);
  }
}

}  // namespace
