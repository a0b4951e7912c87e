// Test fixture: the builtin table holding one family alone, as its registrar
// `Register` leaves it, for the tests of a family's order and spellings. Every
// family is registered again afterwards, since the process's other tests find
// them all.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/boot/init_functions.h"
#include "runtime/script/function_registry.h"

namespace testsupport {

template <void (*Register)()>
class FamilyRegistrar : public ::testing::Test {
 protected:
  void SetUp() override {
    Function_Reset();
    Register();
  }
  void TearDown() override {
    Function_Reset();
    InitKwLFunctions();
  }
  // The name registered at `index`, or "<none>".
  static std::string NameAt(int32_t index) {
    const BuiltinFunction* e = Function_GetEntry(index);
    return e != nullptr ? e->name : "<none>";
  }
};

}  // namespace testsupport
