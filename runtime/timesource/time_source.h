// Hierarchical timers: a tree of sources under three roots. Each configurable
// source counts its period in microseconds or in game steps and calls a script
// callback when it runs out. Roots receive time (wall clock per frame or the
// step's delta); DistributeTime hands it down once per step and
// ProcessExpiries fires what ran out. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value/rvalue.h"

struct ArrayRef;
class TSCallback_GCProxy;

enum TimeSourceKind : uint32_t {
  kTimeSourceStatelessRoot = 0,
  kTimeSourceStatefulRoot = 1,
  kTimeSourceConfigurable = 2,
  kTimeSourceSelfDestructing = 3,
};
enum TimeSourceState : int32_t { kTsInitial = 0, kTsActive = 1, kTsPaused = 2, kTsStopped = 3 };
enum TimeSourceUnits : uint32_t { kTsSeconds = 0, kTsFrames = 1 };

class CConfigurableTimeSource;

class CTimeSource {
 public:
  CTimeSource(uint32_t kind, int32_t index) : m_kind(kind), m_index(index) {}
  virtual ~CTimeSource();
  CTimeSource(const CTimeSource &) = delete;
  CTimeSource &operator=(const CTimeSource &) = delete;

  // Deletes child (with its subtree) and erases it; a root given itself
  // deletes every child.
  virtual void RemoveChild(CTimeSource *child);
  virtual CTimeSource *GetParent() { return this; }
  virtual void Tick(int64_t delta) { m_accumulated += delta; }
  // The source whose callback is running in this subtree, or null.
  virtual CTimeSource *FindRunning();
  virtual void MarkForDestruction(bool recursive);

  // A raised configuration error propagates before anything is added.
  CConfigurableTimeSource *CreateChild(uint32_t units, const RValue *callback, const RValue *arguments,
                                       int64_t repetitions, uint32_t expiryType, double period);
  CConfigurableTimeSource *CreateSelfDestructingChild(uint32_t units, const RValue *callback, bool loop, double period);
  CTimeSource *FindByIndex(int32_t index);
  void DistributeTime();
  // May throw what a callback throws; the pass then stops for this step.
  void ProcessExpiries();
  bool HasChild(const CTimeSource *child) const;

  uint32_t Kind() const { return m_kind; }
  int32_t Index() const { return m_index; }
  const std::vector<CTimeSource *> &Children() const { return m_children; }

 protected:
  int64_t m_accumulated = 0;
  std::vector<CTimeSource *> m_children;  // owned, in creation order
  uint32_t m_kind;
  int32_t m_index;
};

class CStatefulTimeSource : public CTimeSource {
 public:
  CStatefulTimeSource(uint32_t kind, int32_t index) : CTimeSource(kind, index) {}
  virtual void Start() { SetState(kTsActive); }
  // This source and every descendant, depth first.
  void SetState(int32_t state);
  void Pause();
  void Resume();
  int32_t State() const { return m_state; }

 protected:
  int32_t m_state = kTsInitial;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
 public:
  CConfigurableTimeSource(CTimeSource *parent, int32_t index);
  ~CConfigurableTimeSource() override;

  void RemoveChild(CTimeSource *child) override;
  CTimeSource *GetParent() override { return m_parent; }
  void Tick(int64_t delta) override;
  CTimeSource *FindRunning() override;
  void MarkForDestruction(bool recursive) override;
  void Start() override;
  void Fire();

  // Validates then applies a configuration; a raised error leaves the source
  // as it was, a swallowed one lets it go on with the clipped values.
  void Configure(uint32_t units, const RValue *callback, const RValue *arguments, int64_t repetitions,
                 uint32_t expiryType, double period);
  void Stop();
  void Reset();
  bool Expires() const;

  int64_t Elapsed() const { return m_elapsed; }
  int64_t Period() const { return m_period; }
  uint32_t Units() const { return m_units; }
  int64_t Repetitions() const { return m_repetitions; }
  int64_t RemainingRepetitions() const { return m_remaining; }
  int64_t CompletedRepetitions() const { return m_completed; }
  uint32_t ExpiryType() const { return m_expiryType; }
  bool PendingDestruction() const { return m_pendingDestruction; }
  bool InCallback() const { return m_inCallback; }
  int32_t ArgumentCount() const { return m_argumentCount; }
  TSCallback_GCProxy *CallbackProxy() const { return m_proxy; }

 protected:
  void SetCallback(const RValue *value);
  void SetArguments(const RValue *arguments);
  // Releases (or, during this source's own callback, puts aside until it
  // returns) the callback proxy, argument copy and argument list.
  void ReleaseCallback();
  void ReleaseArguments();
  void ReleaseRetired();
  // What the last repetition leaves: a stopped source.
  virtual void FinishLastRepetition();

  int64_t m_elapsed = 0;
  int64_t m_period = 1;
  bool m_pendingDestruction = false;
  CTimeSource *m_parent;
  TSCallback_GCProxy *m_proxy = nullptr;
  RValue m_callback;
  ArrayRef *m_arguments = nullptr;
  RValue **m_argumentList = nullptr;
  int32_t m_argumentCount = 0;
  uint32_t m_units = kTsSeconds;
  int64_t m_repetitions = 1;
  int64_t m_remaining = 1;
  int64_t m_completed = 0;
  uint32_t m_expiryType = 1;
  bool m_inCallback = false;

 private:
  // What a reconfiguration inside the running callback replaced.
  std::vector<TSCallback_GCProxy *> m_retiredProxies;
  std::vector<ArrayRef *> m_retiredArguments;
  std::vector<RValue **> m_retiredLists;
};

class CSelfDestructingTimeSource : public CConfigurableTimeSource {
 public:
  using CConfigurableTimeSource::CConfigurableTimeSource;

 protected:
  void FinishLastRepetition() override;
};

// The stored period of a period given in seconds (microseconds) or steps,
// clipped to the minimum and to the largest double below 2^63.
int64_t TimeSource_PeriodToTicks(double period, uint32_t units);
// The checks of a configuration, with their warnings and errors. False when an
// error was raised (and swallowed); construction goes on with clipped values.
bool TimeSource_Validate(uint32_t units, const RValue *callback, const RValue *arguments, int64_t repetitions,
                         uint32_t expiryType, double period);

// The index counter scripts see; never reused.
extern int32_t g_TimeSourceNextIndex;
