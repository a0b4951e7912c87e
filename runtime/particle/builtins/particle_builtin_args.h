// What the part_type_ and part_system_ builtins share: the particle-type
// argument, and the one form of their plain setters (the handle, then every
// value by the setter's parameter type, each read and its error raised left to
// right before the setter runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "runtime/particle/particle_type.h"
#include "runtime/script/arguments.h"

// An existing particle type; a missing or deleted one raises its error.
inline int32_t ParticleBuiltin_TypeArg(const RValue *args, int i) {
  return QkGetRef(args, i, kParticleTypeRefTag, ParticleType_Count(),
                  reinterpret_cast<void **>(const_cast<ParticleType **>(ParticleType_Table())), false, false);
}

template <typename T>
T ParticleBuiltin_Arg(const RValue *args, int i);
template <>
inline float ParticleBuiltin_Arg<float>(const RValue *args, int i) {
  return QkGetFloat(args, i);
}
template <>
inline int32_t ParticleBuiltin_Arg<int32_t>(const RValue *args, int i) {
  return QkGetInt32(args, i);
}
template <>
inline bool ParticleBuiltin_Arg<bool>(const RValue *args, int i) {
  return QkGetBool(args, i);
}

// The values of parameters A..., read from args[first] on. A braced list
// reads its elements in order.
template <typename... A, std::size_t... K>
std::tuple<A...> ParticleBuiltin_Values(const RValue *args, int first, std::index_sequence<K...>) {
  return std::tuple<A...>{ParticleBuiltin_Arg<A>(args, first + int(K))...};
}

// set(handle(args[0]), args[1], ...).
template <typename... A>
void ParticleBuiltin_Set(int32_t (*handle)(const RValue *, int), void (*set)(int32_t, A...), const RValue *args) {
  const int32_t h = handle(args, 0);
  std::apply([&](A... values) { set(h, values...); },
             ParticleBuiltin_Values<A...>(args, 1, std::index_sequence_for<A...>{}));
}
