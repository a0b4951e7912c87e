#include "runtime/input/builtins/gesture_builtins.h"

#include "runtime/input/gesture_settings.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/arguments.h"

namespace {

GestureSettings& S() { return g_GestureSettings; }

// Seconds become whole microseconds, truncated toward zero (saturating; NaN 0).
int64_t Microseconds(RValue* args) { return Real_ToInt64(QkGetReal(args, 0) * 1000000.0); }
double Seconds(int64_t microseconds) { return double(microseconds) / 1000000.0; }

template <int64_t GestureSettings::*Field>
void SetTime(RValue&, CInstance*, CInstance*, int, RValue* args) {
  S().*Field = Microseconds(args);
}
template <float GestureSettings::*Field>
void SetFloat(RValue&, CInstance*, CInstance*, int, RValue* args) {
  S().*Field = QkGetFloat(args, 0);
}
template <int64_t GestureSettings::*Field>
void GetTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, Seconds(S().*Field));
}
template <float GestureSettings::*Field>
void GetFloat(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, double(S().*Field));
}
void SetTapCount(RValue&, CInstance*, CInstance*, int, RValue* args) { S().tapCount = QkGetBool(args, 0); }
void GetTapCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, S().tapCount ? 1 : 0);
}

using G = GestureSettings;
const BuiltinRow kRows[] = {
    {"gesture_drag_time", SetTime<&G::dragTime>, 1},
    {"gesture_drag_distance", SetFloat<&G::dragDistance>, 1},
    {"gesture_flick_speed", SetFloat<&G::flickSpeed>, 1},
    {"gesture_double_tap_time", SetTime<&G::doubleTapTime>, 1},
    {"gesture_double_tap_distance", SetFloat<&G::doubleTapDistance>, 1},
    {"gesture_pinch_distance", SetFloat<&G::pinchDistance>, 1},
    {"gesture_pinch_angle_towards", SetFloat<&G::pinchAngleTowards>, 1},
    {"gesture_pinch_angle_away", SetFloat<&G::pinchAngleAway>, 1},
    {"gesture_rotate_time", SetTime<&G::rotateTime>, 1},
    {"gesture_rotate_angle", SetFloat<&G::rotateAngle>, 1},
    {"gesture_tap_count", SetTapCount, 1},
    {"gesture_get_drag_time", GetTime<&G::dragTime>, 0},
    {"gesture_get_drag_distance", GetFloat<&G::dragDistance>, 0},
    {"gesture_get_flick_speed", GetFloat<&G::flickSpeed>, 0},
    {"gesture_get_double_tap_time", GetTime<&G::doubleTapTime>, 0},
    {"gesture_get_double_tap_distance", GetFloat<&G::doubleTapDistance>, 0},
    {"gesture_get_pinch_distance", GetFloat<&G::pinchDistance>, 0},
    {"gesture_get_pinch_angle_towards", GetFloat<&G::pinchAngleTowards>, 0},
    {"gesture_get_pinch_angle_away", GetFloat<&G::pinchAngleAway>, 0},
    {"gesture_get_rotate_time", GetTime<&G::rotateTime>, 0},
    {"gesture_get_rotate_angle", GetFloat<&G::rotateAngle>, 0},
    {"gesture_get_tap_count", GetTapCount, 0},
};

}  // namespace

BuiltinGroup Gesture_Builtins() { return BuiltinGroup_Of(kRows); }
