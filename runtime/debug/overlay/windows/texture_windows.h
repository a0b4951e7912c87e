// The "Texture" window shows one texture page chosen by index (its size,
// group and mip count), drawn over a checkerboard, optionally as its alpha
// channel, with a magnifying tooltip under the mouse; viewing a page never
// loads its group. The "Texture Groups" window lists the texture groups with
// their load status and loads and unloads them.
#pragma once

#include <cstdint>

#include "runtime/debug/overlay/debug_window.h"

class KwTextureView : public KwDebugWindowBase {
 public:
  KwTextureView();
  void Draw() override;

  int32_t textureIndex = 0;
  bool gridEnable = true;
  bool drawAlpha = false;
  bool tooltipZoom = true;
  float dark[3] = {0.125f, 0.125f, 0.125f};
  float light[3] = {0.5f, 0.5f, 0.5f};
  int32_t zoom = 1;  // the tooltip magnifies 2^zoom times
  uint32_t savedBlend[4] = {};
  uint32_t savedFilter[2] = {};
  // The displayed image's screen rectangle of the last draw (0 by 0 when none).
  float shownX = 0, shownY = 0, shownWidth = 0, shownHeight = 0;

 private:
  void DrawPage(void* texture, float textureWidth, float textureHeight);
};

class KwTextureGroupView : public KwDebugWindowBase {
 public:
  KwTextureGroupView();
  ~KwTextureGroupView();
  void Draw() override;

  uint8_t* prefetch = nullptr;  // one flag per texture group (memory-manager array)
  int32_t prefetchCount = 0;
};

// Display width of a page in a content area `contentWidth` wide: half the
// smallest power of two not below it.
int32_t KwTextureView_DisplayWidth(float contentWidth);
