// With loops of compiled code: the statement `with (target) body` runs its body
// once for each instance (or struct) the target designates, with that instance as
// self and the enclosing self as other, restoring both afterwards. The targets are
// collected once, at the start, so instances created or destroyed by the body do
// not change the set being visited.
//
//   WithLoopState state;
//   if (Code_WithBegin(&state, &self, &other, &target) > 0) {
//     do { body } while (Code_WithNext(&state, &self));
//   }
//   Code_WithEnd(&state, &self, &other);
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

struct WithLoopState {
  CInstance* savedSelf;
  CInstance* savedOther;
  CInstance** targets;  // memory-manager array, entry 0 the null end marker; null when none
  CInstance** cursor;   // one past the next target to take (consumed towards entry 0)
};

// Collects the targets and makes the first one self. The result is the number of
// targets, 0 when there are none, -1 for targets that designate nothing (noone,
// global, undefined, no room for all); the body runs only for a positive result.
// A target of a kind that cannot designate instances raises "invalid with reference".
int Code_WithBegin(WithLoopState* state, CInstance** self, CInstance** other, const RValue* target);
// Makes the next target self; false when none is left.
bool Code_WithNext(WithLoopState* state, CInstance** self);
// Frees the target list and restores self and other (also after 0 or -1).
void Code_WithEnd(WithLoopState* state, CInstance** self, CInstance** other);
