// Two-dimensional R-tree of axis-aligned rectangles, each leaf entry carrying one
// data pointer (the instance spatial index keeps CInstance* in it). Guttman's
// tree with the quadratic split, area as the size measure; nodes come from a pool
// owned by the tree and go back to the memory manager only with the tree.
//
// When the pool cannot grow, nothing is left half done: an insertion that could
// not get the nodes a split may need is refused (Insert says so through
// `inserted`), and a removal keeps an underfull node in place rather than
// dissolve it without the nodes its entries' reinsertion may need. The root the
// tree starts with lives in the tree itself when even one block cannot be had.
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
    if (m_root == nullptr) m_root = &m_firstRoot;
    m_root->count = 0;
    m_root->level = 0;
  }
  virtual ~RTree() {
    for (int32_t i = 0; i < m_pool.blockCount; ++i) MemoryManager::Free(m_pool.blocks[i]);
    MemoryManager::Free(m_pool.blocks);
  }
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  // A node from the pool; null when the pool cannot grow.
  Node* AllocNode() {
    Node* node;
    if (m_pool.freeList != nullptr) {
      node = m_pool.freeList;
      std::memcpy(&m_pool.freeList, static_cast<const void*>(node), sizeof m_pool.freeList);  // a free node holds the next
      --m_pool.freeCount;
    } else {
      if ((m_pool.blockCount == 0 || m_pool.nextUnused >= m_pool.nodesPerBlock) && !AddBlock()) return nullptr;
      node = m_pool.blocks[m_pool.blockCount - 1] + m_pool.nextUnused++;
    }
    node->count = 0;
    node->level = -1;
    return node;
  }
  void FreeNode(Node* node) {
    std::memcpy(static_cast<void*>(node), &m_pool.freeList, sizeof m_pool.freeList);
    m_pool.freeList = node;
    ++m_pool.freeCount;
  }
  // Nodes to be had without asking the memory manager.
  int64_t AvailableNodes() const {
    const int64_t unused = m_pool.blockCount > 0 ? m_pool.nodesPerBlock - m_pool.nextUnused : 0;
    return m_pool.freeCount + unused;
  }
  // Grows the pool until `n` nodes are to be had; false when it cannot.
  bool Reserve(int64_t n) {
    while (AvailableNodes() < n) {
      // A new block makes the rest of the newest one unreachable: keep those
      // nodes by freeing them into the list first.
      while (m_pool.blockCount > 0 && m_pool.nextUnused < m_pool.nodesPerBlock) {
        FreeNode(m_pool.blocks[m_pool.blockCount - 1] + m_pool.nextUnused++);
      }
      if (!AddBlock()) return false;
    }
    return true;
  }
  // The nodes inserting one branch into a tree of this root may take: a split at
  // every level and a new root.
  static int64_t NodesForInsert(const Node* root) { return int64_t(root->level) + 2; }

  // Inserts {rect, data} at `level` (0 for data). True when the root split;
  // *inserted (when given) tells whether the pool had the nodes for it.
  bool Insert(const Rect& rect, DATATYPE data, Node** root, int32_t level, bool* inserted = nullptr) {
    Branch branch;
    branch.rect = rect;
    branch.data = data;
    return InsertBranch(branch, root, level, inserted);
  }
  bool InsertBranch(const Branch& branch, Node** root, int32_t level, bool* inserted = nullptr) {
    const bool room = Reserve(NodesForInsert(*root));
    if (inserted != nullptr) *inserted = room;
    if (!room) return false;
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
    Node* reinsert = nullptr;
    int64_t entries = 0;
    if (RemoveRec(rect, data, *root, &reinsert, &entries, (*root)->level)) return true;
    // The nodes were reserved as each was dissolved: every reinsertion succeeds.
    while (reinsert != nullptr) {
      Node* node = reinsert;
      reinsert = NextDissolved(node);
      for (int32_t i = 0; i < node->count; ++i) InsertBranch(node->branch[i], root, node->level);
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
    int64_t freeCount = 0;  // nodes on the free list
  };

  bool m_locked = false;
  Pool m_pool;
  Node* m_root = nullptr;
  Node m_firstRoot{};  // the first root when the pool could not give one
  ELEMTYPEREAL m_unitSphereVolume = ELEMTYPEREAL(3.1415927f);  // two dimensions: pi

 private:
  // A block of nodes, and the block list one longer; false (the pool as it was)
  // when either cannot be had.
  bool AddBlock() {
    auto* block =
        static_cast<Node*>(MemoryManager::Alloc(sizeof(Node) * size_t(m_pool.nodesPerBlock), __FILE__, __LINE__, false));
    if (block == nullptr) return false;
    // The failed second allocation may raise (a script error): the block goes then too.
    struct Pending {
      Node* block;
      ~Pending() { MemoryManager::Free(block); }
    } pending{block};
    auto* blocks = static_cast<Node**>(MemoryManager::Alloc(sizeof(Node*) * size_t(m_pool.blockCount + 1),
                                                            __FILE__, __LINE__, true));
    if (blocks == nullptr) return false;
    pending.block = nullptr;
    if (m_pool.blockCount > 0) std::memcpy(blocks, m_pool.blocks, sizeof(Node*) * size_t(m_pool.blockCount));
    MemoryManager::Free(m_pool.blocks);
    m_pool.blocks = blocks;
    m_pool.blocks[m_pool.blockCount++] = block;
    m_pool.nextUnused = 0;
    return true;
  }

  // Dissolved nodes wait for their entries' reinsertion in a list linked through
  // their last branch, which an underfull node never uses.
  static_assert(TMINNODES < TMAXNODES, "an underfull node has a spare branch");
  static Node* NextDissolved(const Node* node) { return node->branch[TMAXNODES - 1].child; }
  static void SetNextDissolved(Node* node, Node* next) { node->branch[TMAXNODES - 1].child = next; }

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

  // The nodes reinserting k entries into a tree whose root is at `rootLevel` may
  // take: each a split at every level and a new root, the root one level higher
  // after each.
  static int64_t NodesForReinsert(int64_t k, int64_t rootLevel) { return k * (rootLevel + 2) + k * (k - 1) / 2; }

  // True when not found below `node`. An underfull child is dissolved (taken
  // out and listed for reinsertion) only when the pool holds the nodes the
  // reinsertion of its entries and of those listed before (`entries`) may take;
  // an empty one needs none and goes at once.
  bool RemoveRec(const Rect& rect, DATATYPE data, Node* node, Node** reinsert, int64_t* entries, int64_t rootLevel) {
    if (!node->IsLeaf()) {
      for (int32_t i = 0; i < node->count; ++i) {
        if (!Overlap(rect, node->branch[i].rect)) continue;
        Node* child = node->branch[i].child;
        if (RemoveRec(rect, data, child, reinsert, entries, rootLevel)) continue;
        if (child->count == 0) {
          node->branch[i] = node->branch[--node->count];
          FreeNode(child);
        } else if (child->count < TMINNODES && Reserve(NodesForReinsert(*entries + child->count, rootLevel))) {
          *entries += child->count;
          SetNextDissolved(child, *reinsert);
          *reinsert = child;
          node->branch[i] = node->branch[--node->count];
        } else {
          node->branch[i].rect = NodeCover(child);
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
