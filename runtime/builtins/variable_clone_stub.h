// The clone routine behind variable_clone. Stub until the core builtins land:
// every variable of the source is copied by value (references shared), whatever
// the depth.
#pragma once

#include <cstdint>

class QkObjectBase;

void Variable_CloneInto(QkObjectBase* destination, QkObjectBase* source, int32_t depth);
