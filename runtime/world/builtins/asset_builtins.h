// Builtin groups of the resource family that this area builds: asset lookup,
// asset tags, the sprite and font cache builtins, objects and rooms. The
// resource registrar merges them with the other groups of the family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Asset_LookupBuiltins();
BuiltinGroup Asset_TagBuiltins();
BuiltinGroup Asset_CacheBuiltins();
BuiltinGroup Object_Builtins();
BuiltinGroup Room_Builtins();
