// Buffers and data structures at shutdown. Stub until they land.
#pragma once

void Buffer_FreeAll();
void DS_FreeAll();
