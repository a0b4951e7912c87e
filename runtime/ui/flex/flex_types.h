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
  float flexGrow = 0.0f;
  float flexShrink = 0.0f;
  Value flexBasis = Value::AutoValue();
  Display display = Display::Flex;
  float flex = kUndefined;         // kept for scripts; the layout reads grow, shrink and basis
  float aspectRatio = kUndefined;  // kept for scripts; the layout does not apply it yet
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

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

}  // namespace flex
