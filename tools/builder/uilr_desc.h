// Description of the UI layers a game file carries (the UILR chunk): each layer
// a tree of flex panels and leaf elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvbuild {

struct UilrValue {
  float value = 0;
  int32_t unit = 0;  // 0 undefined, 1 point, 2 percent, 3 auto
};

struct UilrContainer {
  int32_t alignItems = 4, flexDirection = 0, flexWrap = 0, alignContent = 1;
  float rowGap = 0, columnGap = 0;
  UilrValue padding[4];  // left, right, top, bottom
  int32_t justifyContent = 0, direction = 0;
};

struct UilrPanelStyle {
  // width, height, min width, min height, max width, max height, left, right, top, bottom
  UilrValue sizes[10];
  int32_t clipContent = 0, positionType = 1, alignSelf = 0;
  UilrValue margin[4];  // left, right, top, bottom
  float flexGrow = 0, flexShrink = 1;
};

struct UilrElementFlex {
  int32_t visible = 1, anchor = 0, stretchWidth = 0, stretchHeight = 0, tileHorizontal = 0, tileVertical = 0,
          keepAspect = 0;
};

// type: 0 layer, 1 flex panel, 3 instance, 4 sequence, 5 sprite, 6 text; any
// other type writes a bare 12-byte node (for damaged-data tests).
struct UilrNode {
  uint32_t type = 0;
  std::string name;  // empty: offset 0
  std::vector<UilrNode> children;
  // layer
  int32_t uiType = 1, visible = 1;
  UilrContainer container;
  // panel
  UilrPanelStyle style;
  // leaves
  int32_t asset = -1;  // object, sequence or sprite index; font index for texts
  int32_t offsetX = 0, offsetY = 0;
  float scaleX = 1, scaleY = 1, angle = 0, imageSpeed = 1, frame = 0;
  uint32_t colour = 0xFFFFFFFF;
  int32_t instanceId = -1, creationCode = -1, preCreationCode = -1;
  std::string text;
  int32_t wrap = 0;
  float frameWidth = -1, frameHeight = -1;
  UilrElementFlex flex;
};

}  // namespace orvbuild
