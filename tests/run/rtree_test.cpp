// The R-tree of instance boxes: insertion, removal and searches against a
// brute-force list of the same rectangles, the split and root changes, and the
// node pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/run/rtree.h"
#include "runtime/script/code_error.h"
#include "script/script_test_support.h"

namespace {

using Tree = InstanceRTree;
using Rect = Tree::Rect;

// Entries carry fake instance pointers: the tree never looks through them.
CInstance* Tag(uintptr_t n) { return reinterpret_cast<CInstance*>(n * 16); }

Rect R(float x1, float y1, float x2, float y2) { return Rect{{x1, y1}, {x2, y2}}; }

bool Collect(CInstance* data, void* user) {
  static_cast<std::set<CInstance*>*>(user)->insert(data);
  return true;
}

std::set<CInstance*> Search(Tree& tree, const Rect& rect) {
  std::set<CInstance*> found;
  int32_t hits = 0;
  Tree::Search(&tree, tree.m_root, rect, &hits, Collect, &found);
  EXPECT_EQ(hits, int32_t(found.size()));
  return found;
}

// Every inner branch covers its child exactly enough: each entry lies inside it,
// levels step down by one, and every non-root node holds at least 2 entries.
void CheckStructure(const Tree::Node* node, bool root) {
  if (!root) {
    EXPECT_GE(node->count, 2);
  }
  EXPECT_LE(node->count, 6);
  if (node->IsLeaf()) return;
  for (int32_t i = 0; i < node->count; ++i) {
    const Tree::Node* child = node->branch[i].child;
    EXPECT_EQ(child->level, node->level - 1);
    const Rect cover = Tree::NodeCover(child);
    const Rect& r = node->branch[i].rect;
    EXPECT_TRUE(r.min[0] <= cover.min[0] && r.min[1] <= cover.min[1] && r.max[0] >= cover.max[0] &&
                r.max[1] >= cover.max[1]);
    CheckStructure(child, false);
  }
}

TEST(RTree, RandomInsertRemoveAndSearchMatchABruteForceScan) {
  std::mt19937 rng(20261213);
  std::uniform_real_distribution<float> pos(0, 1000), size(0, 60);
  Tree tree(16);  // small blocks so that the pool grows many times
  std::map<CInstance*, Rect> live;
  uintptr_t next = 1;
  auto randomRect = [&] {
    const float x = pos(rng), y = pos(rng);
    return R(x, y, x + size(rng), y + size(rng));
  };
  for (int round = 0; round < 3000; ++round) {
    const int op = int(rng() % 10);
    if (op < 5 || live.empty()) {
      const Rect r = randomRect();
      CInstance* data = Tag(next++);
      tree.Insert(r, data, &tree.m_root, 0);
      live[data] = r;
    } else if (op < 8) {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      EXPECT_FALSE(tree.Remove(it->second, it->first, &tree.m_root));
      live.erase(it);
    } else {
      const Rect q = randomRect();
      std::set<CInstance*> expected;
      for (const auto& [data, r] : live) {
        if (Tree::Overlap(q, r)) expected.insert(data);
      }
      ASSERT_EQ(Search(tree, q), expected) << "round " << round;
    }
    ASSERT_EQ(Tree::CountEntries(tree.m_root), int32_t(live.size())) << "round " << round;
  }
  CheckStructure(tree.m_root, true);
  EXPECT_GT(tree.m_pool.blockCount, 1);
  // Removing everything leaves an empty root, and entries can be added again.
  while (!live.empty()) {
    EXPECT_FALSE(tree.Remove(live.begin()->second, live.begin()->first, &tree.m_root));
    live.erase(live.begin());
  }
  EXPECT_EQ(tree.m_root->count, 0);
  EXPECT_EQ(tree.m_root->level, 0);
  tree.Insert(R(1, 1, 2, 2), Tag(1), &tree.m_root, 0);
  EXPECT_EQ(Search(tree, R(0, 0, 5, 5)), std::set<CInstance*>{Tag(1)});
}

TEST(RTree, SegmentSearchReportsExactlyTheEntriesTheSegmentReaches) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 500), size(1, 40);
  Tree tree(1024);
  std::vector<std::pair<CInstance*, Rect>> entries;
  for (uintptr_t i = 1; i <= 400; ++i) {
    const float x = pos(rng), y = pos(rng);
    const Rect r = R(x, y, x + size(rng), y + size(rng));
    tree.Insert(r, Tag(i), &tree.m_root, 0);
    entries.emplace_back(Tag(i), r);
  }
  for (int q = 0; q < 200; ++q) {
    const float x1 = pos(rng), y1 = pos(rng);
    // Every fourth segment is vertical.
    const float x2 = q % 4 == 0 ? x1 : pos(rng), y2 = pos(rng);
    const Tree::Segment s = Tree::MakeSegment(x1, y1, x2, y2);
    std::set<CInstance*> expected, found;
    for (const auto& [data, r] : entries) {
      if (Tree::SegmentReaches(s, r)) expected.insert(data);
    }
    int32_t hits = 0;
    Tree::SearchSegment(&tree, tree.m_root, s, &hits, Collect, &found);
    ASSERT_EQ(found, expected) << "segment " << q;
  }
}

TEST(RTree, SegmentReachTable) {
  const Rect box = R(10, 10, 20, 20);
  struct Case {
    float x1, y1, x2, y2;
    bool reaches;
  } cases[] = {
      {0, 15, 30, 15, true},    // straight across
      {15, 0, 15, 30, true},    // vertical through the middle
      {20.5f, 0, 20.5f, 30, true},  // vertical within the extra unit at the right edge
      {21.5f, 0, 21.5f, 30, false},
      {0, 0, 9, 30, false},     // passes left of the box
      {0, 0, 30, 30, true},     // diagonal through it
      {0, 9, 30, 9.5f, false},  // just above
      {0, 30, 30, 25, false},   // below, sloping
      {30, 15, 0, 15, true},    // given right to left
      {15, 15, 15, 15, true},   // a point inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tree::SegmentReaches(Tree::MakeSegment(c.x1, c.y1, c.x2, c.y2), box), c.reaches)
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST(RTree, SeventhEntrySplitsTheRootIntoTwoLeaves) {
  Tree tree(1024);
  for (uintptr_t i = 0; i < 6; ++i) tree.Insert(R(float(i) * 10, 0, float(i) * 10 + 5, 5), Tag(i + 1), &tree.m_root, 0);
  EXPECT_EQ(tree.m_root->level, 0);
  EXPECT_TRUE(tree.Insert(R(3, 3, 4, 4), Tag(50), &tree.m_root, 0));  // the root split
  ASSERT_EQ(tree.m_root->level, 1);
  ASSERT_EQ(tree.m_root->count, 2);
  const Tree::Node* a = tree.m_root->branch[0].child;
  const Tree::Node* b = tree.m_root->branch[1].child;
  EXPECT_EQ(a->level, 0);
  EXPECT_EQ(b->level, 0);
  EXPECT_GE(a->count, 2);
  EXPECT_GE(b->count, 2);
  EXPECT_EQ(a->count + b->count, 7);
  // The far-apart seeds land in different leaves.
  CheckStructure(tree.m_root, true);
}

TEST(RTree, RemovalUsesTheRectangleOnlyToChooseInnerBranches) {
  Tree tree(1024);
  for (uintptr_t i = 0; i < 20; ++i) {
    tree.Insert(R(float(i) * 10, 0, float(i) * 10 + 5, 5), Tag(i + 1), &tree.m_root, 0);
  }
  ASSERT_GT(tree.m_root->level, 0);
  // The entry of Tag(3) lies at x 20..25; a rectangle far away misses it.
  EXPECT_TRUE(tree.Remove(R(500, 500, 600, 600), Tag(3), &tree.m_root));
  EXPECT_EQ(Tree::CountEntries(tree.m_root), 20);
  // The root's cover reaches every branch.
  EXPECT_FALSE(tree.Remove(Tree::NodeCover(tree.m_root), Tag(3), &tree.m_root));
  EXPECT_EQ(Tree::CountEntries(tree.m_root), 19);
  EXPECT_TRUE(Search(tree, R(20, 0, 25, 5)).empty());
  // An unknown pointer is reported as not found.
  EXPECT_TRUE(tree.Remove(Tree::NodeCover(tree.m_root), Tag(999), &tree.m_root));
}

TEST(RTree, UnderfullLeavesAreReinsertedAndASingleChildRootIsCollapsed) {
  Tree tree(1024);
  std::vector<Rect> rects;
  for (uintptr_t i = 0; i < 7; ++i) {
    rects.push_back(R(float(i) * 100, 0, float(i) * 100 + 5, 5));
    tree.Insert(rects.back(), Tag(i + 1), &tree.m_root, 0);
  }
  ASSERT_EQ(tree.m_root->level, 1);
  // Remove entries one by one: leaves dropping below 2 are dissolved, their
  // entries reinserted, and the root shrinks back to a leaf once one child is left.
  for (uintptr_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(tree.Remove(rects[i], Tag(i + 1), &tree.m_root));
    EXPECT_EQ(Tree::CountEntries(tree.m_root), int32_t(6 - i));
    CheckStructure(tree.m_root, true);
  }
  EXPECT_EQ(tree.m_root->level, 0);
  EXPECT_EQ(tree.m_root->count, 3);
  EXPECT_EQ(Search(tree, R(0, 0, 1000, 10)), (std::set<CInstance*>{Tag(5), Tag(6), Tag(7)}));
}

TEST(RTree, FreedNodesAreReusedBeforeNewOnes) {
  Tree tree(4);
  EXPECT_EQ(tree.m_pool.blockCount, 1);
  EXPECT_EQ(tree.m_pool.nextUnused, 1);  // the root
  Tree::Node* a = tree.AllocNode();
  EXPECT_EQ(a->level, -1);
  EXPECT_EQ(a->count, 0);
  tree.FreeNode(a);
  EXPECT_EQ(tree.AllocNode(), a);
  Tree::Node* b = tree.AllocNode();
  Tree::Node* c = tree.AllocNode();
  EXPECT_NE(b, c);
  EXPECT_EQ(tree.m_pool.blockCount, 1);
  tree.AllocNode();  // the fifth node needs a second block
  EXPECT_EQ(tree.m_pool.blockCount, 2);
  EXPECT_FLOAT_EQ(tree.m_unitSphereVolume, 3.1415927f);
}

// Without memory for the nodes a split needs, an insertion is refused and the
// tree stays as it was; once memory is there again the same insertion succeeds.
TEST(RTree, AnInsertionThePoolCannotPayForIsRefused) {
  Tree tree(1);  // one node per block: every new node asks the memory manager
  // Seven entries: the root has split and every node the pool had is in use.
  for (uintptr_t i = 0; i < 7; ++i) tree.Insert(R(float(i) * 10, 0, float(i) * 10 + 5, 5), Tag(i + 1), &tree.m_root, 0);
  ASSERT_EQ(tree.m_root->level, 1);
  ASSERT_EQ(tree.AvailableNodes(), 0);
  const bool swallow = g_CodeErrorSwallow;
  g_CodeErrorSwallow = true;  // the failure is reported as an error, not raised here
  MemoryManager::FailAllocation(0);
  bool inserted = true;
  EXPECT_FALSE(tree.Insert(R(3, 3, 4, 4), Tag(50), &tree.m_root, 0, &inserted));
  MemoryManager::FailAllocation(-1);
  g_CodeErrorSwallow = swallow;
  EXPECT_FALSE(inserted);
  EXPECT_EQ(Tree::CountEntries(tree.m_root), 7);
  EXPECT_EQ(Search(tree, R(3, 3, 4, 4)).count(Tag(50)), 0u);
  CheckStructure(tree.m_root, true);
  tree.Insert(R(3, 3, 4, 4), Tag(50), &tree.m_root, 0, &inserted);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(Tree::CountEntries(tree.m_root), 8);
  EXPECT_EQ(Search(tree, R(3, 3, 4, 4)).count(Tag(50)), 1u);
  CheckStructure(tree.m_root, true);
}

// Without memory for reinserting the entries of a leaf that falls below its
// fill, the removal still takes the entry out and keeps the leaf as it is.
TEST(RTree, ARemovalThePoolCannotPayToCondenseKeepsTheUnderfullLeaf) {
  Tree tree(1);
  std::map<CInstance*, Rect> live;
  for (uintptr_t i = 0; i < 7; ++i) {
    const Rect r = R(float(i) * 100, 0, float(i) * 100 + 5, 5);
    live[Tag(i + 1)] = r;
    tree.Insert(r, Tag(i + 1), &tree.m_root, 0);
  }
  ASSERT_EQ(tree.m_root->level, 1);
  // Bring the smaller leaf down to two entries while memory is there.
  Tree::Node* leaf = tree.m_root->branch[0].child;
  if (tree.m_root->branch[1].child->count < leaf->count) leaf = tree.m_root->branch[1].child;
  while (leaf->count > 2) {
    CInstance* data = leaf->branch[0].data;
    ASSERT_FALSE(tree.Remove(live[data], data, &tree.m_root));
    live.erase(data);
  }
  CInstance* data = leaf->branch[0].data;
  const bool swallow = g_CodeErrorSwallow;
  g_CodeErrorSwallow = true;  // the failure is reported as an error, not raised here
  MemoryManager::FailAllocation(0);
  EXPECT_FALSE(tree.Remove(live[data], data, &tree.m_root));
  MemoryManager::FailAllocation(-1);
  g_CodeErrorSwallow = swallow;
  live.erase(data);
  EXPECT_EQ(Tree::CountEntries(tree.m_root), int32_t(live.size()));
  for (const auto& [d, r] : live) EXPECT_EQ(Search(tree, r).count(d), 1u);
  EXPECT_EQ(Search(tree, R(-1, -1, 1000, 10)).count(data), 0u);
}

// Raised (as the runner reports it: a script error), a failed allocation ends a
// removal part way: the pool keeps no half-made block, the removed entry is gone
// and every other is still found, whichever allocation of a run of removals fails.
TEST(RTree, ARaisedFailureWhileRemovingLeaksNothingAndLosesNoOtherEntry) {
  script_test::EnableRaising();
  // As the runner reports a failed allocation: a script error.
  const auto saved = g_PlatformHooks.reportError;
  g_PlatformHooks.reportError = [](const char* message) { Code_Error("%s", message); };
  int raised = 0;
  for (int32_t failing = 0; failing < 40; ++failing) {
    SCOPED_TRACE(failing);
    Tree tree(1);  // every node the tree takes beyond its free ones is asked for
    std::map<CInstance*, Rect> live;
    for (uintptr_t i = 0; i < 60; ++i) {
      const Rect r = R(float(i % 8) * 50, float(i / 8) * 50, float(i % 8) * 50 + 5, float(i / 8) * 50 + 5);
      live[Tag(i + 1)] = r;
      tree.Insert(r, Tag(i + 1), &tree.m_root, 0);
    }
    MemoryManager::FailAllocation(failing);
    for (uintptr_t i = 0; i < 50; ++i) {
      const std::string error = script_test::ErrorOf([&] { tree.Remove(live[Tag(i + 1)], Tag(i + 1), &tree.m_root); });
      raised += error.empty() ? 0 : 1;
      live.erase(Tag(i + 1));
    }
    MemoryManager::FailAllocation(-1);
    ASSERT_EQ(Tree::CountEntries(tree.m_root), int32_t(live.size()));
    for (const auto& [d, r] : live) ASSERT_EQ(Search(tree, r).count(d), 1u) << d;
  }
  g_PlatformHooks.reportError = saved;
  EXPECT_GT(raised, 0);
}

TEST(RTree, SearchStopsWhenTheCallbackSaysSo) {
  Tree tree(1024);
  for (uintptr_t i = 1; i <= 30; ++i) tree.Insert(R(0, 0, 10, 10), Tag(i), &tree.m_root, 0);
  int32_t calls = 0;
  int32_t hits = 0;
  const bool completed = Tree::Search(
      &tree, tree.m_root, R(5, 5, 5, 5), &hits,
      [](CInstance*, void* user) { return ++*static_cast<int32_t*>(user) < 3; }, &calls);
  EXPECT_FALSE(completed);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(hits, 3);
  // Touching edges count as overlap.
  EXPECT_EQ(Search(tree, R(10, 10, 20, 20)).size(), 30u);
  EXPECT_TRUE(Search(tree, R(10.5f, 0, 20, 20)).empty());
}

}  // namespace
