#include "runtime/debug/debug_overlay_settings.h"

uint32_t g_DebugOverlayFlags[2] = {0, 0};
float g_DebugOverlayScale = 1.0f;
float g_DebugOverlayAlpha = 0.8f;
uint8_t g_DebugOverlayGamepadInput = 1;
int32_t g_DebugOverlayGamepadIndex = -1;
int32_t g_DbgRefCount = 0;

