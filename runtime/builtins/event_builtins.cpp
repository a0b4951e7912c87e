// Events run by hand and calls of functions in native libraries.
#include "runtime/builtins/event_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/io/dll_binding.h"
#include "runtime/platform/async_queue.h"
#include "runtime/run/event.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/object_def.h"

namespace {

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int, RValue*) { Event_Inherited(self, other); }

void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const int32_t type = QkGetInt32(args, 0);
  const int32_t number = QkGetInt32(args, 1);
  Result_SetBool(result, Instance_PerformEvent(self, other, type, number));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t kind = QkGetInt32(args, 0);
  const int32_t map = QkGetInt32(args, 1);
  // The script passes the kind first and the map second; the queue takes them the other way round.
  Async_PostEvent(map, kind);
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  // User events sit at number 10 and up within EVENT_OTHER: event_user(0) runs number 10,
  // event_user(3) number 13. The argument is not range-checked here.
  Instance_PerformEvent(self, other, EVENT_OTHER, QkGetInt32(args, 0) + 10);
}

void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const int32_t object = QkGetInt32(args, 0);
  const int32_t type = QkGetInt32(args, 1);
  const int32_t number = QkGetInt32(args, 2);
  Result_SetBool(result, Instance_PerformEventObject(self, other, object, type, number, false));
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Set first, so each early return below leaves -1 as the script's result.
  Result_SetReal(result, -1);
  const int32_t n = argc >= 5 ? QkGetInt32(args, 4) : -1;
  // Five fixed arguments come first, the last being the count n, then one type per parameter: n =
  // 2 needs argc 7. The sum is done in 64 bits so that a huge n cannot overflow. Once past this
  // test n is at least 0, since argc is at least 5.
  if (argc < 5 || int64_t(argc) != int64_t(n) + 5) {
    Code_Error("Wrong number of arguments to external_define()");
    return;
  }
  if (n > 16) {
    Code_Error("DLL functions can have at most 16 arguments");
    return;
  }
  int32_t flags[kDllMaxArgs + 1] = {};
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = QkGetInt32(args, 5 + i);
    // Type 1 marks a string. Beyond four parameters each type must be 0; with four or fewer, a
    // type other than 1 is taken as a number.
    if (n > 4 && type != 0) {
      Code_Error("DLL functions with more than 4 arguments cannot have string arguments");
      return;
    }
    flags[i] = type == 1 ? 1 : 0;
  }
  const char* library = QkGetString(args, 0);
  const char* function = QkGetString(args, 1);
  const int32_t id =
      DLL_BindInLibrary(library, function, QkGetInt32(args, 2), n, flags, QkGetInt32(args, 3) == 1);
  Result_SetReal(result, id);
  // Raised after the result is stored, so the script's result is -1 in this case too.
  if (id == -1) Code_Error("Error defining an external function.");
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  // The row's count is -1 and the handler looks at argc itself: a call without arguments is
  // treated like a negative id and gives -1.
  const int32_t id = argc > 0 ? QkGetInt32(args, 0) : -1;
  if (id < 0) {
    Result_SetReal(result, -1);
    return;
  }
  // The id is dropped here, so the library function's own arguments start at index 0.
  DLL_Call(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int, RValue* args) { DLL_CloseLibrary(QkGetString(args, 0)); }

const BuiltinRow kRows[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_perform_async", F_EventPerformAsync, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};

const BuiltinRow kExternalRows[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
};

}  // namespace

void Event_Inherited(CInstance* self, CInstance* other) {
  // The parent is looked up from the object whose event is running, not from self, whose own
  // object may be a descendant of it. Event type and number come from the same globals, so this
  // makes sense only while an event is being run.
  if (!Object_Exists(g_CurrentObjectIndex)) {
    Code_Error("Attempt to dispatch event on non-instance object");
    return;
  }
  const CObjectDef* object = Object_Get(g_CurrentObjectIndex);
  Instance_PerformEventObject(self, other, object->m_parentIndex, g_CurrentEventType, g_CurrentEventNumber, false);
}

BuiltinGroup Event_Builtins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup Event_ExternalBuiltins() { return BuiltinGroup_Of(kExternalRows); }
