// Stub of the script string conversion until object semantics land.
#include "runtime/value/to_string_stub.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access_stub.h"
#include "runtime/script/method_stub.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_stub.h"
#include "runtime/value/number_format.h"
#include "runtime/value/qk_object.h"

// Converts by kind into a local result and hands it to out only once the conversion has succeeded,
// so a false return leaves out as it was. Objects are the one kind that calls a script member,
// looked up along the prototype chain, and its answer must be a string.
bool JS_ToString(RValue* out, const RValue* value) {
  RValue result;
  RValue_SetUndefined(&result);
  switch (RValue_Kind(value)) {
    case VALUE_REAL: {
      char text[256];
      const double d = value->real;
      if (std::isnan(d)) {
        std::snprintf(text, sizeof text, "NaN");
      } else if (std::isinf(d)) {
        std::snprintf(text, sizeof text, d > 0 ? "inf" : "-inf");
      } else if (d == 0.0) {
        // Negative zero also compares equal to 0.0, so it prints as 0 without a sign.
        std::snprintf(text, sizeof text, "0");
      } else if (Double_FormatShortest(text, &d, 0, sizeof text) == nullptr) {
        std::snprintf(text, sizeof text, "%g", d);
      }
      RValue_SetString(&result, text);
      break;
    }
    case VALUE_STRING:
      RValue_CopyNew(&result, value);
      break;
    case VALUE_BOOL:
      RValue_SetString(&result, value->real != 0.0 ? "true" : "false");
      break;
    case VALUE_OBJECT: {
      if (value->obj == nullptr) {
        RValue_SetString(&result, "null");
        break;
      }
      const int32_t id = Variable_GetOrAddId("toString");
      const RValue* member = nullptr;
      // The nearest set slot wins; an unset slot does not hide one further up the chain.
      for (QkObjectBase* o = value->obj; o != nullptr && member == nullptr; o = o->m_prototype) {
        const RValue* slot = o->FindSlot(id);
        if (slot != nullptr && !RValue_IsUnset(slot)) member = slot;
      }
      if (member == nullptr || !Code_IsCallable(member) || RValue_Kind(member) != VALUE_OBJECT) return false;
      RValue called;
      RValue_SetUnset(&called);
      auto* self = reinterpret_cast<CInstance*>(value->obj);
      Code_CallMethod(self, self, &called, 0, member, nullptr);
      if (RValue_Kind(&called) != VALUE_STRING) {
        RValue_Free(&called);
        return false;
      }
      result = called;
      break;
    }
    default: {
      int capacity = 64;
      auto* buffer = static_cast<char*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
      if (buffer == nullptr) return false;
      buffer[0] = '\0';
      char* cursor = buffer;
      // The buffer goes in by address because appending may replace it, so the pointer freed below
      // is the current one.
      RValue_AppendText(&cursor, &buffer, &capacity, value);
      RValue_SetString(&result, buffer);
      MemoryManager::Free(buffer);
      break;
    }
  }
  // Released last, because out may be the same value as the input, which must stay intact until
  // result is complete.
  RValue_Free(out);
  *out = result;
  return true;
}
