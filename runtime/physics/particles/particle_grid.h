// A uniform grid over particle positions, kept as particle indices sorted by
// cell (row, then column), so that a cell or a run of cells of one row is a
// range found by binary search. Rebuilt whenever the positions have moved.
#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <cstdint>
#include <vector>

class ParticleGrid {
 public:
  // Sorts the particles [begin, end) of positions into cells of the given size.
  void Build(const b2Vec2* positions, int32_t begin, int32_t end, float cellSize);

  // Calls fn(i, j) once for every pair i != j closer than the cell size
  // (the pair comes in the order the grid meets it).
  template <typename Fn>
  void ForEachPair(const b2Vec2* positions, Fn&& fn) const;

  // Calls fn(i) for every particle whose cell touches the box.
  template <typename Fn>
  void ForEachIn(const b2AABB& box, Fn&& fn) const;

  int32_t Size() const { return int32_t(m_proxies.size()); }

 private:
  struct Proxy {
    uint64_t key;
    int32_t index;
  };
  int32_t Cell(float v) const;
  static uint64_t Key(int32_t column, int32_t row);
  // The first proxy at or after the key.
  size_t LowerBound(uint64_t key, size_t from = 0) const;

  std::vector<Proxy> m_proxies;
  float m_cellSize = 1, m_inverse = 1;
};

template <typename Fn>
void ParticleGrid::ForEachPair(const b2Vec2* positions, Fn&& fn) const {
  const float reach2 = m_cellSize * m_cellSize;
  const size_t n = m_proxies.size();
  auto visit = [&](int32_t a, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      const int32_t b = m_proxies[k].index;
      if (b2DistanceSquared(positions[a], positions[b]) < reach2) fn(a, b);
    }
  };
  for (size_t p = 0; p < n; ++p) {
    const uint64_t key = m_proxies[p].key;
    const int32_t column = int32_t(uint32_t(key)) ^ int32_t(0x80000000u);
    const int32_t row = int32_t(uint32_t(key >> 32)) ^ int32_t(0x80000000u);
    const int32_t a = m_proxies[p].index;
    // The rest of this cell and the next one along the row.
    const size_t sameEnd = LowerBound(Key(column + 1, row), p + 1);
    visit(a, p + 1, sameEnd);
    visit(a, sameEnd, LowerBound(Key(column + 2, row), sameEnd));
    // Three cells of the next row.
    const size_t below = LowerBound(Key(column - 1, row + 1), sameEnd);
    visit(a, below, LowerBound(Key(column + 2, row + 1), below));
  }
}

template <typename Fn>
void ParticleGrid::ForEachIn(const b2AABB& box, Fn&& fn) const {
  if (m_proxies.empty()) return;
  const int32_t c0 = Cell(box.lowerBound.x), c1 = Cell(box.upperBound.x);
  const int32_t firstRow = int32_t(uint32_t(m_proxies.front().key >> 32)) ^ int32_t(0x80000000u);
  const int32_t lastRow = int32_t(uint32_t(m_proxies.back().key >> 32)) ^ int32_t(0x80000000u);
  const int32_t r0 = b2Max(Cell(box.lowerBound.y), firstRow), r1 = b2Min(Cell(box.upperBound.y), lastRow);
  for (int32_t row = r0; row <= r1; ++row) {
    const size_t end = LowerBound(Key(c1, row) + 1);
    for (size_t k = LowerBound(Key(c0, row)); k < end; ++k) fn(m_proxies[k].index);
  }
}
