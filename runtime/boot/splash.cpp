// The optional splash image: "splash.png" from the bundle, stretched over the
// window for a fixed number of frames paced by the buffer swap.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/boot/entry.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"

namespace {

constexpr int kSplashFrames = 180;

// Holds the file's bytes from the first drawn frame on; non-null is the mark that reading and
// texture creation are done.
char* s_splashData = nullptr;
size_t s_splashSize = 0;
Texture* s_splashTexture = nullptr;

}  // namespace

void Runner_ShowSplashFrames() {
  if (!LoadSave_BundleFileExists("splash.png")) return;
  g_SplashActive = true;
  // At 60 buffer swaps a second, 180 frames last 3 seconds. g_SplashActive lets the event loop go
  // on meanwhile even while g_GameRunning is false.
  for (int frame = 0; frame < kSplashFrames; ++frame) {
    GR_D3D_StartFrame();
    Runner_LoadSplash(1);
    GR_D3D_EndFrame(true);
    Window_ProcessEvents();
  }
  Runner_LoadSplash(-1);
  g_SplashActive = false;
}

void Runner_LoadSplash(int frame) {
  // The value -1 asks for release instead of drawing. Clearing the pointer makes a later call read
  // the file again.
  if (frame == -1) {
    MemoryManager::Free(s_splashData);
    s_splashData = nullptr;
    s_splashSize = 0;
    return;
  }
  if (frame < 0) return;

  if (s_splashData == nullptr) {
    s_splashData = LoadSave_ReadBundleFile("splash.png", &s_splashSize);
    if (s_splashData == nullptr) {
      std::fputs("Unable to load the splash file\n", stderr);
      std::exit(1);
    }
    // Done once, straight after the read; later frames reuse the texture.
    Texture::CreateFromFile(s_splashData, s_splashSize, &s_splashTexture, 0, 1);
  }

  int width = 0;
  int height = 0;
  Window_GetSize(&width, &height);
  GR_Draw_Clear(0xFF000000u);
  GR_D3D_SetViewport(0, 0, width, height);
  GR_D3D_SetView(0, 0, width, height, 0.0f);

  // Two triangles over the whole window, white, the texture stretched across.
  auto* v = static_cast<VertexTCP*>(Graphics::AllocVerts(4, s_splashTexture, sizeof(VertexTCP), 6));
  // With no vertex memory the frame keeps just the black clear.
  if (v == nullptr) return;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Each vertex is u, v, colour, then x, y, z. In an 800 by 600 window {1, 1} lands at 800, 600.
  const VertexTCP quad[6] = {
      {0, 0, 0xFFFFFFFFu, 0, 0, 0}, {1, 0, 0xFFFFFFFFu, w, 0, 0}, {1, 1, 0xFFFFFFFFu, w, h, 0},
      {1, 1, 0xFFFFFFFFu, w, h, 0}, {0, 1, 0xFFFFFFFFu, 0, h, 0}, {0, 0, 0xFFFFFFFFu, 0, 0, 0},
  };
  std::memcpy(v, quad, sizeof quad);
}
