// Every builtin that takes arguments, called with NaN, both infinities and
// +-1e300 in every place, on a live room, under the sanitizers: a real that
// becomes an integer anywhere must do so without undefined behaviour (a
// sanitizer report ends the program, naming the builtin last printed). Errors
// the builtins raise are their own business here; what counts is that none
// converts out of range.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "builtins/registry_walk.h"

namespace {

using namespace builtin_test;

// Beside the walks' own: they reach beyond this machine, nothing about numbers.
bool LeftOut(const std::string& name) {
  return EndsOrWaits(name) || StartsWithAny(name, {"url_", "http_", "network_", "rollback_", "clipboard_"});
}

// The builtins write files named by the numbers ("nan", "inf", "0", ...): into a
// save area of the test's own, not the user's.
class NumericExtremes : public RegistryWalk {
 protected:
  NumericExtremes() : RegistryWalk("orv_numeric_extremes") {}
};

TEST_F(NumericExtremes, EveryBuiltinTakesNaNInfinitiesAndHugeNumbersWithoutUndefinedBehaviour) {
  const double kValues[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e300, -1e300};
  const int32_t count = Function_Count();
  int32_t called = 0;
  for (int32_t index = 0; index < count; index++) {
    const char* name = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(index, &name, nullptr, &argc);
    if (name == nullptr || argc == 0 || LeftOut(name)) continue;
    // The builtin a sanitizer report follows is the one named last.
    std::fprintf(stderr, "%s\n", name);
    const int32_t places = argc < 0 ? 4 : std::min(argc, 16);
    for (double value : kValues) {
      // The value everywhere, then in one place at a time beside plain zeros.
      for (int32_t only = -1; only < places; only++) {
        std::vector<RValue> args(static_cast<size_t>(places));
        for (int32_t i = 0; i < places; i++) RValue_SetReal(&args[size_t(i)], only < 0 || i == only ? value : 0.0);
        CallOnSelf(index, places, args.data());
        for (RValue& a : args) RValue_Free(&a);
      }
    }
    called++;
  }
  EXPECT_GT(called, 500);
}

}  // namespace
