// Declared in value, below the areas that use it; the bodies stay here.
#pragma once

#include "runtime/value/extension_calls.h"
