// The HTTP back end (stub until it lands): requests are accepted and never
// completed, and shutdown has nothing to cancel.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;
using HttpProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
using HttpCleanupCallback = void (*)(HTTP_REQ_CONTEXT* request);

void HTTP_Shutdown();
// Connect time-out in milliseconds. A body length of -1 takes the body as text.
void HTTP_Get(const char* url, HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData,
              int32_t connectTimeout);
void HTTP_Post(const char* url, const char* body, HttpProcessCallback process, HttpCleanupCallback cleanup,
               void* userData, int32_t connectTimeout);
void HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                  HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData, int32_t connectTimeout,
                  int32_t bodyLength);
