#include "runtime/debug/overlay/overlay_platform.h"

#include <imgui.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/device_frame.h"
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

// Gamepad buttons (engine constants) behind ImGui's navigation inputs.
constexpr struct {
  ImGuiNavInput input;
  int32_t button;
} kPadButtons[] = {
    {ImGuiNavInput_Activate, 32769},   // face 1
    {ImGuiNavInput_Cancel, 32770},     // face 2
    {ImGuiNavInput_Menu, 32771},       // face 3
    {ImGuiNavInput_Input, 32772},      // face 4
    {ImGuiNavInput_DpadUp, 32781},     {ImGuiNavInput_DpadDown, 32782},
    {ImGuiNavInput_DpadLeft, 32783},   {ImGuiNavInput_DpadRight, 32784},
    {ImGuiNavInput_FocusPrev, 32773},  // left shoulder
    {ImGuiNavInput_FocusNext, 32774},  // right shoulder
    {ImGuiNavInput_TweakSlow, 32773},  {ImGuiNavInput_TweakFast, 32774},
};

// The left stick as directions: negative and positive input per axis constant.
constexpr struct {
  int32_t axis;
  ImGuiNavInput negative, positive;
} kPadSticks[] = {
    {32785, ImGuiNavInput_LStickLeft, ImGuiNavInput_LStickRight},
    {32786, ImGuiNavInput_LStickUp, ImGuiNavInput_LStickDown},
};

constexpr float kStickDeadZone = 0.1f;

// The pad the overlay follows: the chosen slot when connected, or with -1 the
// first connected one; null when none qualifies.
const CGamepad* ChosenPad() {
  if (g_DebugOverlayGamepadIndex >= 0) {
    const CGamepad* pad = Gamepad_Get(g_DebugOverlayGamepadIndex);
    return pad != nullptr && pad->IsConnected() ? pad : nullptr;
  }
  for (int32_t slot = 0; slot < g_GamepadCount; ++slot) {
    const CGamepad* pad = Gamepad_Get(slot);
    if (pad != nullptr && pad->IsConnected()) return pad;
  }
  return nullptr;
}

void FeedGamepad(ImGuiIO& io) {
  const CGamepad* pad = ChosenPad();
  if (pad == nullptr) {
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    return;
  }
  for (const auto& row : kPadButtons)
    if (pad->ButtonDown(Gamepad_MapButtonConstant(row.button))) io.NavInputs[row.input] = 1.0f;
  for (const auto& row : kPadSticks) {
    const float v = pad->AxisValue(Gamepad_MapAxisConstant(row.axis));
    if (v < -kStickDeadZone) io.NavInputs[row.negative] = 1.0f;
    if (v > kStickDeadZone) io.NavInputs[row.positive] = 1.0f;
  }
  io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
}

}  // namespace

bool OverlayPlatform_IsMappedKey(int32_t code) { return MappedKey(code); }

void OverlayPlatform_Init() {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendPlatformName = "orvolith";
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  for (const auto& row : kKeyMap) io.KeyMap[row.key] = row.code;
}

void OverlayPlatform_NewFrame() {
  ImGuiIO& io = ImGui::GetIO();
  const float scale = g_DebugOverlayScale > 0 ? g_DebugOverlayScale : 1.0f;
  const int32_t width = g_BackBufferWidth > 0 ? g_BackBufferWidth : g_WindowWidth;
  const int32_t height = g_BackBufferHeight > 0 ? g_BackBufferHeight : g_WindowHeight;
  io.DisplaySize = ImVec2(float(width > 0 ? width : 1) / scale, float(height > 0 ? height : 1) / scale);
  io.DisplayFramebufferScale = ImVec2(scale, scale);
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
  if (g_DebugOverlayGamepadInput != 0) FeedGamepad(io);
}
