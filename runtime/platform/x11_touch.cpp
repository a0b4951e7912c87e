/*
 * Turns touch events of the X input extension into calls on the touch table. X11Touch_Select must
 * run first: it stores the opcode and display by which X11Touch_HandleEvent recognises and unpacks
 * events, and X11Touch_Deliver then passes on those of direct-touch devices. After X11Touch_Reset
 * no event is claimed until the next selection.
 */
#include "runtime/platform/x11_touch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <map>

#include "runtime/platform/console.h"
#include "runtime/platform/touch_input.h"

namespace {

// Stays -1 while touch is unavailable, which makes X11Touch_HandleEvent decline events at once.
int s_opcode = -1;
Display* s_display = nullptr;
// Whether each source device is a touch screen, asked once per device.
std::map<int, bool> s_direct;

bool IsDirectTouch(int device) {
  const auto known = s_direct.find(device);
  if (known != s_direct.end()) return known->second;
  bool direct = false;
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(s_display, device, &count);
  for (int d = 0; info != nullptr && d < count; ++d) {
    for (int c = 0; c < info[d].num_classes; ++c) {
      if (info[d].classes[c]->type != XITouchClass) continue;
      direct = reinterpret_cast<const XITouchClassInfo*>(info[d].classes[c])->mode == XIDirectTouch;
    }
  }
  if (info != nullptr) XIFreeDeviceInfo(info);
  // A negative answer is stored too, so a touchpad costs one server query and not one per event.
  s_direct[device] = direct;
  return direct;
}

// Drops the fraction: 10.9 becomes pixel 10.
int32_t Pixel(double v) { return int32_t(v); }

}  // namespace

void X11Touch_Deliver(TouchEventKind kind, uint32_t touchId, double x, double y, bool direct) {
  if (!direct) return;
  switch (kind) {
    case TouchEventKind::Begin:
      Touch_Begin(touchId, Pixel(x), Pixel(y));
      break;
    case TouchEventKind::Update:
      Touch_Update(touchId, Pixel(x), Pixel(y));
      break;
    case TouchEventKind::End:
      Touch_End(touchId, Pixel(x), Pixel(y));
      break;
  }
}

bool X11Touch_Select(Display* display, unsigned long window) {
  int event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &s_opcode, &event, &error)) {
    s_opcode = -1;
    return false;
  }
  int major = 2, minor = 2;
  // The call takes the wanted version and writes back the one the server supports: 2.1 is refused,
  // 2.2 passes.
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    g_Console->Output("X input extension %d.%d has no touch events\n", major, minor);
    s_opcode = -1;
    return false;
  }
  s_display = display;
  // Device ids belong to one server connection, so answers from an earlier display must go.
  s_direct.clear();
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  // Events selected on master devices name the physical device in sourceid, which is why
  // X11Touch_HandleEvent checks that field.
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  return XISelectEvents(display, window, &mask, 1) == Success;
}

bool X11Touch_HandleEvent(XEvent* event) {
  if (s_opcode < 0 || event->xcookie.type != GenericEvent || event->xcookie.extension != s_opcode) return false;
  // Still true without data: the event belongs to the extension and must not reach the core event
  // switch.
  if (!XGetEventData(s_display, &event->xcookie)) return true;
  const auto* e = static_cast<const XIDeviceEvent*>(event->xcookie.data);
  const bool direct = IsDirectTouch(e->sourceid);
  const auto id = uint32_t(e->detail);
  switch (event->xcookie.evtype) {
    case XI_TouchBegin:
      X11Touch_Deliver(TouchEventKind::Begin, id, e->event_x, e->event_y, direct);
      break;
    case XI_TouchUpdate:
      X11Touch_Deliver(TouchEventKind::Update, id, e->event_x, e->event_y, direct);
      break;
    case XI_TouchEnd:
      X11Touch_Deliver(TouchEventKind::End, id, e->event_x, e->event_y, direct);
      break;
    default:
      break;
  }
  // Data obtained by XGetEventData has to be released, also for event types left out above.
  XFreeEventData(s_display, &event->xcookie);
  return true;
}

void X11Touch_Reset() {
  s_opcode = -1;
  s_display = nullptr;
  s_direct.clear();
  Touch_Reset();
}
