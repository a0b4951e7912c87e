// The default trace game loaded and its first room running, with every builtin
// family registered: the fixture of the builtins that work on the live room.
#pragma once

#include "builtin_test_support.h"
#include "run/run_fixture.h"

namespace builtin_test {

class LiveGame : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
    Start(runtest::DefaultGame());
    Take();
  }
};

}  // namespace builtin_test
