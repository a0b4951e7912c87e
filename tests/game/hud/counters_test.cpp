// The HUD's large numbers: one frame, leading zeros to a width (never cutting a
// longer number), left-aligned and right-aligned, 11 pixels a digit.
#include <functional>
#include <vector>

#include "../draw_recorder.h"
#include "../game_session.h"
#include "game/kwl/kwl.h"

namespace {

using gametest::DrawnSprite;
using gametest::DrawRecorder;

// Runs each counter script under a DrawRecorder and compares the sprites it recorded with the
// expected digits. The sprite's frame number is the digit itself, so a frame and a position
// describe a drawn digit completely. Drawn reads the recorder through static calls, so a recorder
// has to be alive when it is called, and a kwl::Frame is opened before any script runs.
const kwl::Script scr_counter_draw("kwl_Script_scr_counter_draw");
const kwl::Script scr_counter_draw_m("kwl_Script_scr_counter_draw_m");
const kwl::Script scr_counter_draw_s("kwl_Script_scr_counter_draw_s");
const kwl::Script scr_counter_draw_r("kwl_Script_scr_counter_draw_r");

class CountersTest : public gametest::GameTest {};

struct Digit {
  double frame, x, y;
};

// Keeps the order of drawing, which the tests rely on when they compare by index. The sprite is
// checked here, so the expected tables can leave it out.
std::vector<Digit> Drawn() {
  std::vector<Digit> out;
  for (const DrawnSprite& d : DrawRecorder::Drawn()) {
    EXPECT_EQ(d.sprite, 184);
    out.push_back({d.frame, d.x, d.y});
  }
  return out;
}

TEST_F(CountersTest, EachFormPlacesItsDigits) {
  struct Case {
    const char* what;
    // Deferred, so that building the table draws nothing and each call happens under its own
    // case's recorder.
    std::function<void()> draw;
    std::vector<Digit> digits;
  };
  // In the right-aligned form x is the place of the last digit: 42 at 100 puts the 2 at 100 and
  // the 4 at 100 - 11 = 89.
  const Case cases[] = {
      {"one frame", [] { scr_counter_draw(3, 224, 4); }, {{3, 224, 4}}},
      {"a leading zero", [] { scr_counter_draw_m(5, 244, 4, 2); }, {{0, 244, 4}, {5, 255, 4}}},
      {"longer than the width", [] { scr_counter_draw_m(123, 0, 0, 2); }, {{1, 0, 0}, {2, 11, 0}, {3, 22, 0}}},
      {"zero to three places", [] { scr_counter_draw_m(0, 0, 0, 3); }, {{0, 0, 0}, {0, 11, 0}, {0, 22, 0}}},
      {"from the left", [] { scr_counter_draw_s(42, 10, 0); }, {{4, 10, 0}, {2, 21, 0}}},
      {"to the right", [] { scr_counter_draw_r(42, 100, 0); }, {{4, 89, 0}, {2, 100, 0}}},
      {"one digit to the right", [] { scr_counter_draw_r(7, 100, 0); }, {{7, 100, 0}}},
  };
  kwl::Frame frame("counters test", nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawRecorder recorder;
    c.draw();
    const std::vector<Digit> drawn = Drawn();
    // Ends the test on a wrong count, as the loop below indexes both lists by the same i.
    ASSERT_EQ(drawn.size(), c.digits.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].frame, c.digits[i].frame) << i;
      EXPECT_EQ(drawn[i].x, c.digits[i].x) << i;
      EXPECT_EQ(drawn[i].y, c.digits[i].y) << i;
    }
  }
}

// A digit count a script gives is bounded before it drives the padding: a huge
// one draws 64 zeros before the value, not a million.
TEST_F(CountersTest, AHugeDigitCountDrawsABoundedRowOfZeros) {
  kwl::Frame frame("counters test", nullptr, nullptr);
  DrawRecorder recorder;
  scr_counter_draw_m(7, 0, 0, 1e6);
  const std::vector<Digit> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 65u);
  EXPECT_EQ(drawn[63].frame, 0);
  EXPECT_EQ(drawn[64].frame, 7);
  // The value follows the zeros without a gap: 64 places of 11 pixels put it at x 704.
  EXPECT_EQ(drawn[64].x, 64 * 11);
}

}  // namespace
