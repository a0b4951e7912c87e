// The fear warning: its line and measures, the fade in while the player stays
// and out once it moves (or the last minute begins, or the player is dead),
// the slow it keeps up, and the marker that shows as the player comes near.
#include <algorithm>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/player/player.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_player_warning_Draw_75(CInstance* self, CInstance* other);
void kwl_Object_obj_warning_Step_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

constexpr int32_t kWarning = 232, kMarker = 233;

struct Warning : kwl::View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"moved"> moved{*this};
  Field<"text"> text{*this};
  Field<"textLen"> textLen{*this};
  Field<"textWidth"> textWidth{*this};
  Field<"timer"> timer{*this};
  Field<"terraria"> terraria{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

int s_slows = 0;
RValue* CountSlow(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++s_slows;
  return result;
}

const std::vector<std::string> kLines = {"the fear of leaving the shelter has shackled you",
                                         "your legs refuse to move...",
                                         "you try to be careful about your movements",
                                         "the fear of unknown disarms you",
                                         "your limbs are cramping with fear...",
                                         "you feel way too immobilized"};

void Draw(CInstance* w) {
  kwl::Frame frame("test", w, w);
  kwl_Object_obj_player_warning_Draw_75(w, w);
}

TEST_F(SceneTest, TheWarningFadesInWhileThePlayerStaysAndOutOnceItMoves) {
  ScriptDouble slow("kwl_Script_scr_player_slow", CountSlow);
  StandOnFloor(kTails, 500);
  game::match.timeMinutes = 3;
  CInstance* w = Instance_CreateDepth(kWarning, 0, nullptr, nullptr, 0, 0);
  const Warning warning(w);
  const std::string text = kwl::Value(warning.text.value()).str->text;
  EXPECT_NE(std::find(kLines.begin(), kLines.end(), text), kLines.end()) << text;
  EXPECT_EQ(Num(warning.textLen), double(text.size()));
  EXPECT_EQ(Num(warning.textWidth), 8.0 * text.size());
  warning.terraria = false;
  s_slows = 0;
  for (int f = 0; f < 10; ++f) Draw(w);
  EXPECT_NEAR(Num(warning.fade), 0.16, 1e-9);
  EXPECT_EQ(Num(warning.timer), 5);
  EXPECT_EQ(s_slows, 10);
  warning.moved = true;
  const double id = w->i_id;
  for (int f = 0; f < 10; ++f) Draw(w);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(kwl::instance_exists(kwl::Value(id)));
  Draw(w);
  EXPECT_FALSE(kwl::instance_exists(kwl::Value(id)));
}

TEST_F(SceneTest, AWarningInTheLastMinuteOrOfADeadPlayerNeverShows) {
  struct Case {
    const char* what;
    double minutes;
    bool dead;
  };
  const Case cases[] = {{"the last minute", 0, false}, {"a dead player", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Player p(StandOnFloor(kAmy, 500));
    p.isDead = c.dead;
    game::match.timeMinutes = c.minutes;
    CInstance* w = Instance_CreateDepth(kWarning, 0, nullptr, nullptr, 0, 0);
    const double id = w->i_id;
    Draw(w);
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_FALSE(kwl::instance_exists(kwl::Value(id)));
    ClearScene();
  }
}

// The line's letters as the warning draws them: one call of the text script a
// character, where it puts each.
struct WarningLetter {
  double x, y, colour, alpha;
  std::string text;
};
std::vector<WarningLetter> s_warningLetters;
RValue* RecordWarningLetter(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  WarningLetter l{argc > 0 ? RValue_ToReal(args[0]) : -1, argc > 1 ? RValue_ToReal(args[1]) : -1,
                  argc > 3 ? RValue_ToReal(args[3]) : -1, argc > 4 ? RValue_ToReal(args[4]) : -1, ""};
  if (argc > 2 && RValue_Kind(args[2]) == VALUE_STRING) l.text = args[2]->str->text;
  s_warningLetters.push_back(l);
  return result;
}

// The line stands centred on x 240 of the GUI layer, 160 down, each character
// 8 pixels from the one before and shaken on its own (up to 2 pixels across, a
// pixel up or down), in red at the warning's fade: for the 27 characters of
// "your legs refuse to move..." the first near x 140, the last near 348.
TEST_F(SceneTest, TheLineStandsCentredOnTheGuiLayerLetterByLetter) {
  ScriptDouble slow("kwl_Script_scr_player_slow", CountSlow);
  ScriptDouble text("kwl_Script_scr_text_spr", RecordWarningLetter);
  StandOnFloor(kTails, 500);
  game::match.timeMinutes = 3;
  CInstance* w = Instance_CreateDepth(kWarning, 0, nullptr, nullptr, 0, 0);
  const Warning warning(w);
  warning.terraria = false;
  const std::string line = "your legs refuse to move...";
  warning.text = line.c_str();
  warning.textLen = double(line.size());
  warning.textWidth = 8.0 * double(line.size());
  for (int frame = 0; frame < 20; ++frame) {
    s_warningLetters.clear();
    Draw(w);
    ASSERT_EQ(s_warningLetters.size(), line.size());
    const double fade = Num(warning.fade);
    for (size_t i = 0; i < line.size(); ++i) {
      const WarningLetter& l = s_warningLetters[i];
      SCOPED_TRACE(std::to_string(frame) + ": character " + std::to_string(i + 1));
      EXPECT_EQ(l.text, line.substr(i, 1));
      const double at = 240 - 216 / 2 + 8 * double(i + 1);
      EXPECT_GE(l.x, at - 2);
      EXPECT_LE(l.x, at + 2);
      EXPECT_GE(l.y, 159);
      EXPECT_LE(l.y, 161);
      EXPECT_EQ(l.colour, 255);
      EXPECT_EQ(l.alpha, fade);
    }
    EXPECT_NEAR(s_warningLetters.front().x, 140, 2);
    EXPECT_NEAR(s_warningLetters.back().x, 348, 2);
  }
}

TEST_F(SceneTest, TheMarkerShowsAsThePlayerComesNear) {
  const game::Player p(StandOnFloor(kKnux, 500));
  CInstance* marker = Instance_CreateDepth(kMarker, 0, nullptr, nullptr, 0, 0);
  const Warning m(marker);
  m.image_alpha = 0.25;
  kwl::Frame frame("test", marker, marker);
  // Far away: nothing; with no sprite the distance is to the marker's point.
  m.x = 500;
  m.y = Num(p.y) - 400;
  kwl_Object_obj_warning_Step_0(marker, marker);
  EXPECT_EQ(Num(m.image_alpha), 0);
  m.x = Num(p.x);
  m.y = Num(p.y);
  kwl_Object_obj_warning_Step_0(marker, marker);
  EXPECT_EQ(Num(m.image_alpha), 1);
  game::global.player = kwl::Noone();
  m.image_alpha = 0.25;
  kwl_Object_obj_warning_Step_0(marker, marker);
  EXPECT_EQ(Num(m.image_alpha), 0.25);
}

}  // namespace
}  // namespace gametest
