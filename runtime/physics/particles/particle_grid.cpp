/*
 * Packs each position's cell into one 64-bit key and sorts the particles by it, so lookups reflect
 * the positions given to the last Build and go stale once particles move.
 */
#include "runtime/physics/particles/particle_grid.h"

#include <algorithm>
#include <cmath>

namespace {
// Cells far out are clamped so that neighbouring keys never wrap.
constexpr float kCellLimit = float(1 << 29);
}  // namespace

int32_t ParticleGrid::Cell(float v) const {
  const float c = std::floor(v * m_inverse);
  if (!(c > -kCellLimit)) return -(1 << 29);  // NaN lands here too
  if (c > kCellLimit) return 1 << 29;
  return int32_t(c);
}

uint64_t ParticleGrid::Key(int32_t column, int32_t row) {
  // Flipping the sign bit makes unsigned order match signed order: column -1 becomes 0x7FFFFFFF
  // and column 0 becomes 0x80000000, so -1 sorts first.
  return (uint64_t(uint32_t(row) ^ 0x80000000u) << 32) | uint64_t(uint32_t(column) ^ 0x80000000u);
}

size_t ParticleGrid::LowerBound(uint64_t key, size_t from) const {
  return size_t(std::lower_bound(m_proxies.begin() + ptrdiff_t(from), m_proxies.end(), key,
                                 [](const Proxy& p, uint64_t k) { return p.key < k; }) -
                m_proxies.begin());
}

void ParticleGrid::Build(const b2Vec2* positions, int32_t begin, int32_t end, float cellSize) {
  m_cellSize = cellSize;
  m_inverse = 1.0f / cellSize;
  m_proxies.resize(size_t(std::max(0, end - begin)));
  for (int32_t i = begin; i < end; ++i) {
    m_proxies[size_t(i - begin)] = Proxy{Key(Cell(positions[i].x), Cell(positions[i].y)), i};
  }
  // Ties within a cell go by index, so pairs are met in a repeatable order.
  std::sort(m_proxies.begin(), m_proxies.end(),
            [](const Proxy& a, const Proxy& b) { return a.key < b.key || (a.key == b.key && a.index < b.index); });
}
