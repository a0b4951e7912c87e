// Posting finished requests as asynchronous events: a producer on any thread hands
// over a ds_map and an event number, and the run loop's pump runs that Other event
// with the map as async_load in a later step, then destroys the map. Events posted
// with Async_PostEvent arrive in posting order; a callback posted with
// Async_PostCallback goes before everything already queued.
#pragma once

#include <cstdint>

#include "runtime/platform/async_requests.h"

// The id the next asynchronous request takes; one counter for every kind of
// request (native libraries increment it through their interface table).
extern int32_t g_AsyncNextRequestId;
// Takes the next request id (any thread).
int32_t Async_TakeRequestId();

// Queues an event of the number with the map as async_load (any thread); the map
// is destroyed after the event.
void Async_PostEvent(int32_t map, int32_t eventKind);
// The same; the buffer is deleted after the event, handled or not.
void Async_PostEventWithBuffer(int32_t map, int32_t buffer, int32_t eventKind);
// A finished request at the head of the queue whose callback produces the event.
void Async_PostCallback(AsyncProcessFn process, void* userData);
// The posted events' callbacks: the stored map and event number; then the
// stored buffer (when any) is deleted and the record freed.
int32_t Async_EventProcess(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* asyncLoad);
void Async_EventCleanup(HTTP_REQ_CONTEXT* entry);
