// A native extension library for the extension tests: plain functions of every
// argument and result kind, builtin-signature functions that work through the
// runner interface table, the initialise entry point, init and final functions,
// and a callback registration. Query functions let the tests see what the
// runner did to it.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/io/qk_runner_interface.h"
#include "runtime/value/instance.h"
#include "runtime/value/rvalue.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QkRunnerInterface g_Table;
size_t g_TableSize = 0;
int g_InitialiseCalls = 0;
int g_InitCalls = 0;
int g_FinalCalls = 0;
int g_InitSelfObject = -99;
int g_FinalSelfObject = -99;
int g_PlainCalls = 0;
void* g_Callbacks[4] = {};
std::string g_Text;

const char* Keep(const std::string& text) {
  g_Text = text;
  return g_Text.c_str();
}

const char* OrNull(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

// ---- The entry point and the start and end functions --------------------------------

__attribute__((visibility("default"))) void QkExtensionInitialise(const QkRunnerInterface* table, size_t size) {
  // The table lives only for this call: keep a copy.
  std::memcpy(&g_Table, table, sizeof g_Table);
  g_TableSize = size;
  ++g_InitialiseCalls;
  g_Table.Console_Print("orvtestext: initialised with a table of %zu bytes\n", size);
}

EXPORT double tx_init() { return ++g_InitCalls; }
EXPORT double tx_final() { return ++g_FinalCalls; }

// Start and end functions of the builtin signature: they note the object of the
// instance they run on. (No type check of the instance: the library does not
// carry the runner's type information.)
__attribute__((no_sanitize("vptr"))) void tx_init_self(RValue&, CInstance* self, CInstance*, int, RValue*) {
  g_InitSelfObject = self != nullptr ? self->i_objindex : -1;
}
__attribute__((no_sanitize("vptr"))) void tx_final_self(RValue&, CInstance* self, CInstance*, int, RValue*) {
  g_FinalSelfObject = self != nullptr ? self->i_objindex : -1;
}

EXPORT void tx_RegisterCallbacks(void* postEvent, void* createMap, void* addReal, void* addString) {
  g_Callbacks[0] = postEvent;
  g_Callbacks[1] = createMap;
  g_Callbacks[2] = addReal;
  g_Callbacks[3] = addString;
}

// ---- Plain functions: every result kind and argument mix ---------------------------

EXPORT double tx_zero() {
  ++g_PlainCalls;
  return 42;
}
EXPORT double tx_real1(double a) { return a * 2; }
EXPORT const char* tx_text1(const char* a) { return Keep(std::string("<") + OrNull(a) + ">"); }
EXPORT double tx_rt(double a, const char* b) { return a + double(std::strlen(OrNull(b))); }
EXPORT const char* tx_tr(const char* a, double b) { return Keep(std::string(OrNull(a)) + ":" + std::to_string(int(b))); }
EXPORT double tx_rrr(double a, double b, double c) { return a * 100 + b * 10 + c; }
EXPORT const char* tx_ttt(const char* a, const char* b, const char* c) {
  return Keep(std::string(OrNull(a)) + OrNull(b) + OrNull(c));
}
EXPORT double tx_rtrt(double a, const char* b, double c, const char* d) {
  return a + 10 * double(std::strlen(OrNull(b))) + 100 * c + 1000 * double(std::strlen(OrNull(d)));
}
EXPORT const char* tx_trtr(const char* a, double b, const char* c, double d) {
  return Keep(std::string(OrNull(a)) + std::to_string(int(b)) + OrNull(c) + std::to_string(int(d)));
}
// Five to sixteen arguments are all reals; each weighted by its position.
EXPORT double tx_sum5(double a, double b, double c, double d, double e) { return a + 2 * b + 3 * c + 4 * d + 5 * e; }
EXPORT double tx_sum16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
                       double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
  const double v[16] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16};
  double sum = 0;
  for (int i = 0; i < 16; ++i) sum += (i + 1) * v[i];
  return sum;
}
EXPORT const char* tx_null_text() { return nullptr; }
// Hands a pointer argument back as a number, to show what arrived.
EXPORT double tx_pointer_value(const char* p) { return double(reinterpret_cast<uintptr_t>(p)); }

// ---- Builtin-signature functions: values through the runner interface ------------------

// The kinds of the arguments, joined: "real,string,...".
void tx_kinds(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string kinds;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) kinds += ",";
    kinds += g_Table.RValue_GetKindName(&args[i]);
  }
  g_Table.RValue_AssignString(&result, kinds.c_str());
}

// A struct {count: argc, first: a copy of argument 0, text: "made"}.
void tx_struct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  g_Table.Extension_StructCreate(&result);
  g_Table.Extension_StructAddInt(&result, "count", argc);
  if (argc > 0) g_Table.Extension_StructAddValue(&result, "first", &args[0]);
  g_Table.Extension_StructAddString(&result, "text", "made");
}

// An array of the arguments read as reals.
void tx_reals(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  double reals[16] = {};
  const int n = argc < 16 ? argc : 16;
  for (int i = 0; i < n; ++i) reals[i] = g_Table.QkGetReal(args, i);
  g_Table.RValue_MakeRealArrayFrom(&result, n, reals);
}

// Posts an asynchronous event 70 with a map {"value": argument 0}.
void tx_post(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t map = g_Table.CreateDsMap(1, "value", nullptr, g_Table.QkGetReal(args, 0));
  g_Table.Async_PostEvent(map, 70);
  g_Table.RValue_Copy(&result, &args[0]);
}

// Raises a runtime error through the table.
void tx_fail(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_Table.Code_Error("tx_fail was told %s", g_Table.QkGetString(args, 0));
}

// ---- Queries for the tests -----------------------------------------------------------------

EXPORT size_t tx_table_size() { return g_TableSize; }
EXPORT int tx_initialise_calls() { return g_InitialiseCalls; }
EXPORT int tx_init_calls() { return g_InitCalls; }
EXPORT int tx_final_calls() { return g_FinalCalls; }
EXPORT int tx_init_self_object() { return g_InitSelfObject; }
EXPORT int tx_final_self_object() { return g_FinalSelfObject; }
EXPORT int tx_plain_calls() { return g_PlainCalls; }
EXPORT void* tx_callback(int i) { return i >= 0 && i < 4 ? g_Callbacks[i] : nullptr; }
EXPORT const QkRunnerInterface* tx_table() { return &g_Table; }
EXPORT void tx_reset() {
  g_InitialiseCalls = g_InitCalls = g_FinalCalls = g_PlainCalls = 0;
  g_InitSelfObject = g_FinalSelfObject = -99;
  g_TableSize = 0;
}
