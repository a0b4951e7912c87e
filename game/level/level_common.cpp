// Helpers the match-flow handlers share.
#include <cmath>

#include "game/level/level.h"

namespace game::level {

// Turns loosely typed script values into checked C++ ones: the number test guards the range test,
// and the argument reader supplies defaults for arguments a caller left out.
bool IsNumber(const kwl::Value& v) { return kwl::Call(kwl::kFn<"is_numeric">, v).truthy(); }

bool InRange(const kwl::Value& v, int low, int high) {
  if (!IsNumber(v)) return false;
  const double x = v.num().real();
  // The floor comparison turns down fractions such as 2.5.
  return std::floor(x) == x && x >= low && x <= high;
}

HandlerArgs ReadHandlerArgs(int argc, RValue** args) {
  HandlerArgs out{argc > 0 ? kwl::Value::Of(*args[0]) : kwl::Value(),
                  argc > 1 ? kwl::Value::Of(*args[1]).num() : kwl::Num(-1),
                  argc > 2 && kwl::Value::Of(*args[2]).truthy()};
  return out;
}

}  // namespace game::level
