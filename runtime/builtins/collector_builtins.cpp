// The collector's script switches: request a collection, turn collection on
// and off, the per-frame time budget and the statistics of the last collection.
#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/variable_builtins.h"
#include "runtime/script/arguments.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

namespace {

// This only files a request, and the result is left untouched, as in the other two switches that
// take a setting.
void F_GcCollect(RValue&, CInstance*, CInstance*, int, RValue*) { GC_RequestCollection(); }

void F_GcEnable(RValue&, CInstance*, CInstance*, int, RValue* args) { GC_Enable(QkGetBool(args, 0)); }

void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // The answer is a real 1 or 0, not a bool value.
  Result_SetReal(result, GC_IsEnabled() ? 1.0 : 0.0);
}

void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int, RValue* args) {
  GC_SetTargetFrameTime(QkGetInt64(args, 0));
}

void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // The budget is read and returned as an int64, so a large value is not rounded through a double.
  Result_SetInt64(result, GC_GetTargetFrameTime());
}

void F_GcGetStats(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // The figures are copied into a local first, so the struct is filled from one snapshot even
  // though building it allocates.
  GCStats st;
  GC_GetStats(&st);
  QkObjectBase* stats = Struct_New();
  // The result takes the struct before any member is added, so from here on the struct belongs to
  // the result.
  Result_SetObject(result, stats);
  // Names the struct as the container for the values stored below, and so has to open before the
  // first member is added.
  const GCOwnerScope owner(stats);
  stats->AddRealMember("objects_touched", st.objectsTouched, 0);
  stats->AddRealMember("objects_collected", st.objectsCollected, 0);
  stats->AddRealMember("traversal_time", double(st.traversalTime), 0);
  stats->AddRealMember("collection_time", double(st.collectionTime), 0);
  stats->AddRealMember("gc_frame", st.gcFrame, 0);
  stats->AddRealMember("generation_collected", st.generationCollected, 0);
  stats->AddRealMember("num_generations", st.numGenerations, 0);
  RValue counts;
  // Array_NewValue frees what its target held, so the local needs a valid value before the call.
  RValue_SetUndefined(&counts);
  if (ArrayRef* array = Array_NewValue(&counts, GC_GENERATION_COUNT)) {
    // Element g holds the count of generation g, so a script can index the array by generation
    // number.
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) RValue_SetReal(&array->items[g], st.objectsInGeneration[g]);
  }
  stats->AddValueMember("num_objects_in_generation", &counts, 0);
  // The local is released by hand once the struct has the member.
  RValue_Free(&counts);
}

const BuiltinRow kRows[] = {
    {"gc_collect", F_GcCollect, 0},
    {"gc_enable", F_GcEnable, 1},
    {"gc_is_enabled", F_GcIsEnabled, 0},
    {"gc_get_stats", F_GcGetStats, 0},
    {"gc_target_frame_time", F_GcTargetFrameTime, 1},
    {"gc_get_target_frame_time", F_GcGetTargetFrameTime, 1},
};

}  // namespace

BuiltinGroup Variable_CollectorBuiltins() { return BuiltinGroup_Of(kRows); }
