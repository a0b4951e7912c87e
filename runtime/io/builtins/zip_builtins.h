// Zip builtins: extracting archives into the save area and building new ones.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

void F_ZipUnzip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipAddFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipUnzipAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
