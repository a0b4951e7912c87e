// The overlay's platform back end: once per ImGui frame it turns the engine's
// step input (window size, frame delta, mouse device 0, the 256 key codes and
// one gamepad) into ImGui's input. It takes no events of its own; typed
// characters come through DebugOverlay_AddInputCharacter. Main thread only.
//
// Dear ImGui 1.86 takes keys as a held table indexed by the engine's own codes
// (io.KeysDown with io.KeyMap naming the keys it uses) and a gamepad as
// navigation inputs, so the gamepad buttons ImGui 1.86 has no input for
// (start, select, triggers, stick presses, right stick) are not passed on.
#pragma once

#include <cstdint>

// Registers the back end with the current ImGui context (once, after it exists).
void OverlayPlatform_Init();
// Feeds this step's input; run just before ImGui::NewFrame.
void OverlayPlatform_NewFrame();
// Whether an engine key code reaches ImGui (codes 8..222 that have an ImGui key).
bool OverlayPlatform_IsMappedKey(int32_t code);
