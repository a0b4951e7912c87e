// The ds_list builtin family.
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_family.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

using Family = DsFamily<CDS_List, &g_DsLists, kRefTagDsList>;

// The list is args[0]; index is wanted only by callers that name the list in a message.
CDS_List* List(RValue* args, int32_t* index = nullptr) { return Family::Arg(args, 0, index); }

DATA_BUILTIN(F_DsListCreate) {
  if (!Builtin_CheckArgc(argc, 0)) return;
  // Held until the body returns, so reserving the slot and filling it happen under one lock.
  DsLock lock;
  const int32_t index = g_DsLists.Reserve();
  // With no slot, result is left untouched.
  if (index < 0) return;
  g_DsLists.slots[index] = new CDS_List();
  DS_SetRef(&result, kRefTagDsList, index);
}

DATA_BUILTIN(F_DsListDestroy) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // Range only: an index already destroyed is ignored.
  const int32_t index = QkGetRef(args, 0, kRefTagDsList, g_DsLists.count, nullptr, false, false);
  DS_DestroyList(index);
}

DATA_BUILTIN(F_DsListClear) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_List* list = List(args)) list->Clear();
}

DATA_BUILTIN(F_DsListAdd) {
  // The upper bound admits any number of values. Four arguments append three items in order; the
  // list alone appends none.
  if (!Builtin_CheckArgc(argc, 1, INT32_MAX)) return;
  CDS_List* list = List(args);
  if (list == nullptr) return;
  for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

DATA_BUILTIN(F_DsListInsert) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (CDS_List* list = List(args)) list->Insert(QkGetInt32(args, 1), &args[2]);
}

DATA_BUILTIN(F_DsListSet) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  int32_t index = -1;
  CDS_List* list = List(args, &index);
  if (list == nullptr) return;
  const int32_t position = QkGetInt32(args, 1);
  // A negative position is reported with the list's slot number and never reaches Set. Positions
  // past the end are not filtered here and are left to Set.
  if (position < 0) {
    Code_Warning("LIST %d index is negative (%d)\n", index, position);
    return;
  }
  // The third argument is where Set can hand back a value; ds_list_set wants none, while
  // ds_list_set_post passes its result.
  list->Set(position, &args[2], nullptr);
}

DATA_BUILTIN(F_DsListSetPre) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  CDS_List* list = List(args);
  if (list == nullptr) return;
  list->Set(QkGetInt32(args, 1), &args[2], nullptr);
  // Copied from the argument, not from the list, so the new value is returned whatever position
  // was given.
  Builtin_SetCopy(result, &args[2]);
}

DATA_BUILTIN(F_DsListSetPost) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  CDS_List* list = List(args);
  if (list == nullptr) return;
  list->Set(QkGetInt32(args, 1), &args[2], &result);
}

DATA_BUILTIN(F_DsListReplace) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (CDS_List* list = List(args)) list->Replace(QkGetInt32(args, 1), &args[2]);
}

DATA_BUILTIN(F_DsListDelete) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  if (CDS_List* list = List(args)) list->Delete(QkGetInt32(args, 1));
}

DATA_BUILTIN(F_DsListFindIndex) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  // The answer of FindIndex is passed on as a real, unchanged.
  if (CDS_List* list = List(args)) Builtin_SetReal(result, list->FindIndex(&args[1]));
}

DATA_BUILTIN(F_DsListFindValue) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  CDS_List* list = List(args);
  if (list == nullptr) return;
  // When GetItem gives null, result stays as it was.
  if (const RValue* item = list->GetItem(QkGetInt32(args, 1))) Builtin_SetCopy(result, item);
}

// Tests the bits on the item inside the list. A value fetched with ds_list_find_value cannot serve
// for this, because Builtin_SetCopy removes the marks from the copy.
template <uint32_t Mark>
DATA_BUILTIN(F_DsListIsMarked) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  CDS_List* list = List(args);
  if (list == nullptr) return;
  if (const RValue* item = list->GetItem(QkGetInt32(args, 1))) Builtin_SetBool(result, (item->kind & Mark) != 0);
}

// Marks the stored item in place by adding bits to its kind. Existing bits stay, so marking an
// item as a list and then as a map leaves both marks set.
template <uint32_t Mark>
DATA_BUILTIN(F_DsListMarkAs) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  CDS_List* list = List(args);
  if (list == nullptr) return;
  RValue* item = list->GetItem(QkGetInt32(args, 1));
  if (item == nullptr) {
    // Unlike the is_map and is_list queries, which leave result alone, a missing item is answered
    // with -1.
    Builtin_SetReal(result, -1);
    return;
  }
  item->kind |= Mark;
  // The returned copy comes without the mark just set; only the item in the list carries it.
  Builtin_SetCopy(result, item);
}

DATA_BUILTIN(F_DsListSort) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  if (CDS_List* list = List(args)) list->Sort(QkGetBool(args, 1));
}

DATA_BUILTIN(F_DsListShuffle) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_List* list = List(args)) list->Shuffle();
}

// ds_list_add is registered with -1 because it takes a varying number of values; its body does the
// count check. Size, empty, copy, write and read come from the shared Family template.
const BuiltinFunction kRows[] = {
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", Family::Copy, 2},
    {"ds_list_size", Family::Size, 1},
    {"ds_list_empty", Family::Empty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMarked<kDsMarkMap>, 2},
    {"ds_list_is_list", F_DsListIsMarked<kDsMarkList>, 2},
    {"ds_list_mark_as_list", F_DsListMarkAs<kDsMarkList>, 2},
    {"ds_list_mark_as_map", F_DsListMarkAs<kDsMarkMap>, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", Family::Write, 1},
    {"ds_list_read", Family::Read<false>, 2},
};

}  // namespace

// The count is computed from the array, so a row added to kRows is registered without further
// changes.
void DS_RegisterListBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
