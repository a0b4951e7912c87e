// DLL_Call: script values to C arguments and back. Every combination of real
// and text parameters up to four arguments is its own C signature, called as
// such; five to sixteen arguments are all reals.
#include <utility>

#include "runtime/io/dll_binding.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"

namespace {

struct CallArguments {
  const int32_t* isText;
  double reals[kDllMaxArgs];
  const char* texts[kDllMaxArgs];
};

// Picks argument i's C type from its flag and recurses until argc are chosen,
// then calls the function with exactly those parameter types.
template <class Result, class... Chosen>
Result CallMixed(void* address, const CallArguments& a, int argc, Chosen... chosen) {
  constexpr int i = int(sizeof...(Chosen));
  if (i == argc) return reinterpret_cast<Result (*)(Chosen...)>(address)(chosen...);
  if constexpr (i < 4) {
    if (a.isText[i] != 0) return CallMixed<Result>(address, a, argc, chosen..., a.texts[i]);
    return CallMixed<Result>(address, a, argc, chosen..., a.reals[i]);
  }
  return Result{};
}

template <class Result, size_t... I>
Result CallReals(void* address, const double* reals, std::index_sequence<I...>) {
  return reinterpret_cast<Result (*)(decltype((void)I, 0.0)...)>(address)(reals[I]...);
}

template <class Result, size_t N>
Result CallRealsN(void* address, const double* reals) {
  return CallReals<Result>(address, reals, std::make_index_sequence<N>());
}

template <class Result>
Result CallAllReals(void* address, const double* reals, int argc) {
  switch (argc) {
    case 5: return CallRealsN<Result, 5>(address, reals);
    case 6: return CallRealsN<Result, 6>(address, reals);
    case 7: return CallRealsN<Result, 7>(address, reals);
    case 8: return CallRealsN<Result, 8>(address, reals);
    case 9: return CallRealsN<Result, 9>(address, reals);
    case 10: return CallRealsN<Result, 10>(address, reals);
    case 11: return CallRealsN<Result, 11>(address, reals);
    case 12: return CallRealsN<Result, 12>(address, reals);
    case 13: return CallRealsN<Result, 13>(address, reals);
    case 14: return CallRealsN<Result, 14>(address, reals);
    case 15: return CallRealsN<Result, 15>(address, reals);
    case 16: return CallRealsN<Result, 16>(address, reals);
    default: return Result{};
  }
}

template <class Result>
Result CallPlain(void* address, const CallArguments& a, int argc) {
  return argc <= 4 ? CallMixed<Result>(address, a, argc) : CallAllReals<Result>(address, a.reals, argc);
}

double RealOf(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return QkGetReal(v, 0);
    default:
      return 0.0;
  }
}

const char* TextOf(const RValue* v) {
  // Only a value whose whole kind word is ptr hands over its pointer.
  if (v->kind == VALUE_PTR) return static_cast<const char*>(v->ptr);
  if (RValue_Kind(v) == VALUE_STRING) return v->str != nullptr ? v->str->text : nullptr;
  return nullptr;
}

}  // namespace

void DLL_Call(CInstance* self, CInstance* other, int32_t index, int argc, RValue* args, RValue* result) {
  RValue_Free(result);
  RValue_SetReal(result, 0);
  const DLL_RFunction* entry = DLL_GetEntry(index);
  if (entry == nullptr || entry->handle == nullptr) return;
  if (entry->callKind == DLL_CALL_BUILTIN) {
    using BuiltinSignature = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    reinterpret_cast<BuiltinSignature>(entry->address)(*result, self, other, argc, args);
    return;
  }
  if (entry->callKind > DLL_CALL_BUILTIN || argc != entry->argCount || argc < 0 || argc > kDllMaxArgs) return;
  CallArguments a;
  a.isText = entry->argIsText;
  for (int i = 0; i < argc; ++i) {
    a.reals[i] = RealOf(&args[i]);
    a.texts[i] = TextOf(&args[i]);
  }
  if (g_ExtensionCallsDisabled) return;
  if (entry->returnsText != 0) {
    const char* text = CallPlain<const char*>(entry->address, a, argc);
    // The text belongs to the library: copied at once.
    RValue_SetString(result, text != nullptr ? text : "");
    return;
  }
  RValue_SetReal(result, CallPlain<double>(entry->address, a, argc));
}
