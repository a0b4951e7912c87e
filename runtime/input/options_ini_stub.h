// Touch setting read from "options.ini". Stub until input lands.
#pragma once

// "IPAD_OPTIONS" "CLICK_ON_TAP": a tap counts as a click.
extern bool g_ClickOnTap;
