// Names of paths, time lines and tile sets as asset lookup reads them, and the
// motion-planning grid table's usage. Stub until the world builtins land: name
// tables that tests fill; no grids.
#pragma once

#include <cstdint>
#include <vector>

// Each kind: first index with exactly that name (-1), whether the index names
// one, its name ("<undefined>" when none), every index ascending, and the
// number of slots in use.
int32_t Path_Find(const char* name);
bool Path_Exists(int32_t index);
const char* Path_GetName(int32_t index);
void Path_List(std::vector<int32_t>* out);
int32_t Path_CountUsed();

int32_t TimeLine_Find(const char* name);
bool TimeLine_Exists(int32_t index);
void TimeLine_List(std::vector<int32_t>* out);
int32_t TimeLine_CountUsed();
// The name a test gave the time line, or null (TimeLine_GetName reads it).
const char* TimeLineNamesStub_Get(int32_t index);

int32_t Background_Find(const char* name);
bool Background_Exists(int32_t index);
const char* Background_GetName(int32_t index);
void Background_List(std::vector<int32_t>* out);

int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots);

void WorldNamesStub_SetPath(int32_t index, const char* name);
void WorldNamesStub_SetTimeLine(int32_t index, const char* name);
void WorldNamesStub_SetBackground(int32_t index, const char* name);
void WorldNamesStub_Reset();
