// Zip builtins: extracting archives into the save area and building new ones.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

void F_ZipUnzip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
