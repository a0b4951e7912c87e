// Comparison functions and stencil operations as the render-state manager takes
// them (stencil function, stencil pass, alpha-test function).
#pragma once

#include <cstdint>

constexpr uint32_t kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5, kCmpAlways = 8;
constexpr uint32_t kOpKeep = 1, kOpZero = 2, kOpReplace = 3, kOpIncrement = 7, kOpDecrement = 8;
