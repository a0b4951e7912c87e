#include "runtime/debug/debug_overlay_settings.h"

#include "runtime/platform/debug_frame_figures.h"

uint32_t OverlayFlags = 0;
uint32_t OverlayCollapsedFlags = 0;
float OverlayScale = 1.0f;
float OverlayAlpha = 0.8f;
int32_t OverlayGamepadNav = 1;
int32_t OverlayGamepadIndex = -1;
int64_t g_DebugOverlayGameDataBytes = 0;

int32_t TextureSwapCount = 0;
int32_t VertexBatchCount = 0;
float OverlayFrameRate = 0.0f;
int32_t OverlayFrameCount = 0;
