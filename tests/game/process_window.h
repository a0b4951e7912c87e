// Finding a process's window on the tests' X display: other tests running at
// the same time may show windows of the same size, so a window is known by
// its size and the process it says it belongs to.
#pragma once

#include <sys/types.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace gametest {

// The process a window says it belongs to (_NET_WM_PID), or -1.
inline pid_t WindowPid(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_PID", True);
  if (property == 0 || XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                                          &count, &after, &data) != Success) {
    return -1;
  }
  const pid_t pid = data != nullptr && format == 32 && count == 1 ? pid_t(*reinterpret_cast<unsigned long*>(data)) : -1;
  if (data != nullptr) XFree(data);
  return pid;
}

// The shown window of `pid`, `width` x `height`, at or below `parent`; 0 when
// there is none.
inline Window FindProcessWindow(Display* display, Window parent, pid_t pid, int width, int height) {
  Window root, parentOut, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable && a.width == width &&
        a.height == height && WindowPid(display, children[i]) == pid) {
      found = children[i];
    } else {
      found = FindProcessWindow(display, children[i], pid, width, height);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace gametest
