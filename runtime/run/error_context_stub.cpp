// Stub of the event context and room names until the run loop's events land.
#include "runtime/run/error_context_stub.h"

int32_t g_CurrentEventType = 0;
int32_t g_CurrentEventNumber = 0;
int32_t g_CurrentObjectIndex = -1;
int32_t g_CurrentRoomIndex = -1;
int32_t g_NewRoom = -1;

const char* EventName_Get(int32_t type, int32_t) {
  switch (type) {
    case 0:
      return "Create Event";
    case 1:
      return "Destroy Event";
    case 3:
      return "Step Event";
    case 8:
      return "Draw Event";
    default:
      return "Unknown Event";
  }
}

const char* TimeLine_GetName(int32_t) { return "<undefined>"; }
const char* Room_Name(int32_t) { return "<undefined>"; }
