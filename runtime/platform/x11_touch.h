// Touch screens through the X server's input extension (version 2.2 or later):
// the game window asks for touch begin, update and end events, and those of a
// direct-touch device (a touch screen; a touchpad is left to move the pointer)
// become fingers of input's touch table. A server without the extension, or
// without version 2.2, leaves the game to the mouse.
#pragma once

#include <cstdint>

typedef union _XEvent XEvent;
typedef struct _XDisplay Display;

// Selects the touch events on the window; false when the server cannot give them.
bool X11Touch_Select(Display* display, unsigned long window);
// True when the event was a touch event of the extension (handled or left out).
bool X11Touch_HandleEvent(XEvent* event);
// Forgets the extension (the display is closing).
void X11Touch_Reset();

// One touch event as the extension reports it, for the tests that stand in for
// a touch screen: kind 0 begin, 1 update, 2 end; the touch id and the position
// in the window's pixels. A touch from a device that is no touch screen is
// left out when `direct` is false.
enum class TouchEventKind { Begin, Update, End };
void X11Touch_Deliver(TouchEventKind kind, uint32_t touchId, double x, double y, bool direct);
