// Builtins registered with a variable count get exactly the arguments the call
// passed, no padding: each must look at its count before it reads a place. Each
// is called here with none, then one, two and three zeros, every time from a
// block of exactly that many values on the heap, on a live room, under the
// sanitizers: a read past the block is a report that ends the program, naming
// the builtin last printed. Errors the builtins raise are their own business.
#include <cstdio>
#include <memory>
#include <string>

#include "builtins/registry_walk.h"

namespace {

using namespace builtin_test;

// Builtins that reach beyond this machine once given a value: called with no
// arguments only, which names no host.
bool OnlyBare(const std::string& name) {
  return StartsWithAny(name, {"url_", "http_", "clipboard_", "external_", "extension_", "rollback_"});
}

class VariableCountCalls : public RegistryWalk {
 protected:
  VariableCountCalls() : RegistryWalk("orv_variable_count_calls") {}
};

TEST_F(VariableCountCalls, EachReadsOnlyThePlacesItsCallPassed) {
  int32_t called = 0;
  for (int32_t index = 0; index < Function_Count(); index++) {
    const char* name = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(index, &name, nullptr, &argc);
    if (name == nullptr || argc >= 0 || EndsOrWaits(name)) continue;
    std::fprintf(stderr, "%s\n", name);
    const int32_t most = OnlyBare(name) ? 0 : 6;
    for (int32_t n = 0; n <= most; n++) {
      // Exactly n values: a zero-sized block is still one of its own, so a read
      // of it is reported as one past its end.
      std::unique_ptr<RValue[]> block(new RValue[size_t(n)]);
      for (int32_t i = 0; i < n; i++) RValue_SetReal(&block[size_t(i)], 0.0);
      CallOnSelf(index, n, block.get());
      for (int32_t i = 0; i < n; i++) RValue_Free(&block[size_t(i)]);
    }
    called++;
  }
  // The walk reached the variable builtins of the families it is for.
  EXPECT_GT(called, 100);
}

}  // namespace
