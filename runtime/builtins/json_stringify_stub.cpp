// Stub of json_stringify until the JSON builtins land.
#include "runtime/builtins/json_stringify_stub.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/script/builtin_variables.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/number_format.h"
#include "runtime/value/qk_object.h"

namespace {

void Quote(std::string& out, const char* text) {
  out += '"';
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    // Read as unsigned so that bytes from 0x80 up do not turn negative and fall under the control
    // character test; UTF-8 text passes through unchanged.
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", c);
          out += u;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

void Write(std::string& out, const RValue* v, bool pretty, int depth) {
  // Bounds the recursion, so an array that contains itself ends in null at depth 33 instead of
  // exhausting the stack.
  if (depth > 32) {
    out += "null";
    return;
  }
  // Members sit one level deeper than their closing bracket: at depth 0 they are indented by two
  // spaces and the bracket by none.
  const std::string indent = pretty ? std::string(size_t(depth + 1) * 2, ' ') : std::string();
  const std::string closeIndent = pretty ? std::string(size_t(depth) * 2, ' ') : std::string();
  switch (RValue_Kind(v)) {
    case VALUE_REAL: {
      const double d = v->real;
      char text[64];
      // JSON has no spelling for NaN or the infinities.
      if (!std::isfinite(d)) {
        out += "null";
      } else if (d == 0.0) {
        out += "0";
      } else if (Double_FormatShortest(text, &d, 0, sizeof text) != nullptr) {
        out += text;
      } else {
        out += "0";
      }
      break;
    }
    case VALUE_INT32:
      out += std::to_string(v->i32);
      break;
    case VALUE_INT64:
      out += std::to_string(v->i64);
      break;
    case VALUE_BOOL:
      out += v->real != 0.0 ? "true" : "false";
      break;
    case VALUE_STRING:
      Quote(out, v->str != nullptr ? v->str->text : "");
      break;
    case VALUE_ARRAY: {
      out += '[';
      const ArrayRef* a = v->arr;
      for (int32_t i = 0; a != nullptr && i < a->length; ++i) {
        if (i > 0) out += ',';
        if (pretty) out += "\n" + indent;
        Write(out, &a->items[i], pretty, depth + 1);
      }
      // Only a non-empty array breaks the line before its bracket, so an empty or null one is
      // written as [] in pretty form too.
      if (pretty && a != nullptr && a->length > 0) out += "\n" + closeIndent;
      out += ']';
      break;
    }
    case VALUE_OBJECT: {
      if (v->obj == nullptr) {
        out += "null";
        break;
      }
      static const char* const kNames[] = {"message", "longMessage", "script", "line", "stacktrace"};
      out += '{';
      // Tracks members actually written rather than names tried, because missing and unset ones
      // are skipped and must not leave a stray comma.
      bool first = true;
      for (const char* name : kNames) {
        const RValue* slot = v->obj->FindSlot(Variable_GetOrAddId(name));
        if (slot == nullptr || RValue_IsUnset(slot)) continue;
        if (!first) out += ',';
        first = false;
        if (pretty) out += "\n" + indent;
        Quote(out, name);
        out += pretty ? ": " : ":";
        Write(out, slot, pretty, depth + 1);
      }
      if (pretty && !first) out += "\n" + closeIndent;
      out += '}';
      break;
    }
    default:
      out += "null";
      break;
  }
}

}  // namespace

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string text;
  if (argc >= 1) Write(text, &args[0], argc >= 2 && args[1].real != 0.0, 0);
  // The result is released only after the text is complete, so the arguments are still intact
  // while they are read.
  RValue_Free(&result);
  RValue_SetString(&result, text.c_str());
}
