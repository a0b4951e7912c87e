#include "runtime/run/frame_draw_stub.h"

// Stub: the loop runs headless until the room's draw passes land.
void Room_Draw() {}
