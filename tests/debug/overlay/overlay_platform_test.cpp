// The overlay's platform back end: the engine's step input (keys, mouse,
// typed characters, one gamepad) as ImGui sees it in the frame that follows.
// Input goes in through the input layer's own event entry points and gamepad
// slots; what ImGui reads back is checked after its NewFrame.
#include <gtest/gtest.h>

#include <imgui.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/overlay_platform.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

namespace {

class OverlayPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryManager::Init();
    IO_Clear();
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    OverlayPlatform_Init();
    g_DeviceWidth = 1280;
    g_DeviceHeight = 720;
    OverlayScale = 1.0f;
    OverlayGamepadNav = 1;
    OverlayGamepadIndex = -1;
  }
  void TearDown() override {
    if (inFrame_) ImGui::EndFrame();
    // The overlay's own context is never destroyed; this one gives back what the back end registered.
    ImGui::MemFree(ImGui::GetIO().BackendPlatformUserData);
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
    Gamepad_DestroyAll();
    IO_Clear();
  }
  // One step of input, then one ImGui frame left open so its inputs can be read.
  void Frame() {
    if (inFrame_) ImGui::EndFrame();
    IO_StepInput();
    OverlayPlatform_NewFrame();
    ImGui::NewFrame();
    inFrame_ = true;
  }
  bool inFrame_ = false;
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
};

TEST_F(OverlayPlatform, ScaleDividesDisplayAndMouse) {
  OverlayScale = 2.0f;
  g_IOEventMouseX = 100;
  g_IOEventMouseY = 50;
  Frame();
  const ImGuiIO& io = ImGui::GetIO();
  EXPECT_FLOAT_EQ(io.DisplaySize.x, 640.0f);
  EXPECT_FLOAT_EQ(io.DisplaySize.y, 360.0f);
  EXPECT_FLOAT_EQ(io.MousePos.x, 50.0f);
  EXPECT_FLOAT_EQ(io.MousePos.y, 25.0f);
  EXPECT_STREQ(io.BackendPlatformName, "imgui_impl_KW");
}

TEST_F(OverlayPlatform, MouseButtonsOfThePointer) {
  const struct {
    int32_t button;
    int imguiButton;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}};
  for (const auto& c : cases) {
    IO_MouseDownEvent(c.button);
    Frame();
    for (int b = 0; b < 3; ++b) EXPECT_EQ(ImGui::IsMouseDown(b), b == c.imguiButton) << c.button << " " << b;
    IO_MouseUpEvent(c.button);
  }
  Frame();
  for (int b = 0; b < 3; ++b) EXPECT_FALSE(ImGui::IsMouseDown(b)) << b;
}

TEST_F(OverlayPlatform, HeldKeysAndModifiers) {
  const struct {
    int32_t code;
    bool reaches;  // the code itself is down for ImGui
    bool ctrl, shift, alt, super;
  } cases[] = {
      // The input layer derives the generic 16/17/18 from the left and right
      // keys; the generic code is the modifier, the sided one the key.
      {162, true, true, false, false, false},  {163, true, true, false, false, false},
      {160, true, false, true, false, false},  {165, true, false, false, true, false},
      {91, true, false, false, false, true},   {92, true, false, false, false, true},
      {65, true, false, false, false, false},  {9, true, false, false, false, false},
      {123, true, false, false, false, false}, {222, true, false, false, false, false},
      {108, false, false, false, false, false}, {12, false, false, false, false, false},
      {7, false, false, false, false, false},  {223, false, false, false, false, false},
      {255, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    IO_KeyDownCode(c.code);
    Frame();
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(ImGui::IsKeyDown(c.code), c.reaches) << c.code;
    EXPECT_EQ(io.KeyCtrl, c.ctrl) << c.code;
    EXPECT_EQ(io.KeyShift, c.shift) << c.code;
    EXPECT_EQ(io.KeyAlt, c.alt) << c.code;
    EXPECT_EQ(io.KeySuper, c.super) << c.code;
    int down = 0;
    for (int k = 0; k < 512; ++k) down += io.KeysDown[k] ? 1 : 0;
    EXPECT_EQ(down, c.reaches ? 1 : 0) << c.code;
    IO_KeyUpCode(c.code);
  }
  Frame();
  EXPECT_FALSE(ImGui::IsKeyDown(65));
}

TEST_F(OverlayPlatform, NamedKeysUseEngineCodes) {
  const struct {
    ImGuiKey key;
    int32_t code;
  } cases[] = {{ImGuiKey_Tab, 9},        {ImGuiKey_Enter, 13},   {ImGuiKey_Escape, 27}, {ImGuiKey_Backspace, 8},
               {ImGuiKey_LeftArrow, 37}, {ImGuiKey_DownArrow, 40}, {ImGuiKey_Delete, 46}, {ImGuiKey_V, 86}};
  for (const auto& c : cases) {
    IO_KeyDownCode(c.code);
    Frame();
    EXPECT_TRUE(ImGui::IsKeyDown(ImGui::GetKeyIndex(c.key))) << c.code;
    IO_KeyUpCode(c.code);
  }
}

TEST_F(OverlayPlatform, TypedCharactersReachTheOverlayOnceSetUp) {
  g_IOCharacterHook = [](uint32_t c) { ImGui::GetIO().AddInputCharacter(c); };
  IO_CharEventCode(65, 'h');
  IO_CharEventCode(73, 'i');
  IO_CharEventCode(16, 0);  // a key that types nothing adds nothing
  const ImGuiIO& io = ImGui::GetIO();
  ASSERT_EQ(io.InputQueueCharacters.Size, 2);
  EXPECT_EQ(io.InputQueueCharacters[0], 'h');
  EXPECT_EQ(io.InputQueueCharacters[1], 'i');
  g_IOCharacterHook = nullptr;
  // The overlay's own entry point drops characters until it has been set up.
  DebugOverlay_AddInputCharacter('x');
  EXPECT_EQ(io.InputQueueCharacters.Size, 2);
}

// Slots with the given connection; the connected ones hold the given buttons and axes.
void MakePads(std::initializer_list<bool> connected, const float* buttons, const float* axes) {
  Gamepad_DestroyAll();
  Gamepad_SetCount(int32_t(connected.size()));
  int32_t slot = 0;
  for (bool on : connected) {
    auto* pad = new CGamepad(16, 4);
    pad->SetConnected(on);
    pad->Update(buttons, axes, nullptr);
    g_Gamepads[slot++] = pad;
  }
}

TEST_F(OverlayPlatform, GamepadDrivesNavigation) {
  enum { kNone = -1 };
  const struct {
    const char* name;
    std::initializer_list<bool> slots;
    int32_t index;
    int button;  // a button index held on every pad (kNone: none)
    float leftX;
    ImGuiNavInput expected;  // kNone: no navigation input at all
    bool hasGamepad;
  } cases[] = {
      {"face 1 activates", {false, true}, -1, 0, 0, ImGuiNavInput_Activate, true},
      {"face 2 cancels", {true}, -1, 1, 0, ImGuiNavInput_Cancel, true},
      {"pad down", {true}, -1, 13, 0, ImGuiNavInput_DpadDown, true},
      {"left shoulder", {true}, -1, 4, 0, ImGuiNavInput_FocusPrev, true},
      {"stick in the dead zone", {true}, -1, kNone, -0.05f, kNone, true},
      {"stick left", {true}, -1, kNone, -0.2f, ImGuiNavInput_LStickLeft, true},
      {"stick right", {true}, -1, kNone, 0.2f, ImGuiNavInput_LStickRight, true},
      {"chosen slot disconnected", {true, false, false}, 2, 0, 0, kNone, false},
      {"chosen slot beyond the table", {true}, 5, 0, 0, kNone, false},
      {"chosen slot connected", {true, false, true}, 2, 0, 0, ImGuiNavInput_Activate, true},
      {"no slots", {}, -1, 0, 0, kNone, false},
  };
  for (const auto& c : cases) {
    float buttons[16] = {};
    if (c.button != kNone) buttons[c.button] = 1.0f;
    const float axes[4] = {c.leftX, 0, 0, 0};
    MakePads(c.slots, buttons, axes);
    OverlayGamepadIndex = c.index;
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
    Frame();
    const ImGuiIO& io = ImGui::GetIO();
    for (int n = 0; n < ImGuiNavInput_InternalStart_; ++n) {
      const bool expect = n == c.expected ||
                          (c.expected == ImGuiNavInput_FocusPrev && n == ImGuiNavInput_TweakSlow);
      EXPECT_EQ(io.NavInputs[n] > 0, expect) << c.name << " input " << n;
    }
    EXPECT_EQ((io.BackendFlags & ImGuiBackendFlags_HasGamepad) != 0, c.hasGamepad) << c.name;
  }
}

// Every row of the gamepad table: the button or stick direction reaches the
// overlay as its gamepad key, also those ImGui 1.86 has no navigation input for.
TEST_F(OverlayPlatform, EveryGamepadButtonAndStickDirectionIsAKey) {
  enum { kNone = -1 };
  const struct {
    int button;  // button index of the pad (kNone: none)
    int axis;    // axis index moved (kNone: none)
    float value;
    OverlayPadKey key;
  } cases[] = {
      {9, kNone, 0, kPadStart},        {8, kNone, 0, kPadBack},         {2, kNone, 0, kPadFaceLeft},
      {1, kNone, 0, kPadFaceRight},    {3, kNone, 0, kPadFaceUp},       {0, kNone, 0, kPadFaceDown},
      {14, kNone, 0, kPadDpadLeft},    {15, kNone, 0, kPadDpadRight},   {12, kNone, 0, kPadDpadUp},
      {13, kNone, 0, kPadDpadDown},    {4, kNone, 0, kPadL1},           {5, kNone, 0, kPadR1},
      {6, kNone, 0, kPadL2},           {7, kNone, 0, kPadR2},           {10, kNone, 0, kPadL3},
      {11, kNone, 0, kPadR3},          {kNone, 0, -0.2f, kPadLStickLeft}, {kNone, 0, 0.2f, kPadLStickRight},
      {kNone, 1, -0.2f, kPadLStickUp}, {kNone, 1, 0.2f, kPadLStickDown}, {kNone, 2, -0.5f, kPadRStickLeft},
      {kNone, 2, 0.5f, kPadRStickRight}, {kNone, 3, -0.5f, kPadRStickUp}, {kNone, 3, 0.5f, kPadRStickDown},
  };
  for (const auto& c : cases) {
    float buttons[16] = {};
    float axes[4] = {};
    if (c.button != kNone) buttons[c.button] = 1.0f;
    if (c.axis != kNone) axes[c.axis] = c.value;
    MakePads({true}, buttons, axes);
    Frame();
    for (int k = 0; k < kOverlayPadKeyCount; ++k)
      EXPECT_EQ(OverlayPlatform_PadKeyDown(OverlayPadKey(k)), k == c.key) << "case " << (&c - cases) << " key " << k;
  }
}

TEST_F(OverlayPlatform, GamepadOffSendsNothingAndKeepsTheFlag) {
  float buttons[16] = {1.0f};
  const float axes[4] = {};
  MakePads({true}, buttons, axes);
  OverlayGamepadNav = 0;
  for (bool flag : {true, false}) {
    ImGuiIO& io = ImGui::GetIO();
    if (flag) io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    else io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    Frame();
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 0.0f) << flag;
    EXPECT_EQ((io.BackendFlags & ImGuiBackendFlags_HasGamepad) != 0, flag);
  }
}

}  // namespace
