// The per-instance builtin variables (the first 93 entries of the builtin-variable
// table): position, motion, flags, sprite and image state, bounding box, paths and
// time lines, layer and sequence state, and the physics body's properties. Each
// getter and setter works on the instance given as self; on any object that is
// not an instance the getters yield undefined and the setters change nothing.
#pragma once

#include <cstdint>

// Number of per-instance variables.
constexpr int32_t kInstanceVariableCount = 93;
// The ids of x and y, the first two of them: compiled code's position fast
// paths read the fields and call the setters' SetPosition themselves.
constexpr int32_t kInstanceVariableX = 0;
constexpr int32_t kInstanceVariableY = 1;

// Registers the 93 variables, in their fixed order, through BuiltinVariable_Add.
void InstanceVariables_Register();
