// is_cheating: registered with the maths family and always answering no, as a
// bool, whatever it is given.
#include "builtin_test_support.h"

using namespace builtin_test;

TEST(CheatBuiltins, TheRunnerNeverFindsTheGameTamperedWith) {
  SetUpBuiltins();
  for (std::vector<RValue> args : {std::vector<RValue>{}, std::vector<RValue>{Real(1)}}) {
    Held answer = Call("is_cheating", std::move(args));
    EXPECT_EQ(RValue_Kind(&answer.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(answer.v.real, 0);
  }
}
