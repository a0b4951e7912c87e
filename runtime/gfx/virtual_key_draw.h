// The on-screen virtual keys drawn over the frame in window pixels, once per
// frame after the game tick.
#pragma once

// Draws every visible key as a white rectangle; nothing (and no vertices) when
// none is visible. Returns the number of keys drawn.
int VirtualKey_Draw();
