/*
 * Turns stored layout settings into flex node styles and does the arithmetic for anchoring and
 * keep-aspect sizing. Both apply methods write straight into the node's mutable style, sending
 * value and unit pairs through ApplyPair, so a pair without a usable unit keeps what the node had.
 * The two geometry functions work on their arguments alone.
 */
#include "runtime/ui/layer/uilayer_types.h"

#include <cmath>

namespace kw::uilayer {

namespace {

// Point, percent and (where the property has one) auto; every other unit leaves
// the node's default in place.
void ApplyPair(flex::Value& target, const StoredValue& v, bool hasAuto) {
  switch (v.unit) {
    case 1: target = flex::Value::Point(v.value); break;
    case 2: target = flex::Value::Percent(v.value); break;
    case 3:
      if (hasAuto) target = flex::Value::AutoValue();
      break;
    default: break;
  }
}

}  // namespace

void ContainerFlexProperties::apply_flex_properties_to_node(flex::Node* node) const {
  flex::Style& s = node->Mutable();
  s.alignItems = flex::Align(alignItems);
  s.flexDirection = flex::FlexDirection(flexDirection);
  s.flexWrap = flex::Wrap(flexWrap);
  s.alignContent = flex::Align(alignContent);
  // Gaps are plain numbers without a unit, so they overwrite the node's value even when 0.
  s.gap[int(flex::Gutter::Row)] = rowGap;
  s.gap[int(flex::Gutter::Column)] = columnGap;
  ApplyPair(s.padding[flex::EdgeLeft], paddingLeft, false);
  ApplyPair(s.padding[flex::EdgeRight], paddingRight, false);
  ApplyPair(s.padding[flex::EdgeTop], paddingTop, false);
  ApplyPair(s.padding[flex::EdgeBottom], paddingBottom, false);
  s.justifyContent = flex::Justify(justifyContent);
  s.direction = flex::Direction(direction);
}

void PanelStyle::apply_to_node(flex::Node* node) const {
  flex::Style& s = node->Mutable();
  ApplyPair(s.dimension[0], width, true);
  ApplyPair(s.dimension[1], height, true);
  ApplyPair(s.minDimension[0], minWidth, false);
  ApplyPair(s.minDimension[1], minHeight, false);
  ApplyPair(s.maxDimension[0], maxWidth, false);
  ApplyPair(s.maxDimension[1], maxHeight, false);
  ApplyPair(s.position[flex::EdgeLeft], left, false);
  ApplyPair(s.position[flex::EdgeRight], right, false);
  ApplyPair(s.position[flex::EdgeTop], top, false);
  ApplyPair(s.position[flex::EdgeBottom], bottom, false);
  s.positionType = flex::PositionType(positionType);
  s.alignSelf = flex::Align(alignSelf);
  ApplyPair(s.margin[flex::EdgeLeft], marginLeft, true);
  ApplyPair(s.margin[flex::EdgeRight], marginRight, true);
  ApplyPair(s.margin[flex::EdgeTop], marginTop, true);
  ApplyPair(s.margin[flex::EdgeBottom], marginBottom, true);
  // Also written unconditionally: a zeroed style sets grow and shrink to 0, while its pairs change
  // nothing.
  s.flexGrow = flexGrow;
  s.flexShrink = flexShrink;
}

void AnchorPoint(const Rect& box, int32_t anchor, float* ax, float* ay) {
  // Right and bottom are inclusive, hence the + 1. For the box {10, 20, 109, 69} the size is 100
  // by 50, and code 5 gives column 2, row 1: the point (109, 45).
  const float bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
  const float xs[3] = {box.left, box.left + bw * 0.5f, box.right};
  const float ys[3] = {box.top, box.top + bh * 0.5f, box.bottom};
  // Unsigned, so negative codes fall to Custom with the codes above 8.
  const uint32_t a = uint32_t(anchor);
  if (a > 8) {
    *ax = 0;
    *ay = 0;
    return;
  }
  *ax = xs[a % 3];
  *ay = ys[a / 3];
}

flex::Size KeepAspectSize(float w, float h, float availableWidth, float availableHeight, bool widthAuto,
                          bool heightAuto) {
  const float r = w / h;
  // An automatic width never counts as more than the natural one, so a huge offer such as FLT_MAX
  // leaves w.
  const float aw = widthAuto ? std::fmin(w, availableWidth) : availableWidth;
  if (widthAuto && heightAuto) {
    const float mh = std::fmin(h, availableHeight);
    // A 200x100 element offered 100x100 has r = 2 against 100 / 100 = 1, so it returns {200, 50}:
    // the width stays natural and the height follows from the limited width.
    if (r > aw / mh) return {w, std::fabs(aw / r)};
    return {std::fabs(r * mh), h};
  }
  if (widthAuto) return {std::fabs(availableHeight * r), std::fabs(aw / r)};
  // Reached whenever the width is not automatic; heightAuto makes no difference here.
  return {w, std::fabs(availableWidth / r)};
}

}  // namespace kw::uilayer
