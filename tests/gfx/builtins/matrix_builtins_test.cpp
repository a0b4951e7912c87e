// Matrix builtins: a table of builders and products against their elements,
// result arrays filled in place, inverses, vertex transforms, the script-side
// stack and the error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/builtins/matrix_builtins.h"

using namespace builtin_test;

namespace {

// Runs the matrix builtins by name and compares their results as text. Matrix and Reals turn plain
// doubles into script values, Call or ErrorOf runs the builtin, and Rounded turns the returned
// array into the string a test expects. Matrices are sixteen numbers row by row with the
// translation in elements 12 to 14, and a vertex multiplies from the left, so the first factor of
// a product acts first. The matrix stack outlives a single call, so SetUp resets it before each
// test.
class MatrixBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    MatrixStack_Reset();
  }
};

// Elements rounded to 4 decimals ("-0" shown as "0").
std::string Rounded(const RValue* v) {
  // Gives a marker text instead of failing, so a wrong kind of result shows up in the caller's
  // comparison and arr is read only for an array.
  if (RValue_Kind(v) != VALUE_ARRAY) return "<not an array>";
  std::string out;
  for (int32_t i = 0; i < v->arr->length; ++i) {
    // Hides the float error of the trigonometry: a cosine of 90 degrees that comes out near
    // 0.00000004 becomes 0.
    double d = std::round(RValue_ToReal(&v->arr->items[i]) * 10000.0) / 10000.0;
    // A small negative such as -0.00004 rounds to -0, which compares equal to 0 and is replaced by
    // the positive zero here.
    if (d == 0.0) d = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%s%g", i > 0 ? "," : "", d);
    out += text;
  }
  return out;
}
std::string Rounded(const Held& h) { return Rounded(&h.v); }

// One array argument holding all the numbers, whereas Reals makes one argument of each number. The
// length isn't checked.
RValue Matrix(std::vector<double> m) {
  std::vector<RValue> items;
  for (double d : m) items.push_back(Real(d));
  return Arr(items);
}

std::vector<RValue> Reals(std::vector<double> values) {
  std::vector<RValue> out;
  for (double d : values) out.push_back(Real(d));
  return out;
}

// The same matrix twice: as numbers to pass in, and as the text Rounded gives for it. The two must
// stay in step.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const char* const kIdentityText = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";

struct BuildCase {
  const char* name;
  std::vector<double> args;
  const char* expected;
};

TEST_F(MatrixBuiltins, BuildersGiveTheirElements) {
  // The ortho row {200, 100, 1, 11} expects 2/200 = 0.01, 2/100 = 0.02, 1/(11-1) = 0.1 and
  // -1/(11-1) = -0.1. The perspective row {2, 4, 1, 2} expects 2*1/2 = 1, 2*1/4 = 0.5, 2/(2-1) = 2
  // and -1*2/(2-1) = -2. An ortho width of 0, or equal near and far planes in the fov form, gives
  // the identity and no error.
  const BuildCase cases[] = {
      {"matrix_build", {0, 0, 0, 0, 0, 0, 1, 1, 1}, kIdentityText},
      {"matrix_build", {5, 6, 7, 0, 0, 90, 1, 1, 1}, "0,-1,0,0,1,0,0,0,0,0,1,0,5,6,7,1"},
      // Scales multiply columns: they act after the rotation.
      {"matrix_build", {0, 0, 0, 0, 0, 90, 2, 3, 4}, "0,-3,0,0,2,0,0,0,0,0,4,0,0,0,0,1"},
      {"matrix_build", {0, 0, 0, 90, 0, 0, 1, 1, 1}, "1,0,0,0,0,0,-1,0,0,1,0,0,0,0,0,1"},
      {"matrix_build_lookat", {0, 0, -10, 0, 0, 0, 0, 1, 0}, "1,0,0,0,0,1,0,0,0,0,1,0,0,0,10,1"},
      {"matrix_build_projection_ortho", {200, 100, 1, 11}, "0.01,0,0,0,0,0.02,0,0,0,0,0.1,0,0,0,-0.1,1"},
      {"matrix_build_projection_ortho", {0, 100, 1, 10}, kIdentityText},
      {"matrix_build_projection_perspective", {2, 4, 1, 2}, "1,0,0,0,0,0.5,0,0,0,0,2,1,0,0,-2,0"},
      {"matrix_build_projection_perspective_fov", {90, 2, 1, 2}, "0.5,0,0,0,0,1,0,0,0,0,2,1,0,0,-2,0"},
      {"matrix_build_projection_perspective_fov", {90, 1, 1, 1}, kIdentityText},
      {"matrix_build_identity", {}, kIdentityText},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rounded(Call(c.name, Reals(c.args))), c.expected);
  }
}

TEST_F(MatrixBuiltins, ResultArraysAreFilledInPlace) {
  // Sixteen elements, as a result array must have. The two strings show that elements of another
  // kind are overwritten too.
  Held out(Arr({Str("x"), Str("y"), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0),
                Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)}));
  std::vector<RValue> args = Reals({1, 2, 3, 0, 0, 0, 1, 1, 1});
  // The copy refers to the same array, which is why the result can be read through out afterwards.
  args.push_back(out.Copy());
  Held r = Call("matrix_build", args);
  // With a result array given, the matrix goes there and the call itself returns undefined.
  EXPECT_EQ(RValue_Kind(r.get()), VALUE_UNDEFINED);
  EXPECT_EQ(Rounded(out), "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1");
  // A result array of another length is refused.
  std::vector<RValue> bad = Reals({1, 2, 3, 0, 0, 0, 1, 1, 1});
  bad.push_back(Arr({Real(0)}));
  EXPECT_EQ(ErrorOf("matrix_build", std::move(bad)),
            "matrix_build::Illegal result matrix, expecting an array with 16 elements");
}

TEST_F(MatrixBuiltins, ProductsInversesAndVertices) {
  const std::vector<double> move = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const std::vector<double> scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  // A then B: the move is scaled too.
  EXPECT_EQ(Rounded(Call("matrix_multiply", {Matrix(move), Matrix(scale)})), "2,0,0,0,0,2,0,0,0,0,2,0,20,40,60,1");
  EXPECT_EQ(Rounded(Call("matrix_inverse", {Matrix(move)})), "1,0,0,0,0,1,0,0,0,0,1,0,-10,-20,-30,1");
  // An all-zero matrix has no inverse; the answer is undefined, not an error.
  EXPECT_EQ(RValue_Kind(Call("matrix_inverse", {Matrix(std::vector<double>(16, 0.0))}).get()), VALUE_UNDEFINED);
  std::vector<double> withW = move;
  withW[3] = 5;  // ignored by the three-argument form
  // With element 3 at 5, w would be 1*5 + 1 = 6. The result stays at 1+10, 2+20, 3+30, so nothing
  // is divided by w.
  EXPECT_EQ(Rounded(Call("matrix_transform_vertex", {Matrix(withW), Real(1), Real(2), Real(3)})), "11,22,33");
  // An undefined fifth argument counts as w = 1 and still makes the result four long. With w = 0,
  // as in the next call, the translation drops out: 1 + 10*0 = 1.
  EXPECT_EQ(Rounded(Call("matrix_transform_vertex", {Matrix(move), Real(1), Real(2), Real(3), Undef()})),
            "11,22,33,1");
  EXPECT_EQ(Rounded(Call("matrix_transform_vertex", {Matrix(move), Real(1), Real(2), Real(3), Real(0)})), "1,2,3,0");
  Held out(Arr({Real(0), Real(0), Real(0), Real(0)}));
  Call("matrix_transform_vertex", {Matrix(scale), Real(1), Real(2), Real(3), Real(1), out.Copy()});
  EXPECT_EQ(Rounded(out), "2,4,6,1");
}

TEST_F(MatrixBuiltins, TheStackComposesPushesAndKeepsItsBase) {
  const std::vector<double> a = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};  // move x by 1
  const std::vector<double> b = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};  // scale 2
  EXPECT_EQ(Call("matrix_stack_is_empty").v.real, 1);
  Call("matrix_stack_push", {Matrix(a)});
  // The new matrix goes on the left of the top, so x = 1 becomes 2 and then 3. The other order
  // would put 2 in element 12, not 1.
  Call("matrix_stack_push", {Matrix(b)});
  // B . A: scaled, then moved.
  EXPECT_EQ(Rounded(Call("matrix_stack_top")), "2,0,0,0,0,2,0,0,0,0,2,0,1,0,0,1");
  EXPECT_EQ(Call("matrix_stack_is_empty").v.real, 0);
  Call("matrix_stack_pop");
  Call("matrix_stack_pop");
  // Both pushes are popped by now, so this replaces the base entry itself.
  Call("matrix_stack_set", {Matrix(b)});
  EXPECT_EQ(Rounded(Call("matrix_stack_top")), "2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1");
  Call("matrix_stack_pop");  // at depth 0 the base goes back to the identity
  EXPECT_EQ(Rounded(Call("matrix_stack_top")), kIdentityText);
  // A push without an argument is allowed. Fifty fit above the base and the next one is refused.
  for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
  EXPECT_EQ(ErrorOf("matrix_stack_push", {}), "matrix_stack_push() - stack is full");
  Call("matrix_stack_clear");
  EXPECT_EQ(Call("matrix_stack_is_empty").v.real, 1);
}

// args is a function, so a row's script arrays are made only when that row runs.
struct ErrorCase {
  const char* name;
  std::function<std::vector<RValue>()> args;
  const char* message;
};

TEST_F(MatrixBuiltins, MistakesRaiseTheirMessages) {
  // The matrix_multiply rows fail in turn on the count, the kind and the length of an argument.
  // Type 2 gets past the type check of matrix_set, so its rows reach the checks on the matrix.
  const ErrorCase cases[] = {
      {"matrix_get", [] { return Reals({}); }, "matrix_get::Illegal argument count expected 1 or 2 got 0"},
      {"matrix_get", [] { return Reals({3}); }, "Illegal matrix type"},
      {"matrix_set", [] { return std::vector<RValue>{Real(-1), Matrix(kIdentity)}; }, "Illegal matrix type"},
      {"matrix_set", [] { return Reals({2, 5}); }, "Illegal argument type, expecting matrix"},
      {"matrix_set", [] { return std::vector<RValue>{Real(2), Arr({Real(1)})}; }, "Illegal matrix"},
      {"matrix_build", [] { return Reals({1, 2}); }, "matrix_build::Illegal argument count expected 9 or 10 got 2"},
      {"matrix_build_projection_perspective", [] { return Reals({0, 100, 1, 10}); },
       "matrix_build_projection_perspective() - can't have width or height of zero"},
      {"matrix_build_projection_perspective_fov", [] { return Reals({0, 1, 1, 10}); },
       "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
      {"matrix_multiply", [] { return Reals({1}); }, "Illegal argument count expected 2 or 3 got 1"},
      {"matrix_multiply", [] { return std::vector<RValue>{Matrix(kIdentity), Real(1)}; },
       "Illegal argument type expected array"},
      {"matrix_multiply", [] { return std::vector<RValue>{Matrix(kIdentity), Arr({Real(1)})}; },
       "Illegal matrix expected array with 16 elements"},
      {"matrix_inverse", [] { return Reals({1}); }, "matrix_inverse: Illegal argument type expected array"},
      {"matrix_transform_vertex", [] { return Reals({1, 2, 3, 4}); }, "Illegal argument type"},
      {"matrix_stack_push", [] { return Reals({1}); }, "matrix_stack_push() - argument must be matrix"},
      {"matrix_stack_push", [] { return std::vector<RValue>{Arr({})}; }, "matrix_stack_push() - matrix not valid"},
      {"matrix_stack_set", [] { return Reals({}); }, "matrix_stack_set() - expects matrix"},
      {"matrix_stack_set", [] { return std::vector<RValue>{Arr({Real(1)})}; }, "matrix_stack_set() - Illegal matrix"},
  };
  for (const ErrorCase& c : cases) {
    // Some messages, such as "Illegal matrix type", don't name their builtin, so the trace has to.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.name, c.args()), c.message);
  }
  // A rejected push leaves the stack as it was.
  EXPECT_EQ(Call("matrix_stack_is_empty").v.real, 1);
}

}  // namespace
