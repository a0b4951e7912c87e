// Run loop state that instances, iteration and the instance variables read and
// write (event-pass counter, spatial switches, list-change markers, async maps,
// delta time, depth-changed list), under the header those callers include.
#pragma once

#include "runtime/platform/async_requests.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/step.h"

// Clears everything above: between games, and before each test.
void RunState_Reset();
