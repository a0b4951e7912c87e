// Variable-map reads and writes against std::unordered_map, and string value
// assignment and release against std::string, measured in the same run.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "harness.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"

namespace {

// A multiple of 64, so each timed run in BenchStrings ends just after a full release of its slots.
constexpr long kOps = 1 << 20;

void BenchMap(int variables) {
  // Script variable ids are dense from 100000.
  std::vector<int32_t> ids;
  // The ids are stepped through in order, modulo their number, on both sides, so the cost of
  // picking an id is in both times.
  for (int i = 0; i < variables; ++i) ids.push_back(100000 + i);

  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  std::unordered_map<int32_t, RValue> baseline;
  for (int32_t id : ids) {
    RValue_SetReal(object->GetOwnSlot(id), id);
    RValue_SetReal(&baseline[id], id);
  }

  char label[64];
  std::snprintf(label, sizeof label, "map get (%d variables)", variables);
  double ours = bench::ns_per_op(
      [&] {
        double sum = 0;
        // The slot is used without a null check; this relies on the loop above having set each id
        // on the object.
        for (long i = 0; i < kOps; ++i) sum += object->FindSlot(ids[size_t(i) % ids.size()])->real;
        // Gives the sum a use, so that the reads cannot be dropped as dead code.
        bench::keep(sum);
      },
      kOps);
  double base = bench::ns_per_op(
      [&] {
        double sum = 0;
        for (long i = 0; i < kOps; ++i) sum += baseline.find(ids[size_t(i) % ids.size()])->second.real;
        bench::keep(sum);
      },
      kOps);
  bench::report(label, ours, "std::unordered_map::find", base);

  std::snprintf(label, sizeof label, "map set (%d variables)", variables);
  RValue value;
  RValue_SetReal(&value, 1.5);
  ours = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) RValue_Assign(object->GetOwnSlot(ids[size_t(i) % ids.size()]), &value);
      },
      kOps);
  base = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) baseline[ids[size_t(i) % ids.size()]] = value;
      },
      kOps);
  bench::report(label, ours, "std::unordered_map::operator[]", base);

  // A fresh object filled with the variables, then released (to its pool).
  std::snprintf(label, sizeof label, "new struct + %d sets + release", variables);
  // Keeps the total work even: 4 variables give 65,536 rounds and 64 give 4,096, in both cases
  // 262,144 sets. The time reported is per round, that is per whole object, not per set.
  const long rounds = kOps / variables / 4;
  ours = bench::ns_per_op(
      [&] {
        for (long r = 0; r < rounds; ++r) {
          QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
          for (int32_t id : ids) RValue_Assign(o->GetOwnSlot(id), &value);
          o->Release(true);
        }
      },
      rounds);
  base = bench::ns_per_op(
      [&] {
        for (long r = 0; r < rounds; ++r) {
          // Built and destroyed inside the round, so freeing the map is timed just as the release
          // of the object is.
          std::unordered_map<int32_t, RValue> m;
          for (int32_t id : ids) m[id] = value;
          bench::keep(m.size());
        }
      },
      rounds);
  bench::report(label, ours, "std::unordered_map build", base);
  object->Release(false);
}

void BenchStrings(const char* text, const char* what) {
  RValue source;
  RValue_SetString(&source, text);
  std::vector<RValue> slots(64);
  // Gives each slot a defined value before RValue_Assign first writes over it.
  for (RValue& v : slots) RValue_SetUndefined(&v);
  std::string sourceText = text;
  std::vector<std::string> strings(64);

  char label[64];
  std::snprintf(label, sizeof label, "string assign+release (%s)", what);
  double ours = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          RValue* slot = &slots[size_t(i) & 63];
          RValue_Assign(slot, &source);
          // After every 64th assignment the whole set is released, so each assignment lands in an
          // empty slot and its release is part of the time.
          if ((i & 63) == 63) {
            // Set to undefined after the free, so that neither the next assignment nor the last
            // loop of this function meets a released value.
            for (RValue& v : slots) RValue_Free(&v), RValue_SetUndefined(&v);
          }
        }
      },
      kOps);
  double base = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          strings[size_t(i) & 63] = sourceText;
          if ((i & 63) == 63) {
            // clear alone keeps the capacity; shrink_to_fit asks for the memory to be given back,
            // so that a long text has to allocate again on the next copy.
            for (std::string& s : strings) s.clear(), s.shrink_to_fit();
          }
        }
      },
      kOps);
  bench::report(label, ours, "std::string copy+clear", base);
  for (RValue& v : slots) RValue_Free(&v);
  // The source is freed last, after the slots that were assigned from it.
  RValue_Free(&source);
}

}  // namespace

int main() {
  for (int variables : {4, 16, 64}) BenchMap(variables);
  BenchStrings("short", "5 bytes");
  BenchStrings("a longer string of text that does not fit in a small-string buffer", "67 bytes");
  // Comes after the BenchMap calls, which have released their objects by then.
  QkObjectBase_FreePools();
  return 0;
}
