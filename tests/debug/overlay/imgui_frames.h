// An ImGui context of the test's own, current while it lives (the one before
// comes back afterwards), with a built font and a display, for drawing the
// overlay's windows and plots frame by frame without a device.
#pragma once

#include <imgui.h>

#include "runtime/debug/overlay/plot/overlay_plot.h"

class ImGuiFrames {
 public:
  explicit ImGuiFrames(float width = 1280, float height = 800) : previous_(ImGui::GetCurrentContext()) {
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    OverlayPlot::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~ImGuiFrames() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  ImGuiFrames(const ImGuiFrames&) = delete;
  ImGuiFrames& operator=(const ImGuiFrames&) = delete;

  // One frame with `draw` between its begin and its render.
  template <typename Draw>
  void Frame(Draw draw) {
    ImGui::NewFrame();
    draw();
    ImGui::Render();
  }

 private:
  ImGuiContext* previous_;
  ImGuiContext* context_;
};
