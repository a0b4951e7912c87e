// Laying out a tree of 10,000 flex nodes from scratch, and again after one leaf
// changes, against a trivial pass over the same nodes (summing their styles) in
// the same run.
#include <cstdio>
#include <memory>
#include <vector>

#include "harness.h"
#include "runtime/ui/flex/flex_node.h"

namespace {

constexpr int kRows = 100;
constexpr int kPerRow = 99;  // 1 root + 100 rows + 100 x 99 leaves = 10,001 nodes

// Owns every node. `root` and the pointers Make returns are borrowed and last only as long as the
// Tree.
struct Tree {
  std::vector<std::unique_ptr<flex::Node>> nodes;
  flex::Node* root = nullptr;
  // Each node has its own allocation, so earlier pointers stay valid when the vector grows.
  flex::Node* Make() {
    nodes.push_back(std::make_unique<flex::Node>());
    return nodes.back().get();
  }
};

// A column of wrapping rows, each of leaves with a basis, growing and shrinking.
void Build(Tree& t) {
  t.root = t.Make();
  t.root->Mutable().padding[flex::EdgeLeft] = flex::Value::Point(4);
  for (int r = 0; r < kRows; ++r) {
    flex::Node* row = t.Make();
    flex::Style& rs = row->Mutable();
    rs.flexDirection = flex::FlexDirection::Row;
    rs.flexWrap = flex::Wrap::Wrap;
    rs.gap[0] = 2;
    t.root->InsertChild(row, size_t(r));
    for (int i = 0; i < kPerRow; ++i) {
      flex::Node* leaf = t.Make();
      flex::Style& s = leaf->Mutable();
      // Runs through all 30 values from 20 to 49 (i = 0 gives 20, 1 gives 27, 5 gives 25). A row's
      // bases add up to over 3,000, far beyond the 800 width laid out below, so rows must wrap.
      s.flexBasis = flex::Value::Point(float(20 + (i * 7) % 30));
      s.flexGrow = float(i % 3);
      s.flexShrink = 1;
      s.dimension[1] = flex::Value::Point(float(10 + i % 5));
      row->InsertChild(leaf, size_t(i));
    }
  }
}

float Trivial(const Tree& t) {
  float sum = 0;
  for (const auto& n : t.nodes) sum += n->GetStyle().flexGrow + n->GetStyle().flexBasis.value;
  return sum;
}

}  // namespace

int main() {
  Tree fresh;
  Build(fresh);
  const long nodes = long(fresh.nodes.size());
  auto [scratch, trivial] = bench::paired_ns_per_op(
      [&] {
        // Each round starts from the tree the previous one laid out, so all nodes are dirtied to
        // have the work done again. This marking is part of the measured time.
        for (auto& n : fresh.nodes) n->MarkDirty();
        flex::CalculateLayout(fresh.root, 800, flex::kUndefined, flex::Direction::LTR);
        bench::keep(fresh.root->GetLayout().height);
      },
      [&] { bench::keep(Trivial(fresh)); }, nodes, 5);
  bench::report("layout from scratch (per node)", scratch, "trivial pass (per node)", trivial);
  std::printf("layout of %ld nodes from scratch: %.1f us\n", nodes, scratch * double(nodes) / 1000.0);

  Tree edited;
  Build(edited);
  // Laid out once before timing, so the rounds below meet a finished layout with one changed leaf.
  flex::CalculateLayout(edited.root, 800, flex::kUndefined, flex::Direction::LTR);
  flex::Node* leaf = edited.root->Child(kRows / 2)->Child(kPerRow / 2);
  float width = 20;
  auto [change, trivial2] = bench::paired_ns_per_op(
      [&] {
        // Alternates 35, 20, 35 across calls, so each call really changes the basis.
        width = width == 20 ? 35 : 20;
        leaf->Mutable().flexBasis = flex::Value::Point(width);
        flex::CalculateLayout(edited.root, 800, flex::kUndefined, flex::Direction::LTR);
        bench::keep(edited.root->GetLayout().height);
      },
      [&] { bench::keep(Trivial(edited)); }, nodes, 9);
  // Still divided by all 10,001 nodes, to compare directly with the from-scratch figure.
  bench::report("layout after one change (per node)", change, "trivial pass (per node)", trivial2);
  std::printf("layout of %ld nodes after one change: %.1f us\n", nodes, change * double(nodes) / 1000.0);
  return 0;
}
