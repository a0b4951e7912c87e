// The transform from window pixels to GUI positions, declared here for the
// areas below the one that builds it (io/gui_display), which input reads.
#pragma once

// Window pixels to GUI positions: x' = x m[0] + y m[4] + m[12], y' = x m[1] + y m[5] + m[13].
extern float g_GuiTransform[16];

float Display_WindowToGuiX(float x, float y);
float Display_WindowToGuiY(float x, float y);
void Display_WindowToGui(float* outX, float* outY, float x, float y);
