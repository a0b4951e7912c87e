// Forwarding shim for code written against the former save-area stub; the save
// area now lives in loadsave_save.h. Callers should include that header and use
// LoadSave_GetSaveArea directly, after which this file goes.
#pragma once

#include "runtime/platform/loadsave_save.h"

inline const char* LoadSaveStub_GetSaveArea() { return LoadSave_GetSaveArea(); }
