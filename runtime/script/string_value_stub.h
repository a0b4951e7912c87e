// Moved: the string-making helpers live in string_helpers.h.
#pragma once

#include "runtime/script/string_helpers.h"
