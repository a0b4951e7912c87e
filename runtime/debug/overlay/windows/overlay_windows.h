// The overlay's built-in windows that keep no state a test or the menu reads
// beyond the window interface: each made once, on the first overlay frame.
#pragma once

#include "runtime/debug/overlay/debug_window.h"

// "Audio": a plot of the main mix's last output block and a table of the
// mixer's sources, coloured by state.
KwDebugWindowBase* KwAudioWindow_Create();
// "DebugView": draws the script-made debug views (no window of its own).
KwDebugWindowBase* KwDebugViewControl_Create();
