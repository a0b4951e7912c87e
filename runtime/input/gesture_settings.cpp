/*
 * Defines the one shared settings object, which starts with the header's defaults.
 */
#include "runtime/input/gesture_settings.h"

GestureSettings g_GestureSettings;
