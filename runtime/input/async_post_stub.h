// Queuing an asynchronous event with a ds_map for the next frame
// (event_perform_async). Stub until input lands: the event rides the run loop's
// asynchronous queue.
#pragma once

#include <cstdint>

// Queues event `kind` (an Other event number, 60 and above) with the map as
// async_load; the map is destroyed after the event ran.
void Async_PostEvent(int32_t map, int32_t kind);
