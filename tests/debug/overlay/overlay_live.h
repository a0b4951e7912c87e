// The overlay on the live device: one window for the program, frames drawn as
// the run loop draws them (the device's begin and end of a scene, the overlay
// ending its frame inside the device's end), and the back buffer read after
// each. Each test runs in a fresh working directory: the overlay reads and
// writes its layout file ("imgui.ini") there.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/debug_window.h"
#include "runtime/input/input_state.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/run/frame.h"
#include "support/live_device.h"
#include "support/temp_dir.h"

namespace overlay_live {

constexpr int kWidth = 960;
constexpr int kHeight = 600;

inline bool EnsureDevice() {
  if (!testsupport::EnsureLiveDevice("Orvolith Overlay Test", kWidth, kHeight)) return false;
  DebugOverlay_Install();
  return true;
}

// One device frame: the scene begins, `during` draws (the game's part), the
// scene ends (the overlay draws over it). Nothing is presented.
inline void Frame(const std::function<void()>& during = {}) {
  testsupport::ResetLiveDevice(kWidth, kHeight);
  GR_D3D_StartFrame();
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  if (during) during();
  GR_D3D_EndFrame(false);
}

inline uint32_t Pixel(int x, int y) { return testsupport::LivePixel(x, y); }
inline bool Lit(uint32_t p) { return (p & 0x00FFFFFFu) != 0; }

// The ImGui window of that title as ImGui last laid it out; null when none.
inline ImGuiWindow* WindowNamed(const char* title) { return ImGui::FindWindowByName(title); }

// The share of sampled pixels in the rectangle whose colour passes the test.
template <typename Test>
double Share(ImVec2 min, ImVec2 max, Test test) {
  int hits = 0, samples = 0;
  for (int y = int(min.y) + 1; y < int(max.y) - 1; y += 2)
    for (int x = int(min.x) + 1; x < int(max.x) - 1; x += 2) {
      if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
      ++samples;
      hits += test(Pixel(x, y)) ? 1 : 0;
    }
  return samples > 0 ? double(hits) / samples : 0.0;
}

// A binary PPM of the back buffer, for people to look at.
inline void WritePicture(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = Pixel(x, y);
      const unsigned char rgb[3] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
      std::fwrite(rgb, 1, 3, out);
    }
  std::fclose(out);
}

class LiveOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureDevice()) GTEST_SKIP() << "no X display";
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_FALSE(dir_.Path().empty());
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    OverlayFlags = OverlayCollapsedFlags = 0;
    OverlayScale = 1.0f;
    OverlayAlpha = 0.8f;
    g_DrawEventsEnabled = true;
    g_MouseWindowX[0] = g_MouseWindowY[0] = -100;
  }
  void TearDown() override {
    OverlayFlags = OverlayCollapsedFlags = 0;
    OverlayScale = 1.0f;
    if (previous_[0] != '\0') { EXPECT_EQ(chdir(previous_), 0); }
  }
  TempDir dir_{"orv-overlay"};
  char previous_[4096] = {};
};

}  // namespace overlay_live
