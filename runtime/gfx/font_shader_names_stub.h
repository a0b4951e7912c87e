// Font and shader names as asset lookup reads them. Stub until fonts and
// script shaders land: name tables that tests fill.
#pragma once

#include <cstdint>
#include <vector>

// First index with exactly that name (-1), whether the index names one, its
// name ("<undefined>" when none), every index ascending, slots in use.
int32_t Font_Find(const char* name);
bool Font_Exists(int32_t index);
const char* Font_GetName(int32_t index);
void Font_List(std::vector<int32_t>* out);
int32_t Font_CountUsed();

int32_t Shader_Find(const char* name);
bool Shader_Exists(int32_t index);
const char* Shader_GetName(int32_t index);
void Shader_List(std::vector<int32_t>* out);

void FontShaderNamesStub_SetFont(int32_t index, const char* name);
void FontShaderNamesStub_SetShader(int32_t index, const char* name);
void FontShaderNamesStub_Reset();
