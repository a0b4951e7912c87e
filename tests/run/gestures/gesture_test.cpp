// Touch gestures through a running game: fingers fed to the input state step by
// step (a touch screen's fingers are pointer devices 0..9 with button 1 down),
// a clock of 60 steps a second, and an object with every gesture event that
// records what it receives. Thresholds are the defaults (0.1 inch at the 96
// dots per inch assumed without a display: 9.6 pixels; drag time 160 ms,
// double-tap time 100 ms; flick speed 2 inches a second).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run/run_fixture.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/gesture_settings.h"
#include "runtime/platform/gui_transform.h"
#include "runtime/platform/timing.h"
#include "runtime/script/function_registry.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/gestures/gesture_events.h"
#include "runtime/run/gestures/gesture_step.h"
#include "runtime/run/instance_create.h"

namespace {

constexpr int64_t kStep = 16667;
int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

// What one event saw: its number (global events + 64), the instance it ran
// on, and its map.
struct Seen {
  int32_t number;
  int32_t instance;
  std::map<std::string, double> map;
};
std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

void Record(int32_t number, CInstance* self) {
  Seen seen{number, CInstance_GetId(reinterpret_cast<QkObjectBase*>(self)), {}};
  for (int32_t i = 0; i < DsMap_Size(g_EventDataMap); ++i) {
    const RValue* v = DsMap_ValueAt(g_EventDataMap, i);
    seen.map[DsMap_KeyAt(g_EventDataMap, i)] = v != nullptr ? v->real : 0;
  }
  Log().push_back(seen);
}

// When set, the instance tap event makes another obj_g where self stands.
bool s_makeOnTap = false;

// Rows 0..12 the instance events, 13..25 the global ones.
template <int Row>
void GestureFn(CInstance* self, CInstance*) {
  Record(Row < 13 ? Row : Row - 13 + 64, self);
  if (Row == kGestureEventTap && s_makeOnTap) Instance_CreateDepth(0, 0, nullptr, nullptr, self->i_x, self->i_y);
}
template <int... Rows>
std::vector<ScriptTableRow> MakeRows(std::integer_sequence<int, Rows...>) {
  return {KwlRow("kwl_Object_obj_g_Gesture", GestureFn<Rows>, nullptr)...};
}
ScriptTableRow* Rows() {
  static std::vector<ScriptTableRow> rows = MakeRows(std::make_integer_sequence<int, 26>());
  return rows.data();
}
const CompiledCodeModule* GestureModule() {
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 26, nullptr, nullptr, Rows(), nullptr};
  return &module;
}

class Gestures : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    CompiledCode_SetModule(GestureModule());
    Log().clear();
    s_makeOnTap = false;
    g_GestureSettings = GestureSettings{};
    s_now = 1000000;
    g_GestureClock = FakeClock;
    m_savedClient[0] = g_ClientWidth;
    m_savedClient[1] = g_ClientHeight;
    m_savedClient[2] = g_DeviceWidth;
    m_savedClient[3] = g_DeviceHeight;
    g_ClientWidth = g_DeviceWidth = 320;
    g_ClientHeight = g_DeviceHeight = 240;
    std::copy(g_GuiTransform, g_GuiTransform + 16, m_savedGui);
  }
  void TearDown() override {
    Gesture_Shutdown();
    g_GestureClock = Timing_GetMicroseconds;
    g_GestureSettings = GestureSettings{};
    g_ClientWidth = m_savedClient[0];
    g_ClientHeight = m_savedClient[1];
    g_DeviceWidth = m_savedClient[2];
    g_DeviceHeight = m_savedClient[3];
    std::copy(m_savedGui, m_savedGui + 16, g_GuiTransform);
    RunTrace::TearDown();
  }

  // A game whose obj_g has every gesture event and a 100 x 100 box.
  static void AddGestureObject(orvbuild::GameFileBuilder& b) {
    b.header().project = "Gestures";
    b.header().fps = 60.0f;
    for (int r = 0; r < 26; ++r) b.add_code("kwl_Object_obj_g_Gesture_" + std::to_string(r));
    b.add_sprite(0, "spr_box", 100, 100, 1, {orvbuild::Shape::Rect});
    orvbuild::Object& g = b.add_object(0, "obj_g");
    g.sprite = 0;
    for (int n = 0; n < 13; ++n) {
      g.on(gamedata::EV_GESTURE, n, n);
      g.on(gamedata::EV_GESTURE, n + 64, n + 13);
    }
  }

  // That game with one instance at (100, 100).
  void StartGame(bool withTarget = true) {
    orvbuild::GameFileBuilder b;
    AddGestureObject(b);
    orvbuild::Room& room = b.add_room(0, "room0", 320, 240);
    room.place(0, withTarget ? 100 : 250, withTarget ? 100 : 200);
    Start(b);
    // GUI positions are half the window's.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(half, half + 16, g_GuiTransform);
    Log().clear();
  }

  // One step with the fingers down at the positions given (device: x, y);
  // every other device is up.
  void Step(const std::map<int, std::pair<int, int>>& down) {
    for (int d = 0; d < 10; ++d) {
      const auto it = down.find(d);
      const bool isDown = it != down.end();
      if (isDown) IO_DevicePositionEvent(d, it->second.first, it->second.second);
      if (isDown != m_down[d]) IO_DeviceButtonEvent(d, 1, isDown);
      m_down[d] = isDown;
    }
    IO_StepInput();
    Run_Step();
    s_now += kStep;
  }
  void Hold(int steps, const std::map<int, std::pair<int, int>>& down) {
    for (int i = 0; i < steps; ++i) Step(down);
  }
  void Up(int steps = 1) { Hold(steps, {}); }

  // The instance events seen (global ones are left out), in order.
  static std::vector<int32_t> InstanceEvents() {
    std::vector<int32_t> out;
    for (const Seen& s : Log()) {
      if (s.number < 64) out.push_back(s.number);
    }
    return out;
  }
  static const Seen* First(int32_t number) {
    for (const Seen& s : Log()) {
      if (s.number == number) return &s;
    }
    return nullptr;
  }

  bool m_down[10] = {};
  int32_t m_savedClient[4] = {};
  float m_savedGui[16] = {};
};

TEST_F(Gestures, ATapIsReportedWhenTheFingerLifts) {
  StartGame();
  Hold(2, {{0, {150, 160}}});
  EXPECT_TRUE(Log().empty());
  Up();
  ASSERT_EQ(InstanceEvents(), std::vector<int32_t>{kGestureEventTap});
  const Seen& tap = *First(kGestureEventTap);
  EXPECT_EQ(tap.instance, 100001);
  EXPECT_EQ(tap.map.at("tapcount"), 1);
  EXPECT_EQ(tap.map.at("touch"), 0);
  EXPECT_EQ(tap.map.at("rawposX"), 150);
  EXPECT_EQ(tap.map.at("posY"), 160);
  EXPECT_EQ(tap.map.at("guiposX"), 75);
  // The first tap carries a previous position of (0, 0).
  EXPECT_EQ(tap.map.at("rawdiffX"), 150);
  EXPECT_EQ(tap.map.at("rawdiffY"), 160);
  EXPECT_EQ(tap.map.size(), 21u);
  // The global tap ran too, on the same instance.
  ASSERT_NE(First(kGestureEventTap + 64), nullptr);
  Up(10);
  EXPECT_EQ(InstanceEvents().size(), 1u);
}

TEST_F(Gestures, ASecondTapCloseByIsADoubleTap) {
  StartGame();
  Hold(2, {{0, {150, 150}}});
  Up(2);
  Hold(2, {{0, {155, 152}}});  // 5.4 px from the first press, 66 ms after its tap
  Up();
  EXPECT_EQ(InstanceEvents(),
            (std::vector<int32_t>{kGestureEventTap, kGestureEventTap, kGestureEventDoubleTap}));
  EXPECT_EQ(Log()[2].map.at("tapcount"), 2);
  EXPECT_EQ(First(kGestureEventDoubleTap)->map.at("rawposX"), 155);
}

TEST_F(Gestures, TapsTooFarOrTooLateAreSingleTaps) {
  StartGame();
  const struct {
    const char* name;
    int gapSteps;
    int x;
  } cases[] = {{"too far (20 px)", 2, 170}, {"too late (116 ms)", 7, 150}};
  for (const auto& c : cases) {
    Log().clear();
    Hold(2, {{0, {150, 150}}});
    Up(c.gapSteps);
    Hold(2, {{0, {c.x, 150}}});
    Up(12);
    EXPECT_EQ(InstanceEvents(), (std::vector<int32_t>{kGestureEventTap, kGestureEventTap})) << c.name;
    EXPECT_EQ(Log().back().map.at("tapcount"), 1) << c.name;
  }
}

TEST_F(Gestures, WithoutTapCountingASingleTapWaitsOutTheDoubleTapTime) {
  StartGame();
  g_GestureSettings.tapCount = false;
  Hold(2, {{0, {150, 150}}});
  Up(5);  // 67 ms after the release: still within the double-tap time
  EXPECT_TRUE(InstanceEvents().empty());
  Up(3);
  EXPECT_EQ(InstanceEvents(), std::vector<int32_t>{kGestureEventTap});
}

TEST_F(Gestures, AFingerHeldStillBecomesADrag) {
  StartGame();
  // 160 ms is drag time: the tenth step after the press is the first beyond it.
  Hold(10, {{0, {120, 130}}});
  EXPECT_TRUE(InstanceEvents().empty());
  Hold(1, {{0, {120, 130}}});
  EXPECT_EQ(InstanceEvents(), std::vector<int32_t>{kGestureEventDragStart});
  // Dragging only in steps that moved.
  Hold(2, {{0, {120, 130}}});
  Hold(1, {{0, {122, 130}}});
  Up();
  EXPECT_EQ(InstanceEvents(), (std::vector<int32_t>{kGestureEventDragStart, kGestureEventDragging,
                                                    kGestureEventDragEnd}));
  const Seen& end = *First(kGestureEventDragEnd);
  // 2 px in the last held step: 120 px a second, 1.25 inches a second (a
  // flick is above 2).
  EXPECT_EQ(end.map.at("isflick"), 0);
  EXPECT_EQ(end.map.at("rawstartposX"), 120);
}

TEST_F(Gestures, AFastReleaseIsAFlick) {
  StartGame();
  const struct {
    int stepPixels;
    bool flick;
  } cases[] = {{20, true}, {3, false}};
  for (const auto& c : cases) {
    Log().clear();
    int x = 110;
    Hold(1, {{0, {x, 150}}});
    for (int i = 0; i < 12; ++i) Hold(1, {{0, {x += c.stepPixels, 150}}});
    Up();
    const Seen* end = First(kGestureEventDragEnd);
    ASSERT_NE(end, nullptr) << c.stepPixels;
    // 20 px in a step: 1200 px a second, 12.5 inches; 3 px: 1.9 inches.
    EXPECT_EQ(end->map.at("isflick"), c.flick ? 1 : 0) << c.stepPixels;
    EXPECT_EQ(First(kGestureEventFlick) != nullptr, c.flick) << c.stepPixels;
    Up(10);
  }
}

TEST_F(Gestures, TargetsAreThoseUnderThePoint) {
  StartGame(false);  // the instance sits at (250, 200): a tap at (150, 150) misses it
  Hold(2, {{0, {150, 150}}});
  Up();
  EXPECT_TRUE(InstanceEvents().empty());
  // The global event runs on every instance whatever was hit.
  ASSERT_NE(First(kGestureEventTap + 64), nullptr);
}

// The global event runs in the instance events' pass: an instance that the tap
// event made does not receive the same tap's global event.
TEST_F(Gestures, AnInstanceMadeByTheEventMissesItsGlobalEvent) {
  StartGame();
  s_makeOnTap = true;
  Hold(2, {{0, {150, 150}}});
  Up();
  s_makeOnTap = false;
  int32_t globalTaps = 0;
  for (const Seen& s : Log()) {
    if (s.number == kGestureEventTap + 64) ++globalTaps;
  }
  EXPECT_EQ(globalTaps, 1);
  EXPECT_EQ(InstanceEvents(), std::vector<int32_t>{kGestureEventTap});
}

TEST_F(Gestures, TwoFingersMovingApartPinchOut) {
  StartGame();
  int left = 130, right = 170;
  Hold(1, {{0, {left, 150}}, {1, {right, 150}}});
  for (int i = 0; i < 4; ++i) {
    left -= 6;
    right += 6;
    Hold(1, {{0, {left, 150}}, {1, {right, 150}}});
  }
  Up();
  std::vector<const Seen*> pinch;
  for (const Seen& s : Log()) {
    if (s.number >= kGestureEventPinchStart && s.number <= kGestureEventPinchEnd) pinch.push_back(&s);
  }
  ASSERT_GE(pinch.size(), 3u);
  EXPECT_EQ(pinch.front()->number, kGestureEventPinchStart);
  EXPECT_EQ(pinch.front()->map.at("relativescale"), 1);
  EXPECT_EQ(pinch.front()->map.at("rawmidpointX"), 150);
  for (size_t k = 1; k + 1 < pinch.size(); ++k) {
    EXPECT_EQ(pinch[k]->number, kGestureEventPinchOut);
    EXPECT_GT(pinch[k]->map.at("relativescale"), 1);
  }
  EXPECT_EQ(pinch.back()->number, kGestureEventPinchEnd);
  EXPECT_EQ(pinch.back()->map.size(), 23u);
}

TEST_F(Gestures, TwoFingersMovingOneWayNeverPinch) {
  StartGame();
  int x = 120;
  for (int i = 0; i < 8; ++i) {
    Hold(1, {{0, {x, 150}}, {1, {x + 40, 150}}});
    x += 6;
  }
  Up();
  for (const Seen& s : Log()) EXPECT_FALSE(s.number >= 6 && s.number <= 9) << s.number;
}

TEST_F(Gestures, TwoFingersTurningAroundTheirMiddleRotate) {
  StartGame();
  // 5 degrees a step around (150, 150), 50 px out: the history covers the
  // rotate time (160 ms) after ten steps, when it has turned 50 degrees.
  const double pi = 3.14159265358979;
  for (int i = 0; i <= 14; ++i) {
    const double a = i * 5 * pi / 180;
    const int dx = int(std::lround(50 * std::cos(a))), dy = int(std::lround(50 * std::sin(a)));
    Hold(1, {{0, {150 - dx, 150 - dy}}, {1, {150 + dx, 150 + dy}}});
  }
  Up();
  std::vector<const Seen*> turns;
  for (const Seen& s : Log()) {
    if (s.number >= kGestureEventRotateStart && s.number <= kGestureEventRotateEnd) turns.push_back(&s);
  }
  ASSERT_GE(turns.size(), 3u);
  EXPECT_EQ(turns.front()->number, kGestureEventRotateStart);
  EXPECT_EQ(turns.front()->map.at("rawpivotX"), 150);
  double total = 0;
  for (size_t k = 1; k + 1 < turns.size(); ++k) {
    EXPECT_EQ(turns[k]->number, kGestureEventRotating);
    EXPECT_NEAR(std::fabs(turns[k]->map.at("relativeangle")), 5, 1.5);
    total += turns[k]->map.at("relativeangle");
    EXPECT_NEAR(turns[k]->map.at("absoluteangle"), total, 1e-2);
  }
  EXPECT_EQ(turns.back()->number, kGestureEventRotateEnd);
  EXPECT_NEAR(turns.back()->map.at("absoluteangle"), total, 1e-2);
  for (const Seen& s : Log()) EXPECT_FALSE(s.number >= 6 && s.number <= 9) << "pinched at " << s.number;
}

TEST_F(Gestures, AGameWithoutGestureEventsTracksNothing) {
  orvbuild::GameFileBuilder b;
  b.header().project = "NoGestures";
  for (int r = 0; r < 26; ++r) b.add_code("kwl_Object_obj_g_Gesture_" + std::to_string(r));
  b.add_object(0, "obj_plain");
  b.add_room(0, "room0", 320, 240).place(0, 100, 100);
  Start(b);
  const int32_t maps = DsMap_LiveCount();
  Hold(2, {{0, {150, 150}}});
  Up();
  EXPECT_EQ(DsMap_LiveCount(), maps);
  EXPECT_TRUE(GestureEvents().empty());
  EXPECT_TRUE(Log().empty());
}

TEST_F(Gestures, ThresholdsAreSetAndReadInSeconds) {
  StartGame();
  const struct {
    double set, get;
  } cases[] = {{0.25, 0.25},
               {0.0000015, 0.000001},
               {-1, -1},
               // Out of the int64 range: saturated, not undefined; NaN is 0.
               {1e300, double(INT64_MAX) / 1e6},
               {-1e300, double(INT64_MIN) / 1e6},
               {std::nan(""), 0}};
  BuiltinFn set = nullptr, get = nullptr;
  Function_GetBuiltin(Function_FindBuiltin("gesture_drag_time"), nullptr, &set, nullptr);
  Function_GetBuiltin(Function_FindBuiltin("gesture_get_drag_time"), nullptr, &get, nullptr);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  for (const auto& c : cases) {
    RValue arg, result;
    RValue_SetReal(&arg, c.set);
    RValue_SetUndefined(&result);
    set(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    get(result, nullptr, nullptr, 0, nullptr);
    EXPECT_DOUBLE_EQ(result.real, c.get) << c.set;
  }
}

}  // namespace
