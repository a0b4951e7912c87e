// Registrars of the three builtin families the core builtins belong to, each
// merging its groups (the rows with their bodies, and any name registered
// with the shared placeholder body) in the family's fixed order.
#pragma once

// "Math..": type checks and methods, arrays, maths, strings, geometry, type
// queries and weak references.
void Function_Math_Init();
// "Misc..": events, native calls, debug output, variables and structs, the
// collector's switches, and the rest of the family.
void Function_Misc_Init();
// "Resource..": sprites, textures, fonts, scripts, objects, rooms, asset
// lookup, sequences and asset tags.
void Function_Resource_Init();
