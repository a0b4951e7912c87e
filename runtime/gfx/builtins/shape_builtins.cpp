/*
 * Turns script calls for basic shapes into calls of the GR_Draw back end. Most functions only
 * reorder: scripts give coordinates first and colours or the outline switch after them, while the
 * back end mostly wants the colours and the switch in front. A few add something of their own,
 * such as default corner radii, a middle colour for health bars, and the sampling of a path into a
 * line strip. kRows ties the script names to the functions and their argument counts, and
 * Shape_Builtins hands that table out. No drawing state is kept here; the circle precision, for
 * one, is set and read through the back end.
 */
#include "runtime/gfx/builtins/shape_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/world/path.h"

// Gives each builtin the common signature. The instance parameters stay unnamed because no shape
// depends on the calling instance, and the others may go unused without a warning.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// Serves as both the horizontal and the vertical radius in the forms that take no radii.
constexpr float kRoundRectRadius = 10;

float F(const RValue* args, int i) { return QkGetFloat(args, i); }
// The value is read as a signed integer and then reinterpreted, so -1 becomes 0xFFFFFFFF.
uint32_t C(const RValue* args, int i) { return static_cast<uint32_t>(QkGetInt32(args, i)); }
bool B(const RValue* args, int i) { return QkGetBool(args, i); }
// Outline arguments that count as set when above 0 (not above 0.5).
bool Flag(const RValue* args, int i) { return QkGetReal(args, i) > 0; }

BUILTIN(F_DrawPoint) { GR_Draw_Point(F(args, 0), F(args, 1)); }
BUILTIN(F_DrawPointColour) { GR_Draw_Point_Colour(C(args, 2), F(args, 0), F(args, 1)); }
BUILTIN(F_DrawLine) { GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
BUILTIN(F_DrawLineWidth) { GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN(F_DrawLineColour) {
  GR_Draw_Line_Colour(C(args, 4), C(args, 5), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_DrawLineWidthColour) {
  GR_Draw_LineWidth_Colour(C(args, 5), C(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN(F_DrawRectangle) { GR_Draw_Rectangle(B(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
BUILTIN(F_DrawRectangleColour) {
  GR_Draw_Rectangle_Colour(C(args, 4), C(args, 5), C(args, 6), C(args, 7), B(args, 8), F(args, 0), F(args, 1),
                           F(args, 2), F(args, 3));
}
BUILTIN(F_DrawRoundRect) {
  GR_Draw_RoundRect(B(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRectRadius, kRoundRectRadius);
}
// The outline goes through Flag here but through B in draw_roundrect, so a value of 0.3 gives an
// outline in this form and a filled shape in that one. draw_triangle and its colour form differ in
// the same way.
BUILTIN(F_DrawRoundRectExt) {
  GR_Draw_RoundRect(Flag(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
BUILTIN(F_DrawRoundRectColour) {
  GR_Draw_RoundRect_Colour(C(args, 4), C(args, 5), B(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                           kRoundRectRadius, kRoundRectRadius);
}
// Registered with 7 arguments: the edge colour and the outline switch are read
// only when given (one colour throughout and filled otherwise).
BUILTIN(F_DrawRoundRectColourExt) {
  const uint32_t centre = C(args, 6);
  // args[7] exists only when an eighth argument was passed, so argc must be tested before the
  // read; the same goes for args[8] below.
  const uint32_t edge = argc > 7 ? C(args, 7) : centre;
  const bool outline = argc > 8 && B(args, 8);
  GR_Draw_RoundRect_Colour(centre, edge, outline, F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                           F(args, 5));
}
BUILTIN(F_DrawTriangle) {
  GR_Draw_Triangle(Flag(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
BUILTIN(F_DrawTriangleColour) {
  GR_Draw_Triangle_Colour(C(args, 6), C(args, 7), C(args, 8), B(args, 9), F(args, 0), F(args, 1), F(args, 2),
                          F(args, 3), F(args, 4), F(args, 5));
}
BUILTIN(F_DrawCircle) { GR_Draw_Circle(B(args, 3), F(args, 0), F(args, 1), F(args, 2)); }
BUILTIN(F_DrawCircleColour) {
  GR_Draw_Circle_Colour(C(args, 3), C(args, 4), B(args, 5), F(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_DrawEllipse) { GR_Draw_Ellipse(B(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
BUILTIN(F_DrawEllipseColour) {
  GR_Draw_Ellipse_Colour(C(args, 4), C(args, 5), B(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_DrawArrow) { GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN(F_DrawButton) { GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)); }

// Scripts name only the two end colours, while the back end takes three. The middle one is an even
// blend, so black and white ends give a mid grey.
BUILTIN(F_DrawHealthbar) {
  const uint32_t minColour = C(args, 6), maxColour = C(args, 7);
  GR_Draw_Healthbar(C(args, 5), minColour, GR_MergeColour(minColour, maxColour, 0.5f), maxColour, QkGetInt32(args, 8),
                    B(args, 9), F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 10));
}

// The path sampled every four pixels of its length, as a line strip; a relative
// path starts at (x, y).
BUILTIN(F_DrawPath) {
  const CPath* path = Path_Get(QkGetInt32(args, 0));
  float x = F(args, 1), y = F(args, 2);
  const bool absolute = B(args, 3);
  if (path == nullptr) {
    Code_Error("Trying to drawn non-existing path.");
    return;
  }
  // An absolute path keeps its own coordinates, so the offset is zero. For a relative one the
  // path's start is subtracted: a path starting at (100, 50) drawn at (10, 20) gets the offset
  // (-90, -30), which puts its first sample on (10, 20).
  if (absolute) {
    x = y = 0;
  } else {
    x -= path->GetX(0);
    y -= path->GetY(0);
  }
  // As many samples as the batch holds in one piece at most: a longer path is
  // sampled more coarsely instead of asking for memory by its length.
  const int32_t most = Graphics::GetMaxVerts();
  const float quarter = path->GetLength() * 0.25f;
  // Written as a negation so that a NaN length is refused along with zero, since comparisons with
  // NaN are false.
  if (!(quarter > 0)) return;
  // The length is compared before it is rounded, so a huge value never reaches lrint, whose result
  // would not be defined outside the range of long. A path 400 pixels long gives 100 steps.
  const long steps = quarter < float(most) ? std::lrint(quarter) : long(most);
  // A path of up to two pixels rounds to no steps and draws nothing.
  if (steps <= 0) return;
  // A closed path gets one sample more. The limit is applied again because steps may already equal
  // it.
  const long count = std::min<long>(path->GetClosed() ? steps + 1 : steps, most);
  std::vector<float> points(size_t(count) * 2);
  float t = 0;
  for (long k = 0; k < count; ++k) {
    points[size_t(k) * 2] = path->GetX(t) + x;
    points[size_t(k) * 2 + 1] = path->GetY(t) + y;
    // The samples divide the path evenly from its start: with 100 of them t goes 0, 0.01 and so on
    // up to about 0.99.
    t += 1.0f / float(count);
  }
  GR_Draw_LineStrip(points.data(), int32_t(count));
}

BUILTIN(F_DrawSetCirclePrecision) { GR_Draw_SetCirclePrecision(QkGetInt32(args, 0)); }
BUILTIN(F_DrawGetCirclePrecision) {
  // Whatever result held is released before the number overwrites it.
  RValue_Free(&result);
  RValue_SetReal(&result, GR_Draw_GetCirclePrecision());
}

// Both spellings of colour point at the same function. The last number is the argument count and
// has to cover the highest index the function reads without testing argc: draw_healthbar reads up
// to args[10] and so needs 11.
const BuiltinRow kRows[] = {
    {"draw_point", F_DrawPoint, 2},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
};

}  // namespace

BuiltinGroup Shape_Builtins() { return BuiltinGroup_Of(kRows); }
