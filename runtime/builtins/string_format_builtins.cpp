// Values to text: `string` and its placeholder formatter, `string_ext`,
// fixed-width numbers, and parsing the printed form of a reference back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/asset_lookup.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/builtins/string_builtins.h"
#include "runtime/builtins/text_steps.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

// The placeholder "{k}" at p (k written without leading zeros): its index,
// else -1. The same as comparing the texts "{0}", "{1}", ... in turn.
int64_t PlaceholderAt(const char* format, size_t n, size_t p) {
  if (format[p] != '{' || p + 2 >= n || format[p + 1] < '0' || format[p + 1] > '9') return -1;
  size_t q = p + 1;
  int64_t k = 0;
  while (q < n && format[q] >= '0' && format[q] <= '9' && k < (int64_t(1) << 40)) k = k * 10 + (format[q++] - '0');
  if (q >= n || format[q] != '}') return -1;
  if (format[p + 1] == '0' && q != p + 2) return -1;  // "{01}" is no placeholder
  return k;
}

// The texts of values[0 .. count): strings as they are, the rest printed.
std::vector<const char*> ValueTexts(const RValue* values, int count) {
  std::vector<const char*> texts(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) texts[size_t(i)] = QkGetString(values, i);
  return texts;
}

void FormatValue(RValue& result, int argc, RValue* args, bool escapes) {
  if (argc <= 0) return;
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    TextBuilder out;
    out.AppendValueText(&args[0]);
    out.MoveToResult(result);
    return;
  }
  if (argc == 1) {
    RValue_Assign(&result, &args[0]);  // the same record, one more reference
    return;
  }
  const std::vector<const char*> texts = ValueTexts(args + 1, argc - 1);
  TextBuilder out;
  String_FormatPlaceholders(&out, QkGetString(args, 0), texts.data(), argc - 1, escapes);
  out.MoveToResult(result);
}

void F_StringFormatted(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  FormatValue(result, argc, args, true);
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    Code_Error("string_ext :: argument 0 is not a string");
    return;
  }
  if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Code_Error("string_ext :: argument 1 is not an array");
    return;
  }
  const ArrayRef* array = args[1].arr;
  const int count = array != nullptr ? array->length : 0;
  const std::vector<const char*> texts = ValueTexts(count > 0 ? array->items : nullptr, count);
  TextBuilder out;
  String_FormatPlaceholders(&out, QkGetString(args, 0), texts.data(), count, true);
  out.MoveToResult(result);
}

// The text keeps its first 255 bytes, so the sizes a script gives are capped
// where the text cannot change any more. A double's decimal expansion ends
// within 1074 places: printed to more, it only gains zeros (no rounding), and
// since the field is w + d + 1 wide its blanks do not depend on d. No number
// prints more than 310 bytes before its point, so a field over 255 + 310 wider
// than the number is blanks to the cut (an infinity or NaN, 3 or 4 bytes, with
// the capped decimals too).
constexpr int32_t kFormatMaxDecimals = 1100;
constexpr int32_t kFormatMaxWidth = 1024;

void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    RValue_Assign(&result, &args[0]);
    return;
  }
  const double x = QkGetReal(args, 0);
  int32_t w = QkGetInt32(args, 1);
  int32_t d = QkGetInt32(args, 2);
  if (w < 0) w = 0;
  if (d < 0) d = 0;
  if (w > kFormatMaxWidth) w = kFormatMaxWidth;
  if (d > kFormatMaxDecimals) d = kFormatMaxDecimals;
  const int64_t width = d > 0 ? int64_t(w) + d + 1 : w;
  char format[64];
  std::snprintf(format, sizeof format, "%%%lld.%df", static_cast<long long>(width), int(d));
  char text[256];
  std::snprintf(text, sizeof text, format, x);
  Result_SetText(result, text);
}

// `handle_parse`: "ref <type> <index or name>" back to a reference.
void F_HandleParse(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = QkGetString(args, 0);
  if (std::strncmp(text, "ref ", 4) != 0) return;
  const char* typeStart = text + 4;
  const char* blank = std::strchr(typeStart, ' ');
  if (blank == nullptr) return;
  const std::string typeName(typeStart, size_t(blank - typeStart));
  const int32_t tag = RefType_FindTag(typeName.c_str());
  if (tag == -1) return;
  const char* indexStart = blank + 1;
  const char* indexEnd = std::strchr(indexStart, ' ');
  const std::string indexText(indexStart, indexEnd != nullptr ? size_t(indexEnd - indexStart) : std::strlen(indexStart));
  int32_t index = std::atoi(indexText.c_str());
  const char first = indexText.empty() ? '\0' : indexText[0];
  const bool numeric = first == '+' || first == '-' || (first >= '0' && first <= '9');
  if (index == 0 && !numeric && (uint32_t(tag) >> 24) == 0x01) {
    int32_t type = -1;
    index = Asset_FindByName(indexText.c_str(), &type);
  }
  if (!Ref_IsValid(uint32_t(tag), index)) index = tag == kRefTagInstance ? -4 : -1;
  Result_SetRef(result, tag, index);
}

const BuiltinRow kRows[] = {
    {"string", F_StringFormatted, -1},
    {"@@string@@", F_String, -1},
    {"string_ext", F_StringExt, 2},
    {"string_format", F_StringFormat, 3},
};

const BuiltinRow kHandleRows[] = {
    {"handle_parse", F_HandleParse, 1},
};

}  // namespace

void String_FormatPlaceholders(TextBuilder* out, const char* format, const char* const* values, int count,
                               bool escapes) {
  if (format == nullptr) return;
  const size_t n = std::strlen(format);
  if (count <= 0) {
    out->Append(format, n);
    return;
  }
  out->Reserve(128);
  size_t p = 0;
  size_t mark = 0;
  auto nextBrace = [&](size_t from) {
    while (from < n && format[from] != '{' && format[from] != '}') from = Text_Next(format, n, from);
    return from;
  };
  p = nextBrace(0);
  while (p < n) {
    const int64_t k = PlaceholderAt(format, n, p);
    if (k >= 0 && k < count) {
      out->Append(format + mark, p - mark);
      out->Append(values[k] != nullptr ? values[k] : "");
      while (format[p] != '}') ++p;
      mark = ++p;
    } else {
      if (escapes && p + 1 < n && format[p + 1] == format[p]) {
        out->Append(format + mark, p - mark);
        out->AppendByte(format[p]);
        p += 2;
        mark = p;
      } else {
        p = Text_Next(format, n, p);
      }
    }
    p = nextBrace(p);
  }
  out->Append(format + mark, n - mark);
}

void F_String(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { FormatValue(result, argc, args, false); }

BuiltinGroup String_FormattingBuiltins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup String_HandleBuiltins() { return BuiltinGroup_Of(kHandleRows); }
