// The builtins that every structure kind has in the same form (create, destroy,
// clear, copy, size, empty, write, read), over the kind's table and reference
// tag. The family files take the ones whose form fits theirs.
#pragma once

#include "runtime/data/builtins/builtin_support.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"

template <class T, DsTable<T>* Table, int32_t Tag>
struct DsFamily {
  static T* Arg(RValue* args, int i = 0, int32_t* index = nullptr) { return DS_ResolveArg(args, i, *Table, Tag, index); }

  static DATA_BUILTIN(Create) {
    if (!Builtin_CheckArgc(argc, 0)) return;
    const int32_t index = Table->Reserve();
    if (index < 0) return;
    Table->slots[index] = new T();
    DS_SetRef(&result, Tag, index);
  }
  static DATA_BUILTIN(Destroy) {
    if (!Builtin_CheckArgc(argc, 1)) return;
    int32_t index = -1;
    if (Arg(args, 0, &index) != nullptr) DS_DestroyIn(*Table, index);
  }
  static DATA_BUILTIN(Clear) {
    if (!Builtin_CheckArgc(argc, 1)) return;
    if (T* s = Arg(args)) s->Clear();
  }
  static DATA_BUILTIN(Copy) {
    if (!Builtin_CheckArgc(argc, 2)) return;
    T* destination = Arg(args);
    if (destination == nullptr) return;
    if (T* source = Arg(args, 1)) destination->CopyFrom(source);
  }
  static DATA_BUILTIN(Size) {
    if (!Builtin_CheckArgc(argc, 1)) return;
    if (T* s = Arg(args)) Builtin_SetReal(result, s->Size());
  }
  static DATA_BUILTIN(Empty) {
    if (!Builtin_CheckArgc(argc, 1)) return;
    if (T* s = Arg(args)) Builtin_SetReal(result, s->Size() == 0 ? 1 : 0);
  }
  static DATA_BUILTIN(Write) {
    if (!Builtin_CheckArgc(argc, 1)) return;
    T* s = Arg(args);
    if (s == nullptr) return;
    char* text = nullptr;
    s->WriteToString(&text);
    Builtin_SetStringTaking(result, text);
  }
  // The optional third argument sets the legacy value form: read as a bool, or
  // as a number above 0.
  template <bool LegacyIsBool>
  static DATA_BUILTIN(Read) {
    if (!Builtin_CheckArgc(argc, 2, 3)) return;
    T* s = Arg(args);
    if (s == nullptr) return;
    const bool legacy = argc > 2 && (LegacyIsBool ? QkGetBool(args, 2) : QkGetInt32(args, 2) > 0);
    s->ReadFromString(QkGetString(args, 1), legacy);
  }
};
