// Declared in platform, below the areas that use it; the bodies stay here.
#pragma once

#include "runtime/platform/allowed_paths.h"
