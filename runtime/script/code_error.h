// Declared in value, which uses it too; the bodies are here in script.
#pragma once

#include "runtime/value/code_error.h"
