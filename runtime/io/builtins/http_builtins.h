// The HTTP builtins of the "File.." family: requests that complete in the
// background and report through the asynchronous "HTTP" event (62) with a map of
// "id", "url", "result", "http_status", "response_headers" and "status" (buffer
// downloads add "contentLength" and "sizeDownloaded").
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

void F_HttpPostString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpRequest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetRequestCrossorigin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpSetRequestCrossorigin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetConnectTimeout(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpSetConnectTimeout(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The connect time-out (milliseconds) every request gets: 60000 at start, kept
// within 1..600000.
int32_t Http_ConnectTimeout();
