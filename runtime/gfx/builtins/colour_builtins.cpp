/*
 * Reads script arguments, converts between packed colours, channels and hue, saturation and value,
 * and passes drawing colour, alpha and clear requests on to the GR_ functions. A packed colour
 * holds red in the lowest byte, green in the next and blue in bits 16 to 23, and the code here
 * depends on that order throughout. The conversions keep no state; the current colour and alpha
 * live behind the GR_ calls. The table near the end binds script names to handlers, and the
 * Colour_ functions after it offer the same packing and unpacking to other code.
 */
#include "runtime/gfx/builtins/colour_builtins.h"

#include <algorithm>
#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/platform/colour.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/platform/real_to_int.h"

// Gives each handler the signature the table needs. Bodies can use result, argc and args, which
// are marked as possibly unused because many handlers need only some of them. It also works after
// a template line, as in F_ColourGetHSV.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

BUILTIN(F_DrawSetColour) { GR_Draw_SetColour(static_cast<uint32_t>(QkGetInt32(args, 0))); }
// The mask drops the top byte, so scripts see just the 24 colour bits.
BUILTIN(F_DrawGetColour) { Result_SetReal(result, GR_Draw_GetColour() & 0xFFFFFFu); }
BUILTIN(F_DrawSetAlpha) { GR_Draw_SetAlpha(QkGetFloat(args, 0)); }
// Alpha is read back from a byte, so it comes in steps of 1/255: a stored 128 reads as about
// 0.50196, not 0.5.
BUILTIN(F_DrawGetAlpha) { Result_SetReal(result, GR_Draw_GetAlphaByte() / 255.0); }

BUILTIN(F_MakeColourRgb) {
  Result_SetReal(result, Colour_MakeRGB(QkGetInt32(args, 0), QkGetInt32(args, 1), QkGetInt32(args, 2)));
}

BUILTIN(F_MakeColourHsv) {
  float h = std::clamp(QkGetFloat(args, 0), 0.0f, 255.0f);
  float s = std::clamp(QkGetFloat(args, 1), 0.0f, 255.0f) / 255.0f;
  float v = std::clamp(QkGetFloat(args, 2), 0.0f, 255.0f) / 255.0f;
  float r = v, g = v, b = v;
  if (s != 0.0f) {
    h = h * 360.0f / 255.0f;
    int sector = 0;
    float f = 0.0f;
    // A hue of 255 scales to exactly 360, a full turn, and must equal hue 0. It keeps sector 0 and
    // f 0, giving red; dividing would give sector 6, which the default case would turn into
    // magenta.
    if (h != 360.0f) {
      h /= 60.0f;
      sector = Real_ToInt32(h);
      f = h - static_cast<float>(sector);
    }
    // p is the lowest channel, q falls and t rises as f moves through the sector. Hue 85 with full
    // saturation and value scales to 120, so sector 2 and f 0: p and t are 0, g is 1, and the
    // packed result is 65280, pure green.
    const float p = (1.0f - s) * v, q = (1.0f - s * f) * v, t = (1.0f - s * (1.0f - f)) * v;
    switch (sector) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  // Adding 0.5 rounds to the nearest step, and the limits keep each channel within 0 to 255 so
  // that none spills into its neighbour when packed.
  auto byte = [](float c) {
    const int32_t i = Real_ToInt32(c * 255.0f + 0.5f);
    return i > 254 ? 255 : i < 0 ? 0 : i;
  };
  Result_SetReal(result, byte(r) + 256 * byte(g) + 65536 * byte(b));
}

BUILTIN(F_ColourGetRed) { Result_SetReal(result, Colour_GetRed(QkGetInt32(args, 0))); }
BUILTIN(F_ColourGetGreen) { Result_SetReal(result, Colour_GetGreen(QkGetInt32(args, 0))); }
BUILTIN(F_ColourGetBlue) { Result_SetReal(result, Colour_GetBlue(QkGetInt32(args, 0))); }

// Hue, saturation and value of a colour, each 0..255 (single precision).
void HSV(int32_t colour, float out[3]) {
  const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
              b = float((colour >> 16) & 0xFF) / 255.0f;
  const float max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  // Black has max 0, and the test avoids dividing by it. Greys and black both end with s 0, which
  // also skips the hue step, where delta would be 0.
  const float s = max != 0.0f ? delta / max : 0.0f;
  float h = 0.0f;
  if (s != 0.0f) {
    if (r == max) {
      h = (g - b) * 60.0f / delta;
    } else if (g == max) {
      h = (b - r) * 60.0f / delta + 120.0f;
    } else {
      h = (r - g) * 60.0f / delta + 240.0f;
    }
    // Just the red branch can go negative, when blue exceeds green. Magenta gives -60, which
    // becomes 300 and is reported as 212.5, since results are not rounded.
    if (h < 0.0f) h += 360.0f;
  }
  out[0] = std::clamp(h * 255.0f / 360.0f, 0.0f, 255.0f);
  out[1] = std::clamp(s * 255.0f, 0.0f, 255.0f);
  out[2] = std::clamp(max * 255.0f, 0.0f, 255.0f);
}

// Part indexes the array HSV fills: 0 is hue, 1 saturation, 2 value.
template <int Part>
BUILTIN(F_ColourGetHSV) {
  float hsv[3];
  HSV(QkGetInt32(args, 0), hsv);
  Result_SetReal(result, hsv[Part]);
}

// Extrapolated amounts keep only the low byte of each channel.
BUILTIN(F_MergeColour) {
  const auto a = static_cast<uint32_t>(QkGetInt32(args, 0));
  const auto b = static_cast<uint32_t>(QkGetInt32(args, 1));
  Result_SetReal(result, GR_MergeColour(a, b, QkGetFloat(args, 2)));
}

// Whatever the argument has in its top byte is replaced by full alpha.
BUILTIN(F_DrawClear) { GR_Draw_Clear(0xFF000000u | (static_cast<uint32_t>(QkGetInt32(args, 0)) & 0xFFFFFFu)); }
BUILTIN(F_DrawClearAlpha) { GR_Draw_ClearAlpha(static_cast<uint32_t>(QkGetInt32(args, 0)), QkGetFloat(args, 1)); }

BUILTIN(F_DrawClearDepth) {
  if (argc != 1) {
    Code_Error("draw_clear_depth() - should be passed a single parameter");
    return;
  }
  // The flags select what is cleared; here only depth is, and the zeros for colour and stencil are
  // fillers.
  GR_Draw_ClearExt(false, 0, true, false, 0, QkGetFloat(args, 0));
}

BUILTIN(F_DrawClearStencil) {
  if (argc != 1) {
    Code_Error("draw_clear_stencil() - should be passed a single parameter");
    return;
  }
  GR_Draw_ClearStencil(QkGetInt32(args, 0));
}

BUILTIN(F_DrawClearExt) {
  // An argument counts as given if it was passed and is not undefined, so scripts can skip one in
  // the middle. The argc test must come first, as args[i] may not exist.
  auto given = [&](int i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
  if (given(0) && !given(1)) {
    Graphics::Flush();
    Code_Error("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    return;
  }
  if (given(1) && !given(0)) {
    Graphics::Flush();
    Code_Error("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    return;
  }
  const bool colour = given(0);
  const uint32_t packed =
      colour ? (static_cast<uint32_t>(QkGetInt32(args, 0)) & 0xFFFFFFu) | (Colour_AlphaToByte(QkGetFloat(args, 1)) << 24)
             : 0;
  const bool depth = given(2);
  const bool stencil = given(3);
  // Values are read only when given; the 0 and 1.0 accompany a false flag. Undefined, undefined,
  // 0.5 clears depth alone.
  GR_Draw_ClearExt(colour, packed, depth, stencil, stencil ? QkGetInt32(args, 3) : 0, depth ? QkGetFloat(args, 2) : 1.0f);
}

// Both spellings share one handler. The -1 marks draw_clear_ext, which accepts a varying number of
// arguments.
const BuiltinRow kRows[] = {
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color_rgb", F_MakeColourRgb, 3},
    {"make_colour_rgb", F_MakeColourRgb, 3},
    {"make_color_hsv", F_MakeColourHsv, 3},
    {"make_colour_hsv", F_MakeColourHsv, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHSV<0>, 1},
    {"colour_get_hue", F_ColourGetHSV<0>, 1},
    {"color_get_saturation", F_ColourGetHSV<1>, 1},
    {"colour_get_saturation", F_ColourGetHSV<1>, 1},
    {"color_get_value", F_ColourGetHSV<2>, 1},
    {"colour_get_value", F_ColourGetHSV<2>, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_clear_depth", F_DrawClearDepth, 1},
    {"draw_clear_stencil", F_DrawClearStencil, 1},
    {"draw_clear_ext", F_DrawClearExt, -1},
};

}  // namespace

BuiltinGroup Colour_Builtins() { return BuiltinGroup_Of(kRows); }

// The sum is unsigned so that it wraps instead of overflowing. Red 256 with the others 0 gives
// 256, which reads back as green 1.
int32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue) {
  // Out-of-range channels spill into their neighbours, as 32-bit arithmetic gives.
  return static_cast<int32_t>(static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) +
                              65536u * static_cast<uint32_t>(blue));
}
// Masking in these three keeps the answer within 0 to 255 even for a negative colour; bits 24 and
// up are ignored.
int32_t Colour_GetRed(int32_t colour) { return colour & 0xFF; }
int32_t Colour_GetGreen(int32_t colour) { return (colour >> 8) & 0xFF; }
int32_t Colour_GetBlue(int32_t colour) { return (colour >> 16) & 0xFF; }
