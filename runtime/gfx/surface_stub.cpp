#include "runtime/gfx/surface_stub.h"

// Stub until surfaces land: there are none to free.
void GR_Surface_FreeAll() {}
