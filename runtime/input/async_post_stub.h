// Posting asynchronous events with a ds_map as async_load, as native extensions
// do through the runner interface. Stub until the input area's request queue
// lands: a finished request on the run loop's queue.
#pragma once

#include <cstdint>

// The id the next asynchronous request takes; a library that takes one
// increments it.
extern int32_t g_AsyncNextRequestId;

// Queues an event of the number with the map as async_load (any thread); the map
// is destroyed after the event.
void Async_PostEvent(int32_t map, int32_t eventKind);
// The same; the buffer is deleted after the event.
void Async_PostEventWithBuffer(int32_t map, int32_t buffer, int32_t eventKind);
