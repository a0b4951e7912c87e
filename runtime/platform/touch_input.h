// The touch table's entry points the X event pump calls, declared here for the
// platform layer; their bodies are input's (input/touch_points).
#pragma once

#include <cstdint>

// A finger from the server: its touch id and window position.
void Touch_Begin(uint32_t id, int32_t x, int32_t y);
void Touch_Update(uint32_t id, int32_t x, int32_t y);
void Touch_End(uint32_t id, int32_t x, int32_t y);
// Lifts every finger and empties the table.
void Touch_Reset();
