// ds_map set and get against std::unordered_map, and ds_grid region operations
// against a plain loop over a vector, measured in the same run.
#include <string>
#include <unordered_map>
#include <vector>

#include "harness.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_map.h"
#include "runtime/script/string_helpers.h"

namespace {

// 262,144 operations per call of a timed body. The index `i % keys` cycles through the keys, so 16
// keys are visited 16,384 times each and 20,000 keys about 13 times each.
constexpr long kOps = 1 << 18;

// `buckets` as ds_map_create(buckets) would give.
void BenchMap(int keys, int buckets = kDsMapDefaultBuckets) {
  CDS_Map map(buckets);
  std::unordered_map<std::string, double> baseline;
  std::vector<RValue> keyValues(static_cast<size_t>(keys));
  std::vector<std::string> keyTexts;
  // Entry i of both vectors holds the same text, so the two maps are asked for the same keys in
  // the same order.
  for (int i = 0; i < keys; ++i) {
    keyTexts.push_back("key_" + std::to_string(i));
    RValue_SetString(&keyValues[size_t(i)], keyTexts.back().c_str());
  }
  RValue value;
  RValue_SetReal(&value, 1.5);
  char label[64];

  std::snprintf(label, sizeof label, "ds_map set (%d keys, %d buckets)", keys, buckets);
  // ns_per_op runs the body once before timing. That call inserts the keys, so the timed rounds
  // measure overwriting existing entries, not growth.
  double ours = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) map.Set(&keyValues[size_t(i % keys)], &value, nullptr);
      },
      kOps);
  double base = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) baseline[keyTexts[size_t(i % keys)]] = 1.5;
      },
      kOps);
  bench::report(label, ours, "std::unordered_map::operator[]", base);

  std::snprintf(label, sizeof label, "ds_map get (%d keys, %d buckets)", keys, buckets);
  ours = bench::ns_per_op(
      [&] {
        double sum = 0;
        // The result is dereferenced unchecked, which relies on the set pass above having stored
        // every key; `keys` must therefore not exceed kOps.
        for (long i = 0; i < kOps; ++i) sum += map.Find(&keyValues[size_t(i % keys)])->value.real;
        bench::keep(sum);
      },
      kOps);
  base = bench::ns_per_op(
      [&] {
        double sum = 0;
        for (long i = 0; i < kOps; ++i) sum += baseline.find(keyTexts[size_t(i % keys)])->second;
        bench::keep(sum);
      },
      kOps);
  bench::report(label, ours, "std::unordered_map::find", base);
  // Freed last, since both timed map passes use pointers to these values.
  for (RValue& k : keyValues) RValue_Free(&k);
}

void BenchGrid(int side) {
  CDS_Grid grid(side, side);
  std::vector<double> plain(size_t(side) * size_t(side), 0.0);
  RValue one;
  RValue_SetReal(&one, 1.0);
  // One call covers the whole grid, so results are per cell: 4,096 cells for side 64, 262,144 for
  // side 512.
  const long cells = long(side) * side;
  char label[64];

  std::snprintf(label, sizeof label, "ds_grid_set_region (%dx%d)", side, side);
  double ours = bench::ns_per_op(
      [&] { grid.CombineArea(DS_COMBINE_SET, grid.Rectangle(0, 0, side - 1, side - 1), &one); }, cells);
  double base = bench::ns_per_op(
      [&] {
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = 1.0;
        bench::keep(plain[0]);
      },
      cells);
  bench::report(label, ours, "plain loop", base);

  std::snprintf(label, sizeof label, "ds_grid_add_region (%dx%d)", side, side);
  ours = bench::ns_per_op(
      [&] { grid.CombineArea(DS_COMBINE_ADD, grid.Rectangle(0, 0, side - 1, side - 1), &one); }, cells);
  // Adds accumulate over the warm-up and seven rounds: cells left at 1 by the set loop end at 9,
  // which is what the sum loop then reads.
  base = bench::ns_per_op(
      [&] {
        for (size_t i = 0; i < plain.size(); ++i) plain[i] += 1.0;
        bench::keep(plain[0]);
        bench::keep(plain[0]);
      },
      cells);
  bench::report(label, ours, "plain loop", base);

  std::snprintf(label, sizeof label, "ds_grid_get_sum (%dx%d)", side, side);
  ours = bench::ns_per_op(
      [&] {
        int32_t n = 0;
        bench::keep(grid.GetSum(grid.Rectangle(0, 0, side - 1, side - 1), &n));
      },
      cells);
  base = bench::ns_per_op(
      [&] {
        double sum = 0;
        for (double v : plain) sum += v;
        bench::keep(sum);
      },
      cells);
  bench::report(label, ours, "plain loop", base);
}

}  // namespace

int main() {
  for (int keys : {16, 1000, 20000}) BenchMap(keys);
  // The same 20,000 keys again with more buckets than keys (about 0.6 keys per bucket), to show
  // how much of the cost depends on the bucket count.
  BenchMap(20000, 32768);
  for (int side : {64, 512}) BenchGrid(side);
  return 0;
}
