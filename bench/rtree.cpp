// Box queries on the instance R-tree against a brute-force scan of the same boxes,
// and box refreshes (remove + insert) against rewriting the scanned array, both
// measured in the same run.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "harness.h"
#include "runtime/run/rtree.h"

namespace {

using Tree = InstanceRTree;
using Rect = Tree::Rect;

CInstance* Tag(uintptr_t n) { return reinterpret_cast<CInstance*>(n * 16); }

bool Count(CInstance*, void* user) {
  ++*static_cast<int64_t*>(user);
  return true;
}

void Run(int count) {
  std::mt19937 rng(99);
  // count boxes of 16..48 pixels spread over a square that grows with the count.
  const float side = 64.0f * float(count) / 32.0f;
  // The side works out to twice the count with a floor of 1000: 100 boxes use 1000, 1000 use 2000
  // and 10000 use 20000. From 1000 boxes up, the boxes thin out as the count grows.
  std::uniform_real_distribution<float> pos(0, side > 1000 ? side : 1000), extent(16, 48);
  std::vector<Rect> boxes(static_cast<size_t>(count));
  Tree tree(1024);
  for (int i = 0; i < count; ++i) {
    const float x = pos(rng), y = pos(rng);
    boxes[size_t(i)] = Rect{{x, y}, {x + extent(rng), y + extent(rng)}};
    tree.Insert(boxes[size_t(i)], Tag(uintptr_t(i) + 1), &tree.m_root, 0);
  }
  constexpr int kQueries = 2048;
  std::vector<Rect> queries(kQueries);
  for (Rect& q : queries) {
    const float x = pos(rng), y = pos(rng);
    q = Rect{{x, y}, {x + 32, y + 32}};
  }

  // Both totals keep adding up over each run of their lambda, so they are not hits per query.
  int64_t treeHits = 0, scanHits = 0;
  const double treeNs = bench::ns_per_op(
      [&] {
        for (const Rect& q : queries) {
          int32_t hits = 0;
          Tree::Search(&tree, tree.m_root, q, &hits, Count, &treeHits);
        }
      },
      kQueries);
  const double scanNs = bench::ns_per_op(
      [&] {
        for (const Rect& q : queries) {
          for (const Rect& b : boxes) scanHits += Tree::Overlap(q, b) ? 1 : 0;
        }
      },
      kQueries);
  bench::keep(treeHits);
  bench::keep(scanHits);
  char label[64];
  std::snprintf(label, sizeof label, "box query, %d boxes", count);
  bench::report(label, treeNs, "brute-force scan", scanNs);

  // Moving boxes: the tree removes and reinserts, the scan rewrites in place.
  std::uniform_real_distribution<float> step(-4, 4);
  // The tree run works on its own copy, so both refreshes start from the same boxes.
  std::vector<Rect> moved = boxes;
  const double moveNs = bench::ns_per_op(
      [&] {
        for (int i = 0; i < count; ++i) {
          Rect& r = moved[size_t(i)];
          const Rect old = r;
          const float dx = step(rng), dy = step(rng);
          r = Rect{{r.min[0] + dx, r.min[1] + dy}, {r.max[0] + dx, r.max[1] + dy}};
          // Remove gets the box as it was last inserted, hence the copy in old before r changes.
          // moved must mirror the tree's contents from one run of the lambda to the next.
          tree.Remove(old, Tag(uintptr_t(i) + 1), &tree.m_root);
          tree.Insert(r, Tag(uintptr_t(i) + 1), &tree.m_root, 0);
        }
      },
      count, 3);
  const double rewriteNs = bench::ns_per_op(
      [&] {
        for (int i = 0; i < count; ++i) {
          Rect& r = boxes[size_t(i)];
          // Draws two steps per box as the tree run does, so the cost of random numbers falls on
          // both sides.
          const float dx = step(rng), dy = step(rng);
          r = Rect{{r.min[0] + dx, r.min[1] + dy}, {r.max[0] + dx, r.max[1] + dy}};
        }
      },
      count, 3);
  bench::keep(boxes.data());
  std::snprintf(label, sizeof label, "box refresh, %d boxes", count);
  bench::report(label, moveNs, "array rewrite", rewriteNs);
}

}  // namespace

int main() {
  for (int count : {100, 1000, 10000}) Run(count);
  return 0;
}
