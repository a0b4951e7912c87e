// Declared in value, which uses it too; the bodies are here in script.
#pragma once

#include "runtime/value/string_helpers.h"
