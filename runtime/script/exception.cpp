#include "runtime/script/exception.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/io/builtins/json_builtins.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_error.h"
#include "runtime/script/error_report.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/method_call.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_try.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

int32_t g_ExitStatus = 0;
void (*g_UnhandledExceptionShutdown)() = nullptr;

namespace {

RValue g_UnhandledHandler = {{0}, 0, VALUE_UNDEFINED};

constexpr const char* kErrorClass = "QkKwLException";

bool IsFunctionObjectValue(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

bool IsErrorStruct(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_className != nullptr &&
         std::strcmp(v->obj->m_className, kErrorClass) == 0;
}

const RValue* Member(const RValue* v, const char* name) {
  if (RValue_Kind(v) != VALUE_OBJECT || v->obj == nullptr) return nullptr;
  const RValue* slot = v->obj->FindSlot(Variable_GetOrAddId(name));
  return slot != nullptr && !RValue_IsUnset(slot) ? slot : nullptr;
}

const char* StringOf(const RValue* v) {
  if (v == nullptr || RValue_Kind(v) != VALUE_STRING || v->str == nullptr || v->str->text == nullptr) return "";
  return v->str->text;
}

QkObjectBase* NewPlainStruct() {
  // The shared prototype first: made between the struct and its rooting, it could
  // start a collection that frees the struct.
  Struct_GetSharedPrototype();
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(object);
  return object;
}

// The ReferenceError struct. Each new object may start a collection, so the
// ones made so far stay rooted until they hang from the error.
QkObjectBase* MakeReferenceError(const char* message) {
  QkObjectBase* error = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  const GCOwnerScope rootedError(error);
  error->m_className = "Error";
  error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  error->m_getOwnProperty = Struct_GetOwnPropertyHook;
  error->m_deleteProperty = Struct_DeletePropertyHook;
  error->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
  error->m_prototype = nullptr;  // the error kinds' prototypes are not made in this system
  error->AddStringMember("message", message != nullptr ? message : "", 0);
  error->AddStringMember("name", "ReferenceError", 0);
  error->AddStringMember("callstack", VM_GetCallstackText(), 0);
  QkObjectBase* holder = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  const GCOwnerScope rootedHolder(holder);
  holder->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  holder->m_className = "Object";
  holder->m_prototype = Struct_CreateBasePrototype();
  GC_WriteBarrier(holder, holder->m_prototype);
  holder->AddObjectMember("constructor", error, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  error->AddObjectMemberById(0, holder, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  return error;
}

}  // namespace

void ScriptException_BuildValue(RValue* out, const char* message, const char* longMessage, const char* script,
                                int32_t line, char** entries, int32_t count) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  QkObjectBase* error = NewPlainStruct();
  // Rooted while the objects it will hold are made: each one may start a collection.
  const GCOwnerScope rooted(error);

  // A prototype of its own for this one value, holding the default text routine.
  QkObjectBase* prototype = Struct_NewTextPrototype("[[QkKwLException]]");
  error->m_prototype = prototype;
  GC_WriteBarrier(error, prototype);
  error->m_className = kErrorClass;

  error->AddStringMember("message", message != nullptr ? message : "", 0);
  error->AddStringMember("longMessage", longMessage != nullptr ? longMessage : "", 0);
  error->AddStringMember("script", script != nullptr ? script : "", 0);
  error->AddRealMember("line", double(line), 0);

  // Filled from the last entry to the first: element i is entry i.
  RValue trace;
  trace.arr = ArrayRef_Create();
  trace.flags = 0;
  trace.kind = VALUE_ARRAY;
  ArrayRef* array = trace.arr;
  if (count > 0) {
    array->items =
        static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(count), __FILE__, __LINE__, true));
    if (array->items != nullptr) {
      array->length = count;
      array->capacity = count;
    }
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    if (array->items != nullptr) RValue_SetString(&array->items[i], entries[i]);
    MemoryManager::Free(entries[i]);
    entries[i] = nullptr;
  }
  error->AddValueMember("stacktrace", &trace, 0);
  RValue_Free(&trace);

  out->obj = error;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

void Code_HandleUnhandledException(const RValue* value) {
  int32_t status = 1;
  if (IsFunctionObjectValue(&g_UnhandledHandler)) {
    RValue result;
    RValue_SetReal(&result, 1.0);
    RValue argument;
    RValue_CopyNew(&argument, value);
    RValue* args[1] = {&argument};
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    Code_CallMethod(global, global, &result, 1, &g_UnhandledHandler, args);
    g_CodeErrorSwallow = true;  // nothing more is reported while the process ends
    status = RValue_ToInt32(&result);
    RValue_Free(&result);
    RValue_Free(&argument);
  } else if (g_CommandLine.jsonErrors) {
    RValue json;
    RValue_SetUndefined(&json);
    RValue args[2];
    RValue_CopyNew(&args[0], value);
    args[1].real = 1.0;
    args[1].flags = 0;
    args[1].kind = VALUE_BOOL;
    F_JsonStringify(json, nullptr, nullptr, 2, args);
    std::fprintf(stderr, "FATAL ERROR:\n%s\n", StringOf(&json));
    std::fflush(stderr);
    RValue_Free(&json);
    RValue_Free(&args[0]);
  } else {
    auto* report = new TErrStreamConsole();
    if (IsErrorStruct(value)) {
      static const char kHashes[] =
          "############################################################################################\n";
      report->Output("%s", kHashes);
      report->Output("%s", StringOf(Member(value, "longMessage")));
      report->Output("%s", kHashes);
      const RValue* trace = Member(value, "stacktrace");
      if (trace != nullptr && RValue_Kind(trace) == VALUE_ARRAY && trace->arr != nullptr) {
        for (int32_t i = 0; i < trace->arr->length; ++i) report->Output("%s\n", StringOf(&trace->arr->items[i]));
      }
    } else {
      RValue text;
      RValue_SetUnset(&text);
      JS_ToString(&text, value);
      report->Output("%s\n", StringOf(&text));
      RValue_Free(&text);
    }
    Code_ShowError(report->Text());
    delete report;
  }
  // An error raised by a step of the shutdown comes back here: it is reported,
  // but the shutdown it interrupted is not started again (that would recurse
  // until the stack ran out), and the first error's status stands.
  static bool s_shuttingDown = false;
  if (s_shuttingDown) {
    std::fflush(stdout);
    std::exit(g_ExitStatus);
  }
  s_shuttingDown = true;
  g_ExitStatus = status;
  try {
    if (g_UnhandledExceptionShutdown != nullptr) g_UnhandledExceptionShutdown();
  } catch (...) {
    // The process ends with the stored status whatever shutdown throws.
  }
  std::fflush(stdout);
  std::exit(g_ExitStatus);
}

void Exception_Throw(const RValue* value) {
  // A try statement of running interpreted code takes any value as it is (and a
  // compiled catch on the way takes it first).
  if (VMTry_AnyHandler()) throw QkKwLException(*value);
  // No interpreted try statement can take it: the fallback.
  if (IsErrorStruct(value)) {
    RValue copy;
    RValue_CopyNew(&copy, value);
    throw QkKwLException(copy);
  }
  RValue text;
  RValue_SetUnset(&text);
  if (JS_ToString(&text, value) != 0) return;  // no string form: nothing is raised
  const RValue* callstack = Member(value, "callstack");
  if (callstack != nullptr) {
    RValue stackText;
    RValue_SetUnset(&stackText);
    JS_ToString(&stackText, callstack);
    char message[1024];
    std::snprintf(message, sizeof message, "Unable to find a handler for exception %s\n%s\n", StringOf(&text),
                  StringOf(&stackText));
    RValue_Free(&stackText);
    RValue_Free(&text);
    Code_ErrorText(message);
    return;
  }
  char message[1024];
  std::snprintf(message, sizeof message, "Unable to find a handler for exception %s\n", StringOf(&text));
  RValue_Free(&text);
  Code_ErrorText(message);
}

void ThrowReferenceError(const char* message) {
  QkObjectBase* error = MakeReferenceError(message);
  RValue thrown;
  thrown.obj = error;
  thrown.flags = 0;
  thrown.kind = VALUE_OBJECT;
  Exception_Throw(&thrown);
}

const RValue* Exception_GetUnhandledHandler() { return &g_UnhandledHandler; }

void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  const RValue* argument = argc >= 1 ? &args[0] : &undefined;
  RValue next;
  RValue_SetUndefined(&next);
  switch (RValue_Kind(argument)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
      // A builtin, a script (100000 + index) or an extension function (500000 + id).
      const int32_t index = RValue_ToInt32(argument);
      if (Code_IsFunctionIndex(index)) Method_CreateForIndex(&next, index);
      if (!Method_IsMethod(&next)) {
        Code_Error("attempting to call invalid function with script index %d", index);
        return;
      }
      break;
    }
    case VALUE_UNDEFINED:
      break;
    case VALUE_OBJECT:
      if (!IsFunctionObjectValue(argument)) {
        Code_Error("argument needs to be callable");
        return;
      }
      RValue_CopyNew(&next, argument);
      break;
    case VALUE_STRING:
    case VALUE_NULL:
    case VALUE_UNSET:
      Code_Error("argument needs to be callable");
      return;
    default:
      Code_Error("unhandled type for JS_IsCallable %d", int(RValue_Kind(argument)));
      Code_Error("argument needs to be callable");
      return;
  }
  // The handler's object stays reachable from the root container, and only
  // while it is the handler.
  if (RValue_Kind(&g_UnhandledHandler) == VALUE_OBJECT && g_UnhandledHandler.obj != nullptr) {
    GCRootContainer_Remove(g_UnhandledHandler.obj);
  }
  if (RValue_Kind(&next) == VALUE_OBJECT && next.obj != nullptr) GCRootContainer_Add(next.obj);
  RValue_Free(&result);
  RValue_CopyNew(&result, &g_UnhandledHandler);
  RValue_Free(&g_UnhandledHandler);
  g_UnhandledHandler = next;
}

void F_Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  Exception_Throw(&args[0]);
}

void Exception_RegisterBuiltins() {
  Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, false);
  Function_Add("@@throw@@", F_Throw, 1, false);
  VMTry_RegisterBuiltins();
}
