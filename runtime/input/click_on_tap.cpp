/*
 * Defines the tap flag, which stays false until something sets it.
 */
#include "runtime/input/click_on_tap.h"

bool g_ClickOnTap = false;
