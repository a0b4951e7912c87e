// Shared by the benchmarks that draw: a window with the engine's graphics device
// on the X display, and the baseline loops' GL program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/platform/display.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

namespace bench {

// Opens a width x height window and starts the graphics device in it. Returns -1
// when both are ready, else the program's exit code (0 without a display: nothing
// is measured; 1 when the device did not start).
inline int OpenWindowDevice(const char* program, int32_t width, int32_t height) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::printf("%s: no X display (set DISPLAY, e.g. an Xvfb), nothing measured\n", program);
    return 0;
  }
  MemoryManager::Init();
  g_WindowSettings.windowWidth = width;
  g_WindowSettings.windowHeight = height;
  Display_Open(width, height);
  if (!GR_D3D_Init(g_Window.display, width, height, 0)) {
    std::printf("%s: the graphics device did not start\n", program);
    return 1;
  }
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(g_GL.GetString(GL_RENDERER)));
  return -1;
}

// A GL program linked from a vertex and a fragment shader's text.
inline GLuint LinkProgram(const char* vertex, const char* fragment) {
  const GLuint program = g_GL.CreateProgram();
  for (const auto& [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, {GLenum(GL_FRAGMENT_SHADER), fragment}}) {
    const GLuint shader = g_GL.CreateShader(type);
    g_GL.ShaderSource(shader, 1, &text, nullptr);
    g_GL.CompileShader(shader);
    g_GL.AttachShader(program, shader);
  }
  g_GL.LinkProgram(program);
  return program;
}

}  // namespace bench
