// Flex layout: the style of a node and the codes stored for it in layout data.
// The numeric codes are the ones the game data and the flexpanel builtins carry,
// so they are fixed; the area depends on nothing else in the runtime.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace flex {

enum class Align : int32_t { Auto, FlexStart, Center, FlexEnd, Stretch, Baseline, SpaceBetween, SpaceAround, SpaceEvenly };
enum class FlexDirection : int32_t { Column, ColumnReverse, Row, RowReverse };
enum class Wrap : int32_t { NoWrap, Wrap, WrapReverse };
enum class Justify : int32_t { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Direction : int32_t { Inherit, LTR, RTL };
enum class PositionType : int32_t { Static, Relative, Absolute };
enum class Unit : int32_t { Undefined, Point, Percent, Auto };
enum class MeasureMode : int32_t { Undefined, Exactly, AtMost };
// The first four are the physical edges a layout uses; the rest name several at
// once and give way to a more specific edge that is set.
enum Edge : int32_t { EdgeLeft, EdgeTop, EdgeRight, EdgeBottom, EdgeStart, EdgeEnd, EdgeHorizontal, EdgeVertical, EdgeAll };
inline constexpr int kEdgeCount = 9;
enum class Display : int32_t { Flex, None };
enum class Gutter : int32_t { Column, Row, All };

inline constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();
inline bool IsDefined(float v) { return !std::isnan(v); }

struct Value {
  float value = kUndefined;
  Unit unit = Unit::Undefined;
  static Value Point(float v) { return {v, Unit::Point}; }
  static Value Percent(float v) { return {v, Unit::Percent}; }
  static Value AutoValue() { return {kUndefined, Unit::Auto}; }
};
static_assert(sizeof(Value) == 8, "a {value, unit} pair is stored as f32 then i32");

// Resolves against the length a percentage refers to; undefined for auto,
// undefined units, percentages of an undefined length and values that are not
// finite (a damaged record or a script's NaN must not reach the arithmetic).
inline float Resolve(const Value& v, float percentOf) {
  if (!std::isfinite(v.value)) return kUndefined;
  switch (v.unit) {
    case Unit::Point: return v.value;
    case Unit::Percent: return std::isfinite(percentOf) ? v.value * percentOf / 100.0f : kUndefined;
    default: return kUndefined;
  }
}

// Defaults follow the layout data's model: a column, no growing, no shrinking,
// items stretched, lines packed at the start.
struct Style {
  Direction direction = Direction::Inherit;
  FlexDirection flexDirection = FlexDirection::Column;
  Justify justifyContent = Justify::FlexStart;
  Align alignContent = Align::FlexStart;
  Align alignItems = Align::Stretch;
  Align alignSelf = Align::Auto;
  PositionType positionType = PositionType::Relative;
  Wrap flexWrap = Wrap::NoWrap;
  // Grow and shrink are unset until given (they count as 0 then); `flex` stands
  // in for whichever of grow, shrink and basis is unset (FlexGrowOf and so on).
  float flexGrow = kUndefined;
  float flexShrink = kUndefined;
  Value flexBasis = Value::AutoValue();
  Display display = Display::Flex;
  float flex = kUndefined;
  // Width / height of the border box; a node with one size fixed takes the other from it.
  float aspectRatio = kUndefined;
  Value margin[kEdgeCount];
  Value position[kEdgeCount];
  Value padding[kEdgeCount];
  float border[kEdgeCount] = {kUndefined, kUndefined, kUndefined, kUndefined, kUndefined,
                              kUndefined, kUndefined, kUndefined, kUndefined};
  // By Gutter: column (between columns), row (between rows), and all, which
  // applies where the other two are unset; unset is 0.
  float gap[3] = {kUndefined, kUndefined, kUndefined};
  Value dimension[2] = {Value::AutoValue(), Value::AutoValue()};  // width, height
  Value minDimension[2];
  Value maxDimension[2];
};

// The value that applies to a physical edge (left, top, right or bottom): the
// edge itself, then start or end for left and right (by direction), then
// horizontal or vertical, then all.
inline Value EdgeValue(const Value (&edges)[kEdgeCount], Edge physical, Direction dir) {
  const bool horizontal = physical == EdgeLeft || physical == EdgeRight;
  if (horizontal) {
    const bool leading = (physical == EdgeLeft) != (dir == Direction::RTL);
    const Value& logical = edges[leading ? EdgeStart : EdgeEnd];
    if (logical.unit != Unit::Undefined) return logical;
  }
  if (edges[physical].unit != Unit::Undefined) return edges[physical];
  const Value& axis = edges[horizontal ? EdgeHorizontal : EdgeVertical];
  if (axis.unit != Unit::Undefined) return axis;
  return edges[EdgeAll];
}

inline float BorderValue(const float (&edges)[kEdgeCount], Edge physical, Direction dir) {
  const bool horizontal = physical == EdgeLeft || physical == EdgeRight;
  float v = kUndefined;
  if (horizontal) v = edges[((physical == EdgeLeft) != (dir == Direction::RTL)) ? EdgeStart : EdgeEnd];
  if (!IsDefined(v)) v = edges[physical];
  if (!IsDefined(v)) v = edges[horizontal ? EdgeHorizontal : EdgeVertical];
  if (!IsDefined(v)) v = edges[EdgeAll];
  return std::isfinite(v) && v > 0 ? v : 0.0f;
}

// The gap between items along a gutter: its own value, else the all-gutter one.
inline float GapValue(const float (&gaps)[3], Gutter gutter) {
  const float own = gaps[int(gutter)];
  const float v = IsDefined(own) ? own : gaps[int(Gutter::All)];
  return std::isfinite(v) && v > 0 ? v : 0.0f;
}

// The factors and the basis a layout uses: the style's own when set, else what
// the `flex` shorthand gives (a positive flex grows from a basis of 0, a negative
// one shrinks), else none and an automatic basis.
inline float FlexGrowOf(const Style& s) {
  if (IsDefined(s.flexGrow)) return s.flexGrow;
  return IsDefined(s.flex) && s.flex > 0 ? s.flex : 0.0f;
}
inline float FlexShrinkOf(const Style& s) {
  if (IsDefined(s.flexShrink)) return s.flexShrink;
  return IsDefined(s.flex) && s.flex < 0 ? -s.flex : 0.0f;
}
inline Value FlexBasisOf(const Style& s) {
  if (s.flexBasis.unit != Unit::Auto && s.flexBasis.unit != Unit::Undefined) return s.flexBasis;
  return IsDefined(s.flex) && s.flex > 0 ? Value::Point(0) : Value::AutoValue();
}
// The aspect ratio when it can be used (finite and positive), else undefined.
inline float AspectRatioOf(const Style& s) {
  return std::isfinite(s.aspectRatio) && s.aspectRatio > 0 ? s.aspectRatio : kUndefined;
}

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

}  // namespace flex
