// UI layers: the small value types shared by the node tree, its elements and the
// layout pass. The numeric codes are the ones the game data stores.
#pragma once

#include <cstdint>

#include "runtime/ui/flex/flex_node.h"

namespace kw::uilayer {

// Engine rectangle; right and bottom are the last pixel inside.
struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Where an element sits in its box; any other value counts as Custom.
enum class Origin : int32_t {
  TopLeft, TopCentre, TopRight, MiddleLeft, MiddleCentre, MiddleRight,
  BottomLeft, BottomCentre, BottomRight, Custom,
};

// A {value, unit} pair as the data file stores it: f32 then i32, unit codes as
// flex::Unit (0 undefined, 1 point, 2 percent, 3 auto).
struct StoredValue {
  float value = 0;
  int32_t unit = 0;
};
static_assert(sizeof(StoredValue) == 8);

// The element's half of the flex block.
struct ElementFlexProperties {
  bool visible = true;
  int32_t anchor = 0;  // an Origin
  bool stretchWidth = false, stretchHeight = false;
  bool tileHorizontal = false, tileVertical = false;
  bool keepAspect = false;
};

// The container's half: copied into a node when its container is built.
struct ContainerFlexProperties {
  int32_t alignItems = 0, flexDirection = 0, flexWrap = 0, alignContent = 0;
  float rowGap = 0, columnGap = 0;
  StoredValue paddingLeft, paddingRight, paddingTop, paddingBottom;
  int32_t justifyContent = 0, direction = 0;

  void apply_flex_properties_to_node(flex::Node* node) const;
};

// Style of a flex panel as its record gives it (all zero when built from data).
struct PanelStyle {
  StoredValue width, height, minWidth, minHeight, maxWidth, maxHeight;
  StoredValue left, right, top, bottom;
  int32_t positionType = 0, alignSelf = 0;
  StoredValue marginLeft, marginRight, marginTop, marginBottom;
  float flexGrow = 0, flexShrink = 0;

  void apply_to_node(flex::Node* node) const;
};

// The anchor point of a box for an anchor code.
void AnchorPoint(const Rect& box, int32_t anchor, float* ax, float* ay);

// Natural size (w, h) adjusted for keep-aspect stretching against the space a
// measure pass offers; widthAuto and heightAuto describe the container's style.
flex::Size KeepAspectSize(float w, float h, float availableWidth, float availableHeight, bool widthAuto,
                          bool heightAuto);

}  // namespace kw::uilayer
