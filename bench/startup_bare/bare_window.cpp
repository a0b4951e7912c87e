// The baseline of bench_startup: an X window of the game's size with a
// double-buffered GL context, made current, cleared and shown once. Linked with
// X11 and GL only. Run as `bench_startup_bare --bare <fd>`: writes three
// CLOCK_MONOTONIC times (context current twice, frame shown) and the main
// thread's CPU time at the frame to the descriptor.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t;
  clock_gettime(clock, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                      GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (visual == nullptr) return 2;
  const Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes wa = {};
  wa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  wa.event_mask = ExposureMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, root, 0, 0, 480, 270, 0, visual->depth, InputOutput, visual->visual,
                                      CWColormap | CWEventMask, &wa);
  XMapWindow(display, window);
  const GLXContext context = glXCreateContext(display, visual, nullptr, True);
  glXMakeCurrent(display, window, context);
  const int64_t up = NowNs();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glXSwapBuffers(display, window);
  glFinish();
  const int64_t marks[4] = {up, up, NowNs(), NowNs(CLOCK_THREAD_CPUTIME_ID)};
  return write(fd, marks, sizeof marks) == ssize_t(sizeof marks) ? 0 : 2;
}
