// The log window's command line: splitting a line into arguments, reading an
// argument as a value, and running a command (a builtin, a script or a
// builtin variable by name).
#include <cctype>
#include <cstring>
#include <string>

#include "runtime/debug/overlay/windows/log_window.h"
#include "runtime/debug/views/dbg_control_frame.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/string_parse.h"
#include "runtime/value/variable_ids.h"

namespace {

// The cast matters: isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One argument as a value: quoted text without its quotes, the global
// object, an asset, true and false, a number, or else the text itself.
void Console_ParseArgument(const char* text, RValue* out) {
  RValue_SetUndefined(out);
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  if (text[0] == '"') {
    // Drops the first and last characters: "a b" with its quotes has length 5 and leaves 3. A lone
    // quote has length 1 and becomes an empty string instead of wrapping below zero.
    const std::string inner(text + 1, length >= 2 ? length - 2 : 0);
    RValue_SetString(out, inner.c_str());
    return;
  }
  if (std::strcmp(text, "global") == 0) {
    out->obj = g_GlobalObject;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return;
  }
  // Assets are looked up before literals, so an asset's name wins over the same text read as a
  // boolean, a number or a string.
  if (Asset_GetRefByName(text, out)) return;
  // Clears whatever a failed lookup may have left before another kind of value is tried.
  RValue_SetUndefined(out);
  if (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0) {
    out->real = text[0] == 't' ? 1.0 : 0.0;
    out->flags = 0;
    out->kind = VALUE_BOOL;
    return;
  }
  double number = 0;
  if (String_ParseReal(text, &number)) {
    RValue_SetReal(out, number);
    return;
  }
  // Text that fits nothing else is passed on as a string, so a single word needs no quotes.
  RValue_SetString(out, text);
}

// The text of a member of the error struct, or null when it holds no string.
const char* StringMember(const QkObjectBase* object, const char* name) {
  const RValue* member = object != nullptr ? object->FindMember(name) : nullptr;
  return member != nullptr && RValue_Kind(member) == VALUE_STRING && member->str != nullptr ? member->str->text
                                                                                          : nullptr;
}

// "ERROR : " with the message, then each line of the stack trace.
void PrintException(const RValue* value) {
  // Anything can be thrown, not just an error struct. A value that is no object prints "ERROR : "
  // with nothing after it, and trace entries that are not strings are passed over.
  const QkObjectBase* error = RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
  const char* message = StringMember(error, "message");
  std::string text = "ERROR : ";
  text += message != nullptr ? message : "";
  text += "\n";
  const RValue* trace = error != nullptr ? error->FindMember("stacktrace") : nullptr;
  if (trace != nullptr && RValue_Kind(trace) == VALUE_ARRAY && trace->arr != nullptr) {
    for (int32_t i = 0; i < trace->arr->length; ++i) {
      const RValue& line = trace->arr->items[i];
      if (RValue_Kind(&line) != VALUE_STRING || line.str == nullptr) continue;
      text += line.str->text;
      text += "\n";
    }
  }
  // The text goes through "%s" so that percent signs in a message are not read as formats.
  g_Console->Output("%s", text.c_str());
}

}  // namespace

// The arguments point into `line`, which is changed and must outlive them; the array comes from
// MemoryManager. Blanks inside quotes do not separate, and the quotes stay in the argument for
// Console_ParseArgument to recognise: show "a b" 3 gives three arguments, the second still quoted.
// An empty or blank line, or a failed allocation, gives 0 and a null array.
int32_t Console_SplitArguments(char* line, char*** arguments) {
  *arguments = nullptr;
  // Counted first, then terminated in place.
  int32_t count = 0;
  bool quoted = false, inArgument = false;
  for (const char* c = line; *c != '\0'; ++c) {
    if (*c == '"') quoted = !quoted;
    const bool separates = !quoted && IsBlank(*c);
    if (!separates && !inArgument) ++count;
    inArgument = !separates;
  }
  if (count == 0) return 0;
  *arguments = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(count), __FILE__, __LINE__, false));
  if (*arguments == nullptr) return 0;
  int32_t n = 0;
  quoted = inArgument = false;
  // This pass must split by the same rules as the counting pass, because the array has room for
  // exactly that many pointers. A blank is tested before it is overwritten, and the loop moves on
  // past the new terminator.
  for (char* c = line; *c != '\0'; ++c) {
    if (*c == '"') quoted = !quoted;
    const bool separates = !quoted && IsBlank(*c);
    if (!separates && !inArgument) (*arguments)[n++] = c;
    if (separates && inArgument) *c = '\0';
    inArgument = !separates;
  }
  return count;
}

void KwLogWindow::RunCommand(int32_t count, char** arguments) {
  if (count < 1) return;
  const char* name = arguments[0];
  int32_t id = -1;
  // Builtins come first, then scripts, then builtin variables, so a variable is reached only when
  // no function has its name.
  if (!Function_Find(name, &id)) id = Script_FindId(name);
  if (id < 0) {
    const int32_t variable = BuiltinVariable_Find(name);
    if (variable < 0) {
      g_Console->Output("ERROR : unknown command \"%s\"\n", name);
      return;
    }
    DbgValue value;
    BuiltinGetter getter = g_BuiltinVariables[variable].getter;
    // The getter is called with the global object as its instance and index 0.
    if (getter != nullptr) getter(reinterpret_cast<CInstance*>(g_GlobalObject), 0, &value.value);
    g_Console->Output("%s\n", DbgValue_Text(&value.value).c_str());
    return;
  }
  BuiltinFn execute = nullptr;
  // Builtins and scripts are both run through script_execute, which takes the id as its first
  // argument. One call path thus serves both kinds.
  Function_GetBuiltin(Function_FindBuiltin("script_execute"), nullptr, &execute, nullptr);
  auto* values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(count), __FILE__, __LINE__, true));
  if (values == nullptr || execute == nullptr) {
    MemoryManager::Free(values);
    return;
  }
  // The id takes the slot of the command's name, so `count` is right for the call as it stands: a
  // name with two arguments gives three values, the id and the two.
  RValue_SetReal(&values[0], double(id));
  for (int32_t i = 1; i < count; ++i) Console_ParseArgument(arguments[i], &values[i]);
  DbgValue result;
  try {
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    execute(result.value, global, global, count, values);
    g_Console->Output("%s\n", DbgValue_Text(&result.value).c_str());
  } catch (QkKwLException& caught) {
    // Printing reads strings held by the caught value, so it has to come before the value is
    // freed.
    PrintException(&caught.value);
    RValue_Free(&caught.value);
  } catch (...) {
    g_Console->Output("ERROR : unhandled exception");
  }
  // Neither handler throws on, so a failed command reaches this cleanup as well as a successful
  // one.
  for (int32_t i = 0; i < count; ++i) RValue_Free(&values[i]);
  MemoryManager::Free(values);
}
