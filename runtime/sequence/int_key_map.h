// Open-addressing hash map with Robin Hood probing and i32 keys: the keyframe
// channel maps, the track id table and a sequence's event-function table.
// Entries sit in one array walked in slot order; a hash of 0 marks an empty slot.
// Capacity is a power of two (1 allowed), doubles before an insertion that would
// cross 60 % (or 40 % after a probe longer than 16 steps) and never shrinks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

template <typename V>
class IntKeyMap {
 public:
  struct Entry {
    V value{};
    int32_t key = 0;
    int32_t hash = 0;  // 0: empty
  };

  explicit IntKeyMap(int32_t capacity = 1) { Reset(capacity < 1 ? 1 : RoundUp(capacity)); }

  int32_t Capacity() const { return capacity_; }
  int32_t Count() const { return count_; }
  const std::vector<Entry>& Entries() const { return entries_; }

  static int32_t Hash(int32_t key) {
    const int32_t h = int32_t((uint32_t(key) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu);
    // The two keys whose hash works out to 0 would look empty: move them to 1.
    return h == 0 ? 1 : h;
  }

  // Stores the value under the key; an equal key's value is replaced (the old
  // value is returned through `replaced` when given).
  void Insert(int32_t key, V value, V* replaced = nullptr, bool* didReplace = nullptr) {
    if (count_ > growThreshold_ || (longestProbe_ > 16 && count_ > probeThreshold_)) Grow();
    Place(key, std::move(value), replaced, didReplace);
  }

  V* Find(int32_t key) {
    const int32_t at = Slot(key);
    return at < 0 ? nullptr : &entries_[size_t(at)].value;
  }
  const V* Find(int32_t key) const { return const_cast<IntKeyMap*>(this)->Find(key); }

  // Removes the key's entry; false when absent.
  bool Remove(int32_t key, V* removed = nullptr) {
    int32_t at = Slot(key);
    if (at < 0) return false;
    if (removed != nullptr) *removed = std::move(entries_[size_t(at)].value);
    for (;;) {
      const int32_t next = (at + 1) & mask_;
      Entry& n = entries_[size_t(next)];
      if (n.hash == 0 || Distance(next, n.hash) == 0) break;
      entries_[size_t(at)] = std::move(n);
      at = next;
    }
    entries_[size_t(at)] = Entry{};
    --count_;
    return true;
  }

  void Clear() { Reset(1); }

 private:
  static int32_t RoundUp(int32_t n) {
    int32_t c = 1;
    while (c < n && c < (1 << 30)) c <<= 1;
    return c;
  }
  void Reset(int32_t capacity) {
    capacity_ = capacity;
    mask_ = capacity - 1;
    count_ = 0;
    longestProbe_ = 0;
    entries_.assign(size_t(capacity), Entry{});
    Thresholds();
  }
  void Thresholds() {
    growThreshold_ = int32_t(float(capacity_) * 0.6f);
    probeThreshold_ = int32_t(float(capacity_) * 0.4f);
  }
  int32_t Distance(int32_t slot, int32_t hash) const { return (capacity_ + slot - (hash & mask_)) & mask_; }

  int32_t Slot(int32_t key) const {
    const int32_t h = Hash(key);
    int32_t at = h & mask_;
    for (int32_t dist = 0; dist <= capacity_; ++dist, at = (at + 1) & mask_) {
      const Entry& e = entries_[size_t(at)];
      if (e.hash == 0) return -1;
      if (e.hash == h && e.key == key) return at;
      if (dist > Distance(at, e.hash)) return -1;
    }
    return -1;
  }

  void Place(int32_t key, V value, V* replaced, bool* didReplace) {
    ++count_;
    Entry carried{std::move(value), key, Hash(key)};
    int32_t at = carried.hash & mask_;
    int32_t dist = 0;
    int32_t steps = 0;
    for (;; at = (at + 1) & mask_, ++dist, ++steps) {
      Entry& e = entries_[size_t(at)];
      if (e.hash == 0) {
        e = std::move(carried);
        break;
      }
      if (e.hash == carried.hash && e.key == carried.key) {
        if (replaced != nullptr) *replaced = std::move(e.value);
        if (didReplace != nullptr) *didReplace = true;
        e = std::move(carried);
        --count_;
        break;
      }
      const int32_t resident = Distance(at, e.hash);
      if (resident < dist) {
        std::swap(e, carried);
        dist = resident;
      }
    }
    if (steps > longestProbe_) longestProbe_ = steps;
  }

  void Grow() {
    std::vector<Entry> old = std::move(entries_);
    Reset(capacity_ * 2);
    for (Entry& e : old)
      if (e.hash > 0) Place(e.key, std::move(e.value), nullptr, nullptr);
    Thresholds();
  }

  int32_t capacity_ = 1;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t growThreshold_ = 0;
  int32_t probeThreshold_ = 0;
  int32_t longestProbe_ = 0;
  std::vector<Entry> entries_;
};
