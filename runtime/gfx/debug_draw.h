// Drawing in window pixels over the frame (the touch areas of the input
// layer), with the debug overlay's matrices and saved state. Declared here for
// the device that starts it and the code that draws with it; the bodies are
// the overlay's. Main thread only; not nested with the overlay's own drawing.
#pragma once

// Once the device exists: the timing chart's span, an empty timing stack, no
// frame begun, and (the first time) the debug drawing texture.
void DebugDraw_Init();
// Saves the state, sets window-pixel matrices and the debug drawing texture;
// draw with Graphics::AllocVerts in between.
void DebugDraw_Begin();
void DebugDraw_End();
