// The touch setting "IPAD_OPTIONS" "CLICK_ON_TAP" of "options.ini", read while the
// game loads. Nothing on this platform acts on it: a touch screen's first finger
// already clicks as the pointer's device.
#pragma once

// A tap counts as a click.
extern bool g_ClickOnTap;
