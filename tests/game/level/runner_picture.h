// The picture a runner process shows in its window under the tests' Xvfb, read
// off screen: the window is found by its size and its process, drawn into its
// own pixmap (XComposite), so other windows on top of it do not matter.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include "game/process_window.h"

namespace sessiontest {

// A window's pixels, row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

class RunnerPicture {
 public:
  static constexpr int kWidth = 480, kHeight = 270;

  RunnerPicture() {
    m_display = XOpenDisplay(nullptr);
    // A window that goes away under the test's feet is an error counted, not
    // the end of the test process (Xlib's own handler exits).
    if (m_display != nullptr) XSetErrorHandler(CountError);
  }
  ~RunnerPicture() {
    if (m_display != nullptr) XCloseDisplay(m_display);
  }
  RunnerPicture(const RunnerPicture&) = delete;
  RunnerPicture& operator=(const RunnerPicture&) = delete;

  bool open() const { return m_display != nullptr; }

  // Finds the shown window of process `pid` and has it drawn off screen; false
  // while there is none.
  bool Find(pid_t pid) {
    if (m_display == nullptr) return false;
    if (m_window != 0) return true;
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(m_display, &event, &error)) return false;
    const Window found = gametest::FindProcessWindow(m_display, DefaultRootWindow(m_display), pid, kWidth, kHeight);
    if (found == 0) return false;
    const int errors = s_errors;
    XCompositeRedirectWindow(m_display, found, CompositeRedirectAutomatic);
    XSync(m_display, False);
    if (s_errors != errors) return false;  // it went away meanwhile
    m_window = found;
    return true;
  }

  // The whole window's pixels, or an empty shot when it cannot be read.
  Shot Capture() {
    Shot shot;
    if (m_window == 0) return shot;
    const int errors = s_errors;
    const Pixmap own = XCompositeNameWindowPixmap(m_display, m_window);
    XSync(m_display, False);
    if (s_errors != errors) return shot;
    XImage* image = XGetImage(m_display, own, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    XFreePixmap(m_display, own);
    if (image == nullptr) return shot;
    shot.width = kWidth;
    shot.height = kHeight;
    shot.rgb.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) shot.rgb[size_t(y) * kWidth + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
  }

 private:
  static int CountError(Display*, XErrorEvent*) {
    ++s_errors;
    return 0;
  }
  static inline int s_errors = 0;

  Display* m_display = nullptr;
  Window m_window = 0;
};

}  // namespace sessiontest
