// Sliders drawn over the values and bounds a script may give them: reals far
// outside an int's range, infinities and NaN make defined slider positions.
#include <cmath>
#include <limits>

#include "builtins/builtin_test_support.h"
#include "debug/overlay/imgui_frames.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/debug/views/dbg_view.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// There are no expected positions here: a case passes when the slider is created and drawn. An
// undefined conversion is caught when the tests run under a sanitizer that stops on it.
TEST(DebugSliders, ExtremeValuesAndBoundsDrawWithoutUndefinedConversions) {
  SetUpBuiltins();
  while (DebugView_First() != nullptr) DebugView_Delete(DebugView_First());
  QkObjectBase* holder = Struct_New();
  // The reference names the member "v" of the holder, so storing a new value there changes what
  // the next slider shows.
  const int32_t ref = DbgRef_CreateRoot("v", holder, Variable_GetOrAddId("v"), INT_MIN);
  struct SliderCase {
    double value, min, max, step;
  };
  // The cases break the plain formula (value - min) / (max - min) in different ways. With bounds
  // of -infinity and infinity both differences fail: -infinity minus -infinity is NaN and the
  // range is infinite. A step of 1e-300 over the widest range makes a step count beyond a double.
  const SliderCase reals[] = {
      {5, 2.2250738585072014e-308, 1.7976931348623157e308, -1},  // dbg_slider's defaults
      {5, 2.2250738585072014e-308, 1.7976931348623157e308, 1e-300},
      {kNaN, 0, 10, 0.5},
      {1e300, 0, 10, 0.5},
      {-kInf, -kInf, kInf, 1},
      {3, 0, kNaN, kNaN},
  };
  // The bounds fit an int but their distance, 4294967294, does not, and neither does 1e300.
  const SliderCase ints[] = {
      {kNaN, 0, 10, 1},
      {1e300, -2147483647, 2147483647, 1},
      {-1e300, -2147483647, 2147483647, 3},
  };
  ImGuiFrames frames;
  for (const SliderCase& c : reals) {
    RValue value;
    RValue_SetReal(&value, c.value);
    Variable_SetOnObject(holder, Variable_GetOrAddId("v"), INT_MIN, &value);
    DBGControl* slider = DebugControl_CreateSlider(nullptr, ref, c.min, c.max, c.step);
    ASSERT_NE(slider, nullptr);
    frames.Frame([&] { slider->Draw(); });
    // Deleted before the next case stores its value, so each slider is drawn with its own case
    // only.
    DebugControl_Delete(slider);
  }
  for (const SliderCase& c : ints) {
    RValue value;
    RValue_SetReal(&value, c.value);
    Variable_SetOnObject(holder, Variable_GetOrAddId("v"), INT_MIN, &value);
    DBGControl* slider = DebugControl_CreateSliderInt(nullptr, ref, int32_t(c.min), int32_t(c.max), int32_t(c.step));
    ASSERT_NE(slider, nullptr);
    frames.Frame([&] { slider->Draw(); });
    DebugControl_Delete(slider);
  }
}

}  // namespace
