// Event context that error reports read, and the pending-room code, under the
// header the error reports include.
#pragma once

#include <cstdint>

#include "runtime/run/event.h"
#include "runtime/run/room_flow.h"

const char* TimeLine_GetName(int32_t index);
const char* Room_Name(int32_t index);
