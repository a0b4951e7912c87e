// The "Arguments" object of an interpreted function call: its members, its
// element store padded to the function's count, and the reads, writes and
// deletes of its elements by digit names.
#include "runtime/value/arguments_object.h"

#include <gtest/gtest.h>

#include <string>

#include "../script/script_test_support.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/variable_ids.h"

using script_test::Real;
using script_test::Str;

namespace {

class ArgumentsObjectTest : public testing::Test {
 protected:
  void SetUp() override { script_test::EnableRaising(); }
  // What a name reads through the object's hook: "unset", "undefined", the
  // number, the text, or "object".
  static std::string Read(QkObjectBase* arguments, const char* name) {
    RValue out;
    JS_GetOwnProperty(arguments, &out, name);
    switch (RValue_Kind(&out)) {
      case VALUE_UNSET:
        return "unset";
      case VALUE_UNDEFINED:
        return "undefined";
      case VALUE_REAL:
        return std::to_string(int(out.real));
      case VALUE_STRING:
        return out.str != nullptr && out.str->text != nullptr ? out.str->text : "";
      case VALUE_OBJECT:
        return "object";
      default:
        return "kind " + std::to_string(RValue_Kind(&out));
    }
  }
};

TEST_F(ArgumentsObjectTest, MembersAndAnElementStorePaddedToTheFunctionsCount) {
  QkObjectBase* callee = Function_CreateNative(nullptr, 3, false);
  RValue args[2] = {Real(5), Str("six")};
  QkObjectBase* arguments = Arguments_Create(callee, 2, args, 3);
  ASSERT_NE(arguments, nullptr);
  EXPECT_STREQ(arguments->m_className, "Arguments");
  const RValue* length = arguments->FindMember("length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->real, 2.0);  // what was passed, not what is declared
  EXPECT_EQ(length->flags, 6u);
  const RValue* named = arguments->FindMember("callee");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->obj, callee);
  EXPECT_EQ(named->flags, 6u);
  const RValue* store = arguments->FindSlot(1);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(RValue_Kind(store), VALUE_OBJECT);
  EXPECT_EQ(store->obj->m_slotCount, 3);
  for (int32_t i = 0; i < 3; ++i) {
    const RValue* element = store->obj->FindSlot(i);
    ASSERT_NE(element, nullptr) << i;
    EXPECT_EQ(element->flags, 7u) << i;
  }
  // The element holds its own reference to a string argument.
  EXPECT_EQ(args[1].str->refcount, 2);

  const struct {
    const char* name;
    const char* reads;
  } reads[] = {
      {"0", "5"},       {"1", "six"},  {"2", "undefined"}, {"3", "unset"},  {"", "5"},
      {"length", "2"},  {"callee", "object"}, {"x", "unset"}, {"1a", "unset"}, {"99999999999999999999", "unset"},
  };
  for (const auto& r : reads) EXPECT_EQ(Read(arguments, r.name), r.reads) << '"' << r.name << '"';

  // Digit names write and delete elements.
  RValue nine = Real(9);
  JS_Put(arguments, &nine, "2", false);
  EXPECT_EQ(Read(arguments, "2"), "9");
  RValue answer;
  arguments->m_deleteProperty(arguments, &answer, "0", false);
  EXPECT_EQ(answer.real, 1.0);
  EXPECT_EQ(Read(arguments, "0"), "undefined");
  arguments->m_deleteProperty(arguments, &answer, "7", false);
  EXPECT_EQ(answer.real, 0.0);

  Arguments_Release(arguments);
  EXPECT_EQ(args[1].str->refcount, 1);
  RValue_Free(&args[1]);
}

TEST_F(ArgumentsObjectTest, WithoutACalleeAndWithNothingPassed) {
  QkObjectBase* arguments = Arguments_Create(nullptr, 0, nullptr, 2);
  ASSERT_NE(arguments, nullptr);
  EXPECT_EQ(arguments->FindMember("callee"), nullptr);
  EXPECT_EQ(Read(arguments, "length"), "0");
  EXPECT_EQ(Read(arguments, "1"), "undefined");
  EXPECT_EQ(Read(arguments, "2"), "unset");
  Arguments_Release(arguments);
}

}  // namespace
