// The debug overlay on the live device: set up by the first frame while
// hidden, each window drawn and read back off the screen (its title bar, a
// plot's line, a texture's thumbnail, the flex-panel preview, a script's view),
// the menu bar and the scale, the game's GPU state given back, the mouse and
// keyboard queries, and a command typed into the log. A picture of the overlay
// with its windows is written beside the test tree for people to look at.
#include <cmath>
#include <cstdlib>
#include <string>

#include "builtins/builtin_test_support.h"
#include "debug/overlay/overlay_live.h"
#include "runtime/audio/audio.h"
#include "runtime/debug/debugger_feed.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/debug/overlay/windows/log_window.h"
#include "runtime/debug/overlay/windows/texture_windows.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/debug/views/dbg_view.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/debug_frame_figures.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

using namespace overlay_live;

namespace {

// Close to the colour, each channel within a few steps (0xAABBGGRR).
bool Near(uint32_t pixel, uint32_t colour, int tolerance = 6) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int((pixel >> shift) & 0xFF), b = int((colour >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// ImGui's title bar colours (focused or not), as packed colours.
bool TitleColour(uint32_t pixel) {
  return Near(pixel, ImGui::GetColorU32(ImGuiCol_TitleBg)) || Near(pixel, ImGui::GetColorU32(ImGuiCol_TitleBgActive)) ||
         Near(pixel, ImGui::GetColorU32(ImGuiCol_TitleBgCollapsed));
}

// The title bar of a window as laid out in the last frame.
ImVec2 TitleMin(const ImGuiWindow* w) { return w->Pos; }
ImVec2 TitleMax(const ImGuiWindow* w) { return ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->TitleBarHeight()); }

void Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

using LiveOverlayTest = LiveOverlay;

TEST_F(LiveOverlayTest, TheFirstFrameSetsUpTheOverlayAndItsWindowsWhileHidden) {
  Frame();
  ASSERT_TRUE(DebugOverlay_IsInitialised());
  const struct {
    const char* name;
    uint32_t bit;
  } windows[] = {{"FPS", 0x2},         {"Log", 0x4},     {"Audio", 0x10},     {"Memory", 0x200},
                 {"Texture Groups", 0x80}, {"Texture", 0x400}, {"FlexPanel", 0x1000}, {"DebugView", 0x100}};
  const KwDebugWindowBase* w = DebugOverlay_Windows();
  for (const auto& expected : windows) {
    ASSERT_NE(w, nullptr) << expected.name;
    EXPECT_STREQ(w->name, expected.name);
    EXPECT_EQ(w->bit, expected.bit) << expected.name;
    w = w->next;
  }
  EXPECT_EQ(w, nullptr);
  // Hidden: nothing is drawn over the game.
  EXPECT_EQ(DebugOverlay_LastVertexCount(), 0);
  EXPECT_EQ(Share(ImVec2(0, 0), ImVec2(kWidth, 40), Lit), 0.0);
}

TEST_F(LiveOverlayTest, EachWindowDrawsItsTitleBarAndItsContent) {
  // A texture of one known colour for the texture window's thumbnail.
  uint32_t pixels[64 * 64];
  for (uint32_t& p : pixels) p = 0xFF20C040u;  // 0xAABBGGRR: green
  const int32_t texture = GR_Texture_CreateFromPixels(64, 64, pixels, int32_t(sizeof pixels), 6, 0);
  ASSERT_GE(texture, 0);
  QkObjectBase* holder = Struct_New();
  holder->AddRealMember("hp", 42, 0);
  const int32_t ref = DbgRef_CreateRoot("hp", holder, Variable_GetOrAddId("hp"), INT_MIN);
  const struct {
    uint32_t bit;
    const char* title;  // the ImGui window's name
  } cases[] = {{0x2, "###FPS"},       {0x4, "console"},      {0x10, "Audio"},     {0x200, "Memory"},
               {0x80, "TextureGroup"}, {0x400, "Textures"}, {0x1000, "FlexPanel"}};
  for (const auto& c : cases) {
    OverlayFlags = 0x40000000u | c.bit;
    Frames(7);  // the frame-time window skips its first five draws
    if (c.bit == 0x400) {
      static_cast<KwTextureView*>(DebugOverlay_FindWindow("Texture"))->textureIndex = texture;
      Frames(2);
    }
    const ImGuiWindow* window = WindowNamed(c.title);
    ASSERT_NE(window, nullptr) << c.title;
    EXPECT_TRUE(window->WasActive) << c.title;
    EXPECT_GT(Share(TitleMin(window), TitleMax(window), TitleColour), 0.5) << c.title;
    const ImVec2 contentMin(window->Pos.x, window->Pos.y + window->TitleBarHeight());
    const ImVec2 contentMax(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    EXPECT_GT(Share(contentMin, contentMax, Lit), 0.5) << c.title << ": the window's body is not on screen";
    if (c.bit == 0x2 || c.bit == 0x200) {
      // A line of the plot in its colour inside the plot's area.
      const OverlayPlot::PlotSummary& plot = OverlayPlot::LastPlot();
      ASSERT_GE(plot.lineCount, 1) << c.title;
      const uint32_t line = plot.colours[plot.lineCount - 1];
      EXPECT_GT(Share(plot.areaMin, plot.areaMax, [&](uint32_t p) { return Near(p, line, 40); }), 0.0)
          << c.title << ": no line";
    }
    if (c.bit == 0x400) {
      const auto* view = static_cast<KwTextureView*>(DebugOverlay_FindWindow("Texture"));
      ASSERT_GT(view->shownWidth, 0) << "no thumbnail";
      const ImVec2 min(view->shownX, view->shownY), max(view->shownX + view->shownWidth, view->shownY + view->shownHeight);
      EXPECT_GT(Share(min, max, [](uint32_t p) { return Near(p, 0xFF20C040u, 12); }), 0.8) << "the thumbnail";
    }
    if (c.bit == 0x1000) {
      // The preview's panel in the first fill colour.
      EXPECT_GT(Share(ImVec2(window->Pos.x + window->Size.x / 2, window->Pos.y), contentMax,
                      [](uint32_t p) { return Near(p, 0xff808080u, 8) || Near(p, 0xff000080u, 8); }),
                0.1);
    }
  }
  // A script's view: its own window, titled by its name.
  OverlayFlags = 0;
  DBGView* view = DebugView_Create("Player", true, 40, 60, 300, 200);
  DebugSection_Create("Stats", true);
  DebugControl_CreateWatch("HP", ref);
  EXPECT_EQ(OverlayFlags, 0x40000100u);
  Frames(3);
  char title[256];
  std::snprintf(title, sizeof title, "Player##%p", static_cast<void*>(view));
  const ImGuiWindow* window = WindowNamed(title);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Pos.x, 40);
  EXPECT_EQ(window->Pos.y, 60);
  EXPECT_GT(Share(TitleMin(window), TitleMax(window), TitleColour), 0.5);
  DebugView_Delete(view);
  GR_Texture_Free(texture);
}

TEST_F(LiveOverlayTest, TheMenuBarRunsAlongTheTopAtTheOverlaysScale) {
  OverlayFlags = 0x40000000u;
  Frames(2);
  const float bar = ImGui::GetFrameHeight();
  EXPECT_GT(Share(ImVec2(0, 2), ImVec2(kWidth, bar - 2), Lit), 0.9);
  EXPECT_EQ(Share(ImVec2(0, bar * 1.5f), ImVec2(kWidth, bar * 1.9f), Lit), 0.0);
  // Twice the scale: ImGui sees half the window, drawn twice as large.
  OverlayScale = 2.0f;
  Frames(2);
  EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, kWidth / 2.0f);
  EXPECT_GT(Share(ImVec2(0, bar * 1.5f), ImVec2(kWidth, bar * 1.9f), Lit), 0.9);
}

TEST_F(LiveOverlayTest, TheGamesStateIsGivenBackAfterTheOverlay) {
  OverlayFlags = 0x40000000u | 0x4;
  Frames(2);
  float view[16], projection[16];
  uint32_t states[4];
  const int32_t numbers[4] = {kRS_ZTestEnable, kRS_CullMode, kRS_Lighting, kRS_FogEnable};
  int32_t viewport[4];
  Frame([&] {
    // The game leaves its own state at the end of its frame.
    g_States.SetRenderState(kRS_ZTestEnable, 1);
    g_States.SetRenderState(kRS_CullMode, 2);
    g_States.SetRenderState(kRS_Lighting, 1);
    g_States.SetRenderState(kRS_FogEnable, 1);
    g_States.SetRenderState(kRS_BlendEnable, 0);
    GR_D3D_SetViewport(10, 10, 200, 100);
    GR_D3D_SetView(5, 5, 320, 240, 0);
    GR_GetMatrix(kMatrixView, view);
    GR_GetMatrix(kMatrixProjection, projection);
    for (int i = 0; i < 4; ++i) states[i] = g_States.GetRenderState(numbers[i]);
    Graphics::GetViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
  });
  EXPECT_GT(DebugOverlay_LastVertexCount(), 100);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_States.GetRenderState(numbers[i]), states[i]) << numbers[i];
  EXPECT_EQ(g_States.GetRenderState(kRS_BlendEnable), 1u);
  float after[16];
  GR_GetMatrix(kMatrixView, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], view[i]) << i;
  GR_GetMatrix(kMatrixProjection, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projection[i]) << i;
  int32_t x, y, w, h;
  Graphics::GetScissor(&x, &y, &w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  Graphics::GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(x, viewport[0]);
  EXPECT_EQ(w, viewport[2]);
  // The overlay drew at the window's pixels even though the game's view was elsewhere.
  EXPECT_GT(Share(ImVec2(0, 2), ImVec2(kWidth, 14), Lit), 0.9);
}

// The collapsed word is applied to the window every frame and read back from
// it: a script's change collapses the window, the player's click on its arrow
// clears the bit again; hiding the overlay keeps both words.
TEST_F(LiveOverlayTest, TheCollapsedWordAndTheWindowStayInStep) {
  OverlayFlags = 0x40000000u | 0x80;
  Frames(2);
  const ImGuiWindow* groups = WindowNamed("TextureGroup");
  ASSERT_NE(groups, nullptr);
  EXPECT_FALSE(groups->Collapsed);
  OverlayCollapsedFlags |= 0x80;
  Frames(2);
  EXPECT_TRUE(groups->Collapsed);
  // A click on the arrow at the title bar's left end expands it.
  const auto click = [](ImVec2 at) {
    g_IOEventMouseX = int32_t(at.x);
    g_IOEventMouseY = int32_t(at.y);
    IO_StepInput();
    Frame();
    IO_MouseDownEvent(1);
    IO_StepInput();
    Frame();
    IO_MouseUpEvent(1);
    IO_StepInput();
    Frames(3);
  };
  const float middle = groups->TitleBarHeight() / 2;
  click(ImVec2(groups->Pos.x + 10, groups->Pos.y + middle));
  EXPECT_FALSE(groups->Collapsed);
  EXPECT_EQ(OverlayCollapsedFlags & 0x80, 0u);
  // Hiding the overlay keeps both words.
  OverlayCollapsedFlags |= 0x80;
  Frames(2);
  OverlayFlags &= ~0x40000000u;
  Frames(2);
  EXPECT_EQ(OverlayFlags, 0x80u);
  EXPECT_EQ(OverlayCollapsedFlags & 0x80, 0x80u);
  // Its close button clears its open bit.
  OverlayFlags |= 0x40000000u;
  OverlayCollapsedFlags = 0;
  Frames(2);
  click(ImVec2(groups->Pos.x + groups->Size.x - 10, groups->Pos.y + middle));
  EXPECT_EQ(OverlayFlags, 0x40000000u);
}

TEST_F(LiveOverlayTest, TheMouseIsTheOverlaysOnlyOverItsWindowsAndOnlyWhileShown) {
  OverlayFlags = 0x40000000u | 0x4;
  Frames(2);
  const ImGuiWindow* log = WindowNamed("console");
  ASSERT_NE(log, nullptr);
  const struct {
    int x, y;
    bool over;
  } points[] = {{int(log->Pos.x + 40), int(log->Pos.y + 40), true}, {kWidth - 10, kHeight - 10, false}};
  for (const auto& p : points) {
    g_MouseWindowX[0] = p.x;
    g_MouseWindowY[0] = p.y;
    Frames(2);
    EXPECT_EQ(DebugOverlay_IsMouseOver(), p.over) << p.x << "," << p.y;
  }
  g_MouseWindowX[0] = points[0].x;
  g_MouseWindowY[0] = points[0].y;
  Frames(2);
  ASSERT_TRUE(ImGui::GetIO().WantCaptureMouse);
  OverlayFlags = 0;  // hidden: the game's, whatever ImGui last wanted
  EXPECT_FALSE(DebugOverlay_IsMouseOver());
  EXPECT_TRUE(ImGui::GetIO().WantCaptureMouse);
}

TEST_F(LiveOverlayTest, ACommandTypedIntoTheLogRunsAndTheKeyboardIsTheOverlays) {
  builtin_test::SetUpBuiltins();
  g_NoAudio = true;
  OverlayFlags = 0x40000000u | 0x4;
  Frames(3);  // the command line takes the keyboard focus
  EXPECT_TRUE(DebugOverlay_IsKeyboardUsed());
  KwLogWindow_ClearText();
  for (const char* c = "abs -3"; *c != '\0'; ++c) IO_CharEventCode(0, uint32_t(*c));
  Frames(2);
  auto* log = static_cast<KwLogWindow*>(DebugOverlay_FindWindow("Log"));
  EXPECT_STREQ(log->input, "abs -3");
  IO_KeyDownCode(13);
  IO_StepInput();
  Frames(1);
  IO_KeyUpCode(13);
  IO_StepInput();
  Frames(2);
  EXPECT_STREQ(log->input, "");
  EXPECT_NE(KwLogWindow_Text().find(">abs -3\n3\n"), std::string::npos) << KwLogWindow_Text();
  ASSERT_NE(log->historyLast, nullptr);
  EXPECT_STREQ(log->historyLast->label, "abs -3");
  OverlayFlags = 0;
  EXPECT_FALSE(DebugOverlay_IsKeyboardUsed());
}

// The debugger's feed and the overlay's log both listen to the console: a
// debugger link set up before the overlay and another after it still hand each
// text to the log once (the second used to hook the feed in front of the
// overlay's hook, which handed the text back to the feed, round and round).
TEST_F(LiveOverlayTest, ConsoleTextReachesTheLogOnceHoweverTheListenersSetUp) {
  Debug_HookConsole();
  Frame();
  Debug_HookConsole();
  Debug_HookConsole();
  KwLogWindow_ClearText();
  ASSERT_NE(g_ConsoleLogHook, nullptr);
  g_ConsoleLogHook("heard once\n");
  EXPECT_EQ(KwLogWindow_Text(), "heard once\n");
}

TEST_F(LiveOverlayTest, APictureOfTheOverlayWithItsWindows) {
  QkObjectBase* holder = Struct_New();
  holder->AddRealMember("speed", 3.5, 0);
  holder->AddRealMember("lives", 3, 0);
  const int32_t speed = DbgRef_CreateRoot("speed", holder, Variable_GetOrAddId("speed"), INT_MIN);
  const int32_t lives = DbgRef_CreateRoot("lives", holder, Variable_GetOrAddId("lives"), INT_MIN);
  DBGView* view = DebugView_Create("Player", true, 610, 330, 330, 200);
  DebugSection_Create("Movement", true);
  DebugControl_CreateSlider(nullptr, speed, 0, 10, -1);
  DebugControl_CreateSliderInt(nullptr, lives, 0, 9, -1);
  DebugControl_CreateTextSeparator("Checks", -1, 1);
  DebugControl_CreateWatch("lives left", lives);
  // The windows laid out side by side, as a player would drag them.
  std::FILE* ini = std::fopen("imgui.ini", "wb");
  ASSERT_NE(ini, nullptr);
  std::fputs("[Window][###FPS]\nPos=10,30\nSize=590,170\nCollapsed=0\n\n"
             "[Window][console]\nPos=10,210\nSize=590,170\nCollapsed=0\n\n"
             "[Window][Memory]\nPos=10,390\nSize=590,200\nCollapsed=0\n\n"
             "[Window][FlexPanel]\nPos=610,30\nSize=330,290\nCollapsed=0\n\n",
             ini);
  std::fclose(ini);
  if (DebugOverlay_IsInitialised()) ImGui::LoadIniSettingsFromDisk("imgui.ini");
  OverlayFlags = 0x40000000u | 0x2 | 0x4 | 0x200 | 0x1000 | 0x100;
  Frame();
  g_Console->Output("The log shows what the game prints.\n");
  Frames(12);
  WritePicture(std::string(ORV_BUILD_DIR) + "/debug_overlay.ppm");
  EXPECT_GT(DebugOverlay_LastVertexCount(), 1000);
  DebugView_Delete(view);
}

}  // namespace

#include "support/xlib_words_end.h"
