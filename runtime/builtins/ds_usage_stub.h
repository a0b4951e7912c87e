// What other builtins ask of the buffer and data-structure tables: whether a
// structure exists and how full each table is. Stub until buffers and data
// structures land: maps and lists come from their stand-ins, other kinds do
// not exist.
#pragma once

#include <cstdint>

// Type numbers: 1 map, 2 list, 3 stack, 4 queue, 5 grid, 6 priority.
bool DS_Exists(int32_t type, int32_t index);

// Slots in use; *highest (-1 when none) and *slots receive the highest used
// slot and the table's slot count.
int32_t DsList_GetUsage(int32_t* highest, int32_t* slots);
int32_t DsMap_GetUsage(int32_t* highest, int32_t* slots);
int32_t DsQueue_GetUsage(int32_t* highest, int32_t* slots);
int32_t DsGrid_GetUsage(int32_t* highest, int32_t* slots);
int32_t DsPriority_GetUsage(int32_t* highest, int32_t* slots);
int32_t DsStack_GetUsage(int32_t* highest, int32_t* slots);
int32_t Buffer_GetUsage(int32_t* highest, int32_t* slots);

// The buffer table's slot count.
extern int32_t g_BufferCount;
