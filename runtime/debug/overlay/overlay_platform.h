// The overlay's platform back end ("imgui_impl_KW"): once per ImGui frame it
// turns the engine's step input (window size, frame delta, mouse device 0, the
// 256 key codes and one gamepad) into ImGui's input. It takes no events of its
// own; typed characters come through DebugOverlay_AddInputCharacter. Main
// thread only.
//
// Dear ImGui 1.86 takes keys as a held table, here indexed by the engine's own
// codes (io.KeysDown, with io.KeyMap naming the keys its widgets use), and a
// gamepad as navigation inputs. The gamepad is read as the newer ImGui's
// gamepad keys (OverlayPadKey); those 1.86 has a navigation input for drive it.
#pragma once

#include <cstdint>

enum OverlayPadKey : int32_t {
  kPadStart, kPadBack, kPadFaceLeft, kPadFaceRight, kPadFaceUp, kPadFaceDown,
  kPadDpadLeft, kPadDpadRight, kPadDpadUp, kPadDpadDown,
  kPadL1, kPadR1, kPadL2, kPadR2, kPadL3, kPadR3,
  kPadLStickLeft, kPadLStickRight, kPadLStickUp, kPadLStickDown,
  kPadRStickLeft, kPadRStickRight, kPadRStickUp, kPadRStickDown,
  kOverlayPadKeyCount
};

// Registers the back end with the current ImGui context (once, after it exists).
void OverlayPlatform_Init();
// Feeds this step's input; run just before ImGui::NewFrame.
void OverlayPlatform_NewFrame();
// Whether an engine key code reaches ImGui (codes 8..222 that have an ImGui key).
bool OverlayPlatform_IsMappedKey(int32_t code);
// Whether the last new frame found the gamepad key down.
bool OverlayPlatform_PadKeyDown(OverlayPadKey key);
