#include "runtime/platform/http_stub.h"

// Stub until the HTTP back end lands: no requests exist to cancel.
void HTTP_Shutdown() {}
