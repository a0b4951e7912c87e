// Two-dimensional R-tree of axis-aligned rectangles, each leaf entry carrying one
// data pointer (the instance spatial index keeps CInstance* in it). Guttman's
// tree with the quadratic split, area as the size measure; nodes come from a pool
// owned by the tree and go back to the memory manager only with the tree.
//
// Searches are static so that a caller can walk any subtree; the tree's lock
// flag is set by searchers so that box refreshes leave a tree alone while a
// search walks it (it is not a thread lock).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/platform/memory_manager.h"

template <class DATATYPE, class ELEMTYPE, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree {
  static_assert(TMAXNODES > TMINNODES && TMINNODES > 0, "node fill limits");

 public:
  struct Rect {
    ELEMTYPE min[2];  // min x, min y
    ELEMTYPE max[2];  // max x, max y
  };
  struct Node;
  struct Branch {
    Rect rect;
    union {
      Node* child;    // inner nodes
      DATATYPE data;  // leaves
    };
  };
  struct Node {
    int32_t count;  // entries in use
    int32_t level;  // 0 leaf, higher inner, -1 just taken from the pool
    Branch branch[TMAXNODES];
    bool IsLeaf() const { return level == 0; }
  };
  // Search callback: false stops the search.
  using Callback = bool (*)(DATATYPE data, void* user);

  explicit RTree(int32_t nodesPerBlock) {
    m_pool.nodesPerBlock = nodesPerBlock > 0 ? nodesPerBlock : 1;
    AddBlock();
    m_root = AllocNode();
    m_root->level = 0;
  }
  virtual ~RTree() {
    for (int32_t i = 0; i < m_pool.blockCount; ++i) MemoryManager::Free(m_pool.blocks[i]);
    MemoryManager::Free(m_pool.blocks);
  }
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  Node* AllocNode() {
    Node* node;
    if (m_pool.freeList != nullptr) {
      node = m_pool.freeList;
      std::memcpy(&m_pool.freeList, static_cast<const void*>(node), sizeof m_pool.freeList);  // a free node holds the next
    } else {
      if (m_pool.nextUnused >= m_pool.nodesPerBlock) AddBlock();
      node = m_pool.blocks[m_pool.blockCount - 1] + m_pool.nextUnused++;
    }
    node->count = 0;
    node->level = -1;
    return node;
  }
  void FreeNode(Node* node) {
    std::memcpy(static_cast<void*>(node), &m_pool.freeList, sizeof m_pool.freeList);
    m_pool.freeList = node;
  }

  // Inserts {rect, data} at `level` (0 for data). True when the root split.
  bool Insert(const Rect& rect, DATATYPE data, Node** root, int32_t level) {
    Branch branch;
    branch.rect = rect;
    branch.data = data;
    return InsertBranch(branch, root, level);
  }
  bool InsertBranch(const Branch& branch, Node** root, int32_t level) {
    Node* newNode = nullptr;
    if (!InsertRec(branch, *root, &newNode, level)) return false;
    Node* newRoot = AllocNode();
    newRoot->level = (*root)->level + 1;
    Branch b;
    b.rect = NodeCover(*root);
    b.child = *root;
    AddBranch(b, newRoot, nullptr);
    b.rect = NodeCover(newNode);
    b.child = newNode;
    AddBranch(b, newRoot, nullptr);
    *root = newRoot;
    return true;
  }

  // Removes the entry holding `data`; only inner branches overlapping `rect` are
  // searched. True when nothing was found.
  bool Remove(const Rect& rect, DATATYPE data, Node** root) {
    ReinsertRecord* reinsert = nullptr;
    if (RemoveRec(rect, data, *root, &reinsert)) return true;
    while (reinsert != nullptr) {
      Node* node = reinsert->node;
      for (int32_t i = 0; i < node->count; ++i) InsertBranch(node->branch[i], root, node->level);
      ReinsertRecord* next = reinsert->next;
      MemoryManager::Free(reinsert);
      reinsert = next;
      FreeNode(node);
    }
    if ((*root)->count == 1 && !(*root)->IsLeaf()) {
      Node* child = (*root)->branch[0].child;
      FreeNode(*root);
      *root = child;
    }
    return false;
  }

  // Every leaf entry overlapping `rect` (touching counts) is counted and passed to
  // the callback. False when the callback stopped the search.
  static bool Search(RTree* tree, Node* node, const Rect& rect, int32_t* hits, Callback callback, void* user) {
    (void)tree;
    if (!node->IsLeaf()) {
      for (int32_t i = 0; i < node->count; ++i) {
        if (Overlap(rect, node->branch[i].rect) &&
            !Search(tree, node->branch[i].child, rect, hits, callback, user)) {
          return false;
        }
      }
      return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
      if (Overlap(rect, node->branch[i].rect)) {
        ++*hits;
        if (!callback(node->branch[i].data, user)) return false;
      }
    }
    return true;
  }

  // A segment from (x0, y0), the end with the smaller x, over dx >= 0 and dy.
  struct Segment {
    ELEMTYPE x0, y0, dx, dy;
  };
  static Segment MakeSegment(ELEMTYPE x1, ELEMTYPE y1, ELEMTYPE x2, ELEMTYPE y2) {
    if (x1 < x2) return Segment{x1, y1, x2 - x1, y2 - y1};
    return Segment{x2, y2, x1 - x2, y1 - y2};
  }
  // Whether a segment reaches a rectangle whose right and bottom edges reach one
  // unit further (pixel rectangles).
  static bool SegmentReaches(const Segment& s, const Rect& r) {
    const ELEMTYPE x1 = s.x0 + s.dx, y1 = s.y0 + s.dy;
    if (!(s.x0 < r.max[0] + 1 && r.min[0] <= x1)) return false;
    if (!(std::min(s.y0, y1) < r.max[1] + 1 && r.min[1] <= std::max(s.y0, y1))) return false;
    const ELEMTYPE ya = s.x0 < r.min[0] ? s.y0 + s.dy * (r.min[0] - s.x0) / s.dx : s.y0;
    ELEMTYPE yb = y1;
    if (r.max[0] < x1) {
      const ELEMTYPE xa = std::max(r.min[0], s.x0);
      // A segment starting right of max x (within the extra unit) has no run left.
      if (x1 - xa > 0) yb = ya + (y1 - ya) * (r.max[0] - xa) / (x1 - xa);
    }
    if (ya < r.min[1] && yb < r.min[1]) return false;
    if (ya >= r.max[1] + 1 && yb >= r.max[1] + 1) return false;
    return true;
  }
  static bool SearchSegment(RTree* tree, Node* node, const Segment& segment, int32_t* hits, Callback callback,
                            void* user) {
    for (int32_t i = 0; i < node->count; ++i) {
      if (!SegmentReaches(segment, node->branch[i].rect)) continue;
      if (!node->IsLeaf()) {
        if (!SearchSegment(tree, node->branch[i].child, segment, hits, callback, user)) return false;
      } else {
        ++*hits;
        if (!callback(node->branch[i].data, user)) return false;
      }
    }
    return true;
  }

  static bool Overlap(const Rect& a, const Rect& b) {
    return !(a.min[0] > b.max[0] || b.min[0] > a.max[0] || a.min[1] > b.max[1] || b.min[1] > a.max[1]);
  }
  static Rect Combine(const Rect& a, const Rect& b) {
    return Rect{{std::min(a.min[0], b.min[0]), std::min(a.min[1], b.min[1])},
                {std::max(a.max[0], b.max[0]), std::max(a.max[1], b.max[1])}};
  }
  static ELEMTYPEREAL Area(const Rect& r) {
    return ELEMTYPEREAL(r.max[0] - r.min[0]) * ELEMTYPEREAL(r.max[1] - r.min[1]);
  }
  static Rect NodeCover(const Node* node) {
    Rect r = node->branch[0].rect;
    for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
    return r;
  }

  // Leaf entries below a node (tests and checks).
  static int32_t CountEntries(const Node* node) {
    if (node->IsLeaf()) return node->count;
    int32_t n = 0;
    for (int32_t i = 0; i < node->count; ++i) n += CountEntries(node->branch[i].child);
    return n;
  }

  struct Pool {
    int32_t nodesPerBlock = 0;
    Node** blocks = nullptr;
    int32_t blockCount = 0;
    int32_t nextUnused = 0;  // next never-used node of the newest block
    Node* freeList = nullptr;
  };

  bool m_locked = false;
  Pool m_pool;
  Node* m_root = nullptr;
  ELEMTYPEREAL m_unitSphereVolume = ELEMTYPEREAL(3.1415927f);  // two dimensions: pi

 private:
  struct ReinsertRecord {
    Node* node;
    ReinsertRecord* next;
  };

  void AddBlock() {
    auto* blocks = static_cast<Node**>(MemoryManager::Alloc(sizeof(Node*) * size_t(m_pool.blockCount + 1),
                                                            __FILE__, __LINE__, true));
    if (m_pool.blockCount > 0) std::memcpy(blocks, m_pool.blocks, sizeof(Node*) * size_t(m_pool.blockCount));
    MemoryManager::Free(m_pool.blocks);
    m_pool.blocks = blocks;
    m_pool.blocks[m_pool.blockCount++] =
        static_cast<Node*>(MemoryManager::Alloc(sizeof(Node) * size_t(m_pool.nodesPerBlock), __FILE__, __LINE__, false));
    m_pool.nextUnused = 0;
  }

  // True when `node` split; the new sibling is in *newNode.
  bool InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level) {
    if (node->level > level) {
      const int32_t index = PickBranch(branch.rect, node);
      Node* other = nullptr;
      if (!InsertRec(branch, node->branch[index].child, &other, level)) {
        node->branch[index].rect = Combine(branch.rect, node->branch[index].rect);
        return false;
      }
      node->branch[index].rect = NodeCover(node->branch[index].child);
      Branch b;
      b.rect = NodeCover(other);
      b.child = other;
      return AddBranch(b, node, newNode);
    }
    return AddBranch(branch, node, newNode);
  }

  // Appends, or splits a full node (true, the sibling in *newNode).
  bool AddBranch(const Branch& branch, Node* node, Node** newNode) {
    if (node->count < TMAXNODES) {
      node->branch[node->count++] = branch;
      return false;
    }
    SplitNode(node, branch, newNode);
    return true;
  }

  // The branch needing the least enlargement; ties to the smaller, then the earlier.
  static int32_t PickBranch(const Rect& rect, const Node* node) {
    int32_t best = 0;
    ELEMTYPEREAL bestIncrease = 0, bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
      const ELEMTYPEREAL area = Area(node->branch[i].rect);
      const ELEMTYPEREAL increase = Area(Combine(rect, node->branch[i].rect)) - area;
      if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
        best = i;
        bestIncrease = increase;
        bestArea = area;
      }
    }
    return best;
  }

  void SplitNode(Node* node, const Branch& extra, Node** newNode) {
    constexpr int32_t kTotal = TMAXNODES + 1;
    constexpr int32_t kMaxGroup = kTotal - TMINNODES;
    Branch buf[kTotal];
    for (int32_t i = 0; i < TMAXNODES; ++i) buf[i] = node->branch[i];
    buf[TMAXNODES] = extra;
    Rect cover = buf[0].rect;
    for (int32_t i = 1; i < kTotal; ++i) cover = Combine(cover, buf[i].rect);
    const ELEMTYPEREAL coverArea = Area(cover);
    ELEMTYPEREAL area[kTotal];
    for (int32_t i = 0; i < kTotal; ++i) area[i] = Area(buf[i].rect);

    int32_t group[kTotal];
    bool taken[kTotal];
    for (int32_t i = 0; i < kTotal; ++i) taken[i] = false;
    int32_t count[2] = {0, 0};
    Rect groupCover[2];
    ELEMTYPEREAL groupArea[2];
    auto classify = [&](int32_t i, int32_t g) {
      taken[i] = true;
      group[i] = g;
      groupCover[g] = count[g] == 0 ? buf[i].rect : Combine(buf[i].rect, groupCover[g]);
      groupArea[g] = Area(groupCover[g]);
      ++count[g];
    };

    // Seeds: the pair wasting the most area together.
    int32_t seed0 = 0, seed1 = 1;
    ELEMTYPEREAL worst = -coverArea - 1;
    for (int32_t i = 0; i < kTotal - 1; ++i) {
      for (int32_t j = i + 1; j < kTotal; ++j) {
        const ELEMTYPEREAL waste = Area(Combine(buf[i].rect, buf[j].rect)) - area[i] - area[j];
        if (waste > worst) {
          worst = waste;
          seed0 = i;
          seed1 = j;
        }
      }
    }
    classify(seed0, 0);
    classify(seed1, 1);

    while (count[0] + count[1] < kTotal && count[0] < kMaxGroup && count[1] < kMaxGroup) {
      ELEMTYPEREAL biggest = -1;
      int32_t chosen = -1, chosenGroup = 0;
      for (int32_t i = 0; i < kTotal; ++i) {
        if (taken[i]) continue;
        const ELEMTYPEREAL growth0 = Area(Combine(buf[i].rect, groupCover[0])) - groupArea[0];
        const ELEMTYPEREAL growth1 = Area(Combine(buf[i].rect, groupCover[1])) - groupArea[1];
        ELEMTYPEREAL diff = growth1 - growth0;
        int32_t g = 0;
        if (diff < 0) {
          diff = -diff;
          g = 1;
        }
        if (diff > biggest) {
          biggest = diff;
          chosen = i;
          chosenGroup = g;
        } else if (diff == biggest && count[g] < count[chosenGroup]) {
          chosen = i;
          chosenGroup = g;
        }
      }
      if (chosen < 0) break;  // NaN areas: fall through to the fill-up below
      classify(chosen, chosenGroup);
    }
    if (count[0] + count[1] < kTotal) {
      const int32_t g = count[0] >= kMaxGroup ? 1 : 0;
      for (int32_t i = 0; i < kTotal; ++i) {
        if (!taken[i]) classify(i, g);
      }
    }

    const int32_t level = node->level;
    Node* sibling = AllocNode();
    sibling->level = level;
    node->count = 0;
    for (int32_t i = 0; i < kTotal; ++i) {
      Node* target = group[i] == 0 ? node : sibling;
      target->branch[target->count++] = buf[i];
    }
    *newNode = sibling;
  }

  // True when not found below `node`.
  bool RemoveRec(const Rect& rect, DATATYPE data, Node* node, ReinsertRecord** reinsert) {
    if (!node->IsLeaf()) {
      for (int32_t i = 0; i < node->count; ++i) {
        if (!Overlap(rect, node->branch[i].rect)) continue;
        Node* child = node->branch[i].child;
        if (RemoveRec(rect, data, child, reinsert)) continue;
        if (child->count >= TMINNODES) {
          node->branch[i].rect = NodeCover(child);
        } else {
          auto* record = static_cast<ReinsertRecord*>(
              MemoryManager::Alloc(sizeof(ReinsertRecord), __FILE__, __LINE__, false));
          record->node = child;
          record->next = *reinsert;
          *reinsert = record;
          node->branch[i] = node->branch[--node->count];
        }
        return false;
      }
      return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
      if (node->branch[i].data == data) {
        node->branch[i] = node->branch[--node->count];
        return false;
      }
    }
    return true;
  }
};

class CInstance;
// The instance trees of the spatial index.
using InstanceRTree = RTree<CInstance*, float, float, 6, 2>;
