#include "runtime/debug/overlay/overlay_platform.h"

#include <imgui.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"

namespace {

// Engine key codes (Windows virtual keys) that have an ImGui key; every other
// code stays up as far as ImGui is concerned.
bool MappedKey(int32_t code) {
  if (code < 8 || code > 222) return false;
  switch (code) {
    case 8: case 9: case 13: case 19: case 27:
    case 44: case 45: case 46: case 91: case 92:
    case 106: case 107: case 109: case 110: case 111:
    case 186: case 187: case 188: case 189: case 190: case 191: case 192:
    case 219: case 220: case 221: case 222:
      return true;
    default:
      break;
  }
  return (code >= 32 && code <= 40) || (code >= 48 && code <= 57) || (code >= 65 && code <= 90) ||
         (code >= 96 && code <= 105) || (code >= 112 && code <= 123) || (code >= 160 && code <= 165);
}

// The named keys ImGui's widgets read, as engine codes.
constexpr struct {
  ImGuiKey key;
  int32_t code;
} kKeyMap[] = {
    {ImGuiKey_Tab, 9},         {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
    {ImGuiKey_DownArrow, 40},  {ImGuiKey_PageUp, 33},    {ImGuiKey_PageDown, 34},   {ImGuiKey_Home, 36},
    {ImGuiKey_End, 35},        {ImGuiKey_Insert, 45},    {ImGuiKey_Delete, 46},     {ImGuiKey_Backspace, 8},
    {ImGuiKey_Space, 32},      {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},     {ImGuiKey_KeyPadEnter, 13},
    {ImGuiKey_A, 65},          {ImGuiKey_C, 67},         {ImGuiKey_V, 86},          {ImGuiKey_X, 88},
    {ImGuiKey_Y, 89},          {ImGuiKey_Z, 90},
};


// Gamepad buttons as ImGui's gamepad keys (engine constants, passed through
// the pad's own mapping).
constexpr struct {
  OverlayPadKey key;
  int32_t button;
} kPadButtons[] = {
    {kPadStart, 32778},    {kPadBack, 32777},      {kPadFaceLeft, 32771},  {kPadFaceRight, 32770},
    {kPadFaceUp, 32772},   {kPadFaceDown, 32769},  {kPadDpadLeft, 32783},  {kPadDpadRight, 32784},
    {kPadDpadUp, 32781},   {kPadDpadDown, 32782},  {kPadL1, 32773},        {kPadR1, 32774},
    {kPadL2, 32775},       {kPadR2, 32776},        {kPadL3, 32779},        {kPadR3, 32780},
};

// The sticks as directions: the key below -0.1 and the key above 0.1.
constexpr struct {
  int32_t axis;
  OverlayPadKey negative, positive;
} kPadSticks[] = {
    {32785, kPadLStickLeft, kPadLStickRight},
    {32786, kPadLStickUp, kPadLStickDown},
    {32787, kPadRStickLeft, kPadRStickRight},
    {32788, kPadRStickUp, kPadRStickDown},
};

// ImGui 1.86 navigates with a fixed set of inputs; the gamepad keys it has
// none for (start, back, the triggers, the stick presses, the right stick)
// are kept as states only, as newer ImGui's navigation leaves them unused.
constexpr struct {
  OverlayPadKey key;
  ImGuiNavInput input;
} kPadNavigation[] = {
    {kPadFaceDown, ImGuiNavInput_Activate},   {kPadFaceRight, ImGuiNavInput_Cancel},
    {kPadFaceLeft, ImGuiNavInput_Menu},       {kPadFaceUp, ImGuiNavInput_Input},
    {kPadDpadLeft, ImGuiNavInput_DpadLeft},   {kPadDpadRight, ImGuiNavInput_DpadRight},
    {kPadDpadUp, ImGuiNavInput_DpadUp},       {kPadDpadDown, ImGuiNavInput_DpadDown},
    {kPadLStickLeft, ImGuiNavInput_LStickLeft}, {kPadLStickRight, ImGuiNavInput_LStickRight},
    {kPadLStickUp, ImGuiNavInput_LStickUp},   {kPadLStickDown, ImGuiNavInput_LStickDown},
    {kPadL1, ImGuiNavInput_FocusPrev},        {kPadR1, ImGuiNavInput_FocusNext},
    {kPadL1, ImGuiNavInput_TweakSlow},        {kPadR1, ImGuiNavInput_TweakFast},
};

constexpr float kStickDeadZone = 0.1f;

// The pad the overlay follows: the chosen slot when connected, or with -1 the
// first connected one; null when none qualifies.
const CGamepad* ChosenPad() {
  if (OverlayGamepadIndex >= 0) {
    const CGamepad* pad = Gamepad_Get(OverlayGamepadIndex);
    return pad != nullptr && pad->IsConnected() ? pad : nullptr;
  }
  for (int32_t slot = 0; slot < g_GamepadCount; ++slot) {
    const CGamepad* pad = Gamepad_Get(slot);
    if (pad != nullptr && pad->IsConnected()) return pad;
  }
  return nullptr;
}

bool s_padKeys[kOverlayPadKeyCount] = {};

// A gamepad key's state, and the navigation inputs ImGui 1.86 has for it.
void AddPadKeyEvent(ImGuiIO& io, OverlayPadKey key, bool down) {
  s_padKeys[key] = down;
  if (!down) return;
  for (const auto& row : kPadNavigation)
    if (row.key == key) io.NavInputs[row.input] = 1.0f;
}

void FeedGamepad(ImGuiIO& io) {
  if (g_GamepadCount <= 0) {
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    return;
  }
  const CGamepad* pad = ChosenPad();
  if (pad == nullptr) {
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    return;
  }
  for (const auto& row : kPadButtons) AddPadKeyEvent(io, row.key, pad->ButtonDown(Gamepad_MapButtonConstant(row.button)));
  for (const auto& row : kPadSticks) {
    float v = pad->AxisValue(Gamepad_MapAxisConstant(row.axis));
    if (v >= -kStickDeadZone && v <= kStickDeadZone) v = 0;
    AddPadKeyEvent(io, row.negative, v < 0);
    AddPadKeyEvent(io, row.positive, v > 0);
  }
  io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
}

}  // namespace

bool OverlayPlatform_IsMappedKey(int32_t code) { return MappedKey(code); }
bool OverlayPlatform_PadKeyDown(OverlayPadKey key) { return key >= 0 && key < kOverlayPadKeyCount && s_padKeys[key]; }

void OverlayPlatform_Init() {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendPlatformName = "imgui_impl_KW";
  // Nothing reads it; the back end is registered with a user data block all the same.
  io.BackendPlatformUserData = ImGui::MemAlloc(1);
  *static_cast<unsigned char*>(io.BackendPlatformUserData) = 0;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  for (const auto& row : kKeyMap) io.KeyMap[row.key] = row.code;
}

void OverlayPlatform_NewFrame() {
  ImGuiIO& io = ImGui::GetIO();
  const float scale = OverlayScale > 0 ? OverlayScale : 1.0f;
  io.DisplaySize = ImVec2(float(Window_GetWidth()) / scale, float(Window_GetHeight()) / scale);
  // ImGui refuses a zero step; the first frame has no delta yet.
  io.DeltaTime = g_RunDeltaTime > 0 ? float(g_RunDeltaTime) / 1e6f : 1.0f / 60.0f;
  io.MousePos = ImVec2(float(g_MouseWindowX[0]) / scale, float(g_MouseWindowY[0]) / scale);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = IO_MouseButtonHeld(b + 1, 0);
  io.MouseWheelH = IO_WheelDeltaX(0);
  io.MouseWheel = IO_WheelDeltaY(0);
  io.KeyCtrl = IO_KeyHeld(17);
  io.KeyShift = IO_KeyHeld(16);
  io.KeyAlt = IO_KeyHeld(18);
  io.KeySuper = IO_KeyHeld(91) || IO_KeyHeld(92);
  for (int32_t code = 0; code < kIOKeyCount; ++code) io.KeysDown[code] = MappedKey(code) && IO_KeyHeld(code);
  if (OverlayGamepadNav != 0) FeedGamepad(io);
}
