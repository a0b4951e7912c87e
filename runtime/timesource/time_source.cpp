/*
 * Keeps a tree of timers in which a parent owns and deletes its children. Time goes down the tree
 * through Tick, which only adds it up; a separate pass, ProcessExpiries, fires the sources that
 * are due and deletes those marked for destruction. Script callbacks run inside that pass and may
 * change the tree or the very source that is firing. For that reason the pass compares pointers
 * before following them, and a firing source parks its replaced callback and arguments in retired
 * lists until the call has ended.
 */
#include "runtime/timesource/time_source.h"

#include <algorithm>
#include <cmath>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/method_call.h"
#include "runtime/script/variable_access.h"
#include "runtime/timesource/time_source_proxy.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

// Counts up with every source made, including one whose configuration then fails, so gaps in the
// numbering are normal.
int32_t g_TimeSourceNextIndex = 0;

namespace {

constexpr double kLargestPeriod = 9223372036854774784.0;  // the largest double below 2^63

void Print(const char* text) {
  if (g_Console != nullptr) g_Console->Output("%s", text);
}

// Clears the flag however the callback ends, so that an exception leaves the
// source destroyable.
struct CallbackFlag {
  // Holds a reference, so the source has to stay alive until the scope ends.
  explicit CallbackFlag(bool& flag) : flag(flag) { flag = true; }
  ~CallbackFlag() { flag = false; }
  bool& flag;
};

}  // namespace

// Seconds become whole microseconds and frames whole frames: 0.5 seconds gives 500000, 2.9 frames
// gives 2. The result is at least 1, and Fire depends on that when it takes a remainder by the
// period.
int64_t TimeSource_PeriodToTicks(double period, uint32_t units) {
  // NaN compares false everywhere: it takes the minimum rather than an
  // undefined conversion.
  double scaled;
  if (units == kTsSeconds) {
    scaled = (period >= 0.000001 ? period : 0.000001) * 1000000.0;
  } else {
    scaled = period >= 1.0 ? period : 1.0;
  }
  // Checked before the cast, since converting a double beyond the range of int64_t is undefined.
  if (scaled > kLargestPeriod) return int64_t(kLargestPeriod);
  return int64_t(std::trunc(scaled));
}

// Runs through all the checks without stopping at the first failure. A period that is too small or
// fractional only prints a warning, because TimeSource_PeriodToTicks adjusts it.
bool TimeSource_Validate(uint32_t units, const RValue* callback, const RValue* arguments, int64_t repetitions,
                         uint32_t expiryType, double period) {
  bool ok = true;
  if (units != kTsSeconds && units != kTsFrames) {
    Code_Error("Illegal time source unit type: %d", int32_t(units));
    ok = false;
  }
  if (units == kTsFrames) {
    // Written as a negated comparison so that NaN is reported as too low as well.
    if (!(period >= 1.0)) {
      Print("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
    } else if (period != std::trunc(period)) {
      Print("Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    }
  } else if (units == kTsSeconds) {
    if (!(period >= 0.000001)) {
      Print("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    }
  } else {
    Print("Error: Time source units were invalid and so the period could not be validated.\n");
    Code_Error("Illegal time source unit type: %d", int32_t(units));
  }
  if (!Code_IsCallable(callback)) {
    Code_Error("Time source callback must be a method or function");
    ok = false;
  }
  if (arguments != nullptr) {
    // An empty array without storage is accepted. One that claims a length but has no items is
    // not.
    const bool isArray = RValue_Kind(arguments) == VALUE_ARRAY && arguments->arr != nullptr &&
                         !(arguments->arr->items == nullptr && arguments->arr->length > 0);
    if (!isArray) {
      Code_Error("Time source callback arguments must be an array");
      ok = false;
    }
  }
  // -1 stands for repeating without end, so the legal values are -1 and everything from 1 up.
  if (repetitions == 0 || repetitions < -1) {
    Code_Error("Illegal time source repetition value: %d", int32_t(repetitions));
    ok = false;
  }
  if (expiryType != 0 && expiryType != 1) {
    Code_Error("Illegal time source expiry type: %d", int32_t(expiryType));
    ok = false;
  }
  return ok;
}

// ---- CTimeSource ----------------------------------------------------------------

CTimeSource::~CTimeSource() {
  // Deleting a child may not reach back into this array: children never see
  // their parent's destructor.
  std::vector<CTimeSource*> children;
  children.swap(m_children);
  for (CTimeSource* child : children) delete child;
}

void CTimeSource::RemoveChild(CTimeSource* child) {
  // Passing the source itself means "remove all children" and leaves this object alive.
  if (child == this) {
    std::vector<CTimeSource*> children;
    children.swap(m_children);
    for (CTimeSource* c : children) delete c;
    return;
  }
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return;
  // Erased before the delete, so the list does not hold a dead pointer while the child's
  // destructor runs.
  m_children.erase(it);
  delete child;
}

// Searches depth first. This base version never reports itself, the configurable one does while
// its callback is running.
CTimeSource* CTimeSource::FindRunning() {
  for (CTimeSource* child : m_children) {
    if (CTimeSource* running = child->FindRunning()) return running;
  }
  return nullptr;
}

// The base class has no mark of its own and merely passes the request down. Nothing is deleted
// here, that happens in ProcessExpiries.
void CTimeSource::MarkForDestruction(bool recursive) {
  if (!recursive) return;
  for (CTimeSource* child : m_children) child->MarkForDestruction(true);
}

CConfigurableTimeSource* CTimeSource::CreateChild(uint32_t units, const RValue* callback, const RValue* arguments,
                                                  int64_t repetitions, uint32_t expiryType, double period) {
  auto* source = new CConfigurableTimeSource(this, g_TimeSourceNextIndex++);
  try {
    source->Configure(units, callback, arguments, repetitions, expiryType, period);
  } catch (...) {
    delete source;
    throw;
  }
  // Attached only once the configuration has succeeded. If Configure throws, the source is deleted
  // and the tree is as it was.
  m_children.push_back(source);
  return source;
}

CConfigurableTimeSource* CTimeSource::CreateSelfDestructingChild(uint32_t units, const RValue* callback, bool loop,
                                                                 double period) {
  auto* source = new CSelfDestructingTimeSource(this, g_TimeSourceNextIndex++);
  try {
    // No arguments, expiry type 1, and either endless repetition or a single one.
    source->Configure(units, callback, nullptr, loop ? -1 : 1, 1, period);
  } catch (...) {
    delete source;
    throw;
  }
  source->m_kind = kTimeSourceSelfDestructing;
  // Has to follow Configure, which leaves the state at initial. The source therefore runs at once,
  // without a call to Start.
  source->SetState(kTsActive);
  m_children.push_back(source);
  return source;
}

// Looks at this source first and then depth first through its children. Null means the index is
// nowhere in this subtree.
CTimeSource* CTimeSource::FindByIndex(int32_t index) {
  if (m_index == index) return this;
  for (CTimeSource* child : m_children) {
    if (CTimeSource* found = child->FindByIndex(index)) return found;
  }
  return nullptr;
}

// Hands the collected time to the children once, then clears it so that the next call does not
// count it again.
void CTimeSource::DistributeTime() {
  for (CTimeSource* child : m_children) child->Tick(m_accumulated);
  m_accumulated = 0;
}

// Compares addresses without following them, so it may be asked about a child that has already
// been deleted.
bool CTimeSource::HasChild(const CTimeSource* child) const {
  return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

void CTimeSource::ProcessExpiries() {
  // Callbacks may add, remove or destroy sources: walk a snapshot and only
  // compare its pointers with the live array before following one.
  const std::vector<CTimeSource*> snapshot = m_children;
  // A child that a callback adds to this list is not in the snapshot and waits for the next pass.
  for (CTimeSource* child : snapshot) {
    if (!HasChild(child)) continue;
    // The cast holds because CreateChild and CreateSelfDestructingChild add nothing but
    // configurable sources or classes derived from them.
    auto* source = static_cast<CConfigurableTimeSource*>(child);
    if (!source->PendingDestruction()) {
      if (source->State() == kTsActive && source->Expires()) source->Fire();
      // Firing and the nested pass can both run script code that removes this child, so membership
      // is tested again after each of them.
      if (!HasChild(child)) continue;
      source->ProcessExpiries();
      if (!HasChild(child)) continue;
      // The mark is read again because the callback may have set it. Such a source is deleted in
      // this same pass.
      if (!source->PendingDestruction()) continue;
    }
    // Searched afresh, since callbacks may have changed the array and made an older position
    // invalid.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) {
      m_children.erase(it);
      delete child;
    }
  }
}

// ---- CStatefulTimeSource ----------------------------------------------------------

void CStatefulTimeSource::SetState(int32_t state) {
  m_state = state;
  // Forces the same state on the whole subtree, whatever state the children were in.
  for (CTimeSource* child : m_children) static_cast<CStatefulTimeSource*>(child)->SetState(state);
}

// Only active sources change, so children that are initial or stopped keep their state while the
// walk still goes through them.
void CStatefulTimeSource::Pause() {
  if (m_state == kTsActive) m_state = kTsPaused;
  for (CTimeSource* child : m_children) static_cast<CStatefulTimeSource*>(child)->Pause();
}

// Wakes every paused source below, including a child that had been paused on its own before its
// parent was.
void CStatefulTimeSource::Resume() {
  if (m_state == kTsPaused) m_state = kTsActive;
  for (CTimeSource* child : m_children) static_cast<CStatefulTimeSource*>(child)->Resume();
}

// ---- CConfigurableTimeSource -------------------------------------------------------

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent, int32_t index)
    : CStatefulTimeSource(kTimeSourceConfigurable, index), m_parent(parent) {
  // SetCallback frees the old value first, so the field needs a defined content from the start.
  RValue_SetUnset(&m_callback);
}

// The children are not handled here: the base destructor runs after this body and deletes them.
CConfigurableTimeSource::~CConfigurableTimeSource() {
  ReleaseRetired();
  if (m_proxy != nullptr) m_proxy->Release();
  m_proxy = nullptr;
  RValue_Free(&m_callback);
  ReleaseArguments();
  ReleaseRetired();
}

// Unlike the base version this has no special case for the source itself. A pointer that is not a
// child is ignored.
void CConfigurableTimeSource::RemoveChild(CTimeSource* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return;
  m_children.erase(it);
  delete child;
}

void CConfigurableTimeSource::Tick(int64_t delta) {
  // Keeps the size of the latest step, which Expires uses as its guess for the next one.
  m_accumulated = delta;
  if (m_state == kTsActive) {
    if (m_units == kTsFrames) {
      // A frame source counts calls and ignores the delta. The children are ticked below even when
      // this source is not active.
      m_elapsed += 1;
    } else if (m_units == kTsSeconds) {
      m_elapsed += delta;
    }
  }
  for (CTimeSource* child : m_children) child->Tick(delta);
}

CTimeSource* CConfigurableTimeSource::FindRunning() {
  if (m_inCallback) return this;
  return CTimeSource::FindRunning();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive) {
  m_pendingDestruction = true;
  CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start() {
  // Nothing remaining means the last run finished, so a full new run is set up. Otherwise the
  // source goes on from where it was. The completed count is kept in both cases.
  if (m_remaining == 0) {
    m_state = kTsInitial;
    m_elapsed = 0;
    m_remaining = m_repetitions;
  }
  SetState(kTsActive);
}

bool CConfigurableTimeSource::Expires() const {
  if (m_elapsed >= m_period) return true;
  if (m_units != kTsSeconds || m_expiryType != 0) return false;
  // Early when firing now is nearer the exact moment than one step later.
  const int64_t r = m_period - m_elapsed;
  const int64_t d = m_accumulated;
  // With a period of 100 and steps of 16, an elapsed time of 95 leaves r = 5, and 5 < 11 fires
  // now. At 90, r = 10 is not below 6, so it waits.
  return r <= d && r < d - r;
}

void CConfigurableTimeSource::Fire() {
  m_completed += 1;
  // Endless sources hold -1 here, which this test leaves alone, so they never reach the last
  // repetition.
  if (m_remaining > 0) m_remaining -= 1;
  if (m_remaining != 0) {
    // The error is carried over so that it does not add up. With a period of 100, firing early at
    // 95 leaves -5 and firing late at 103 leaves 3. At 250 it leaves 50 after a single call, so
    // missed periods are not made up.
    m_elapsed = m_elapsed < m_period ? m_elapsed - m_period : m_elapsed % m_period;
  } else {
    m_elapsed = m_period;
    // All counters and the state are settled before the callback runs, so whatever the callback
    // changes on this source is not overwritten afterwards.
    FinishLastRepetition();
  }
  // The callee and arguments stay valid for the whole call even when the
  // callback reconfigures this source: replaced ones wait in the retired lists.
  RValue callee = m_callback;
  RValue** arguments = m_argumentList;
  const int32_t count = m_argumentCount;
  auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
  RValue result;
  RValue_SetReal(&result, 0);
  // Runs when the function is left, also by an exception. By then the inner block has cleared the
  // flag, without which ReleaseRetired would do nothing.
  struct Retire {
    CConfigurableTimeSource* source;
    ~Retire() { source->ReleaseRetired(); }
  } retire{this};
  {
    CallbackFlag flag(m_inCallback);
    Code_CallMethod(global, global, &result, count, &callee, arguments);
  }
  RValue_Free(&result);
}

void CConfigurableTimeSource::FinishLastRepetition() { m_state = kTsStopped; }

void CConfigurableTimeSource::Configure(uint32_t units, const RValue* callback, const RValue* arguments,
                                        int64_t repetitions, uint32_t expiryType, double period) {
  // Comes first, so an exception thrown by the checks leaves the previous configuration in place.
  TimeSource_Validate(units, callback, arguments, repetitions, expiryType, period);
  m_period = TimeSource_PeriodToTicks(period, units);
  m_units = units;
  m_repetitions = repetitions;
  m_expiryType = expiryType;
  SetCallback(callback);
  SetArguments(arguments);
  // Puts the children back to initial too. The counters below are reset for this source alone.
  SetState(kTsInitial);
  m_elapsed = 0;
  m_remaining = repetitions;
  m_completed = 0;
}

void CConfigurableTimeSource::ReleaseCallback() {
  if (m_proxy != nullptr) {
    if (m_inCallback) {
      // The running call may still depend on this proxy, so its release waits for ReleaseRetired.
      m_retiredProxies.push_back(m_proxy);
    } else {
      m_proxy->Release();
    }
    m_proxy = nullptr;
  }
  // A copied callback (a number or script reference) holds nothing the call
  // still reads: the call works on its own copy of the value.
  if (RValue_Kind(&m_callback) == VALUE_OBJECT) {
    // SetCallback wrote the object pointer in by hand and not through RValue_CopyNew, so it is
    // unset without being freed.
    RValue_SetUnset(&m_callback);
  } else {
    RValue_Free(&m_callback);
    RValue_SetUnset(&m_callback);
  }
}

// Object callbacks are held through a proxy next to the bare pointer. Everything else is copied as
// an ordinary value.
void CConfigurableTimeSource::SetCallback(const RValue* value) {
  ReleaseCallback();
  if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr) {
    {
      const GCOwnerScope owner(value->obj);
      m_proxy = new TSCallback_GCProxy(value->obj);
    }
    m_callback.obj = value->obj;
    m_callback.flags = 0;
    m_callback.kind = VALUE_OBJECT;
    return;
  }
  RValue_Free(&m_callback);
  RValue_CopyNew(&m_callback, value);
}

void CConfigurableTimeSource::ReleaseArguments() {
  if (m_arguments != nullptr) {
    // During a callback the call is still reading the list and the items it points to, so both are
    // set aside instead of let go.
    if (m_inCallback) {
      m_retiredArguments.push_back(m_arguments);
    } else if (m_arguments->owner != nullptr) {
      GCRootContainer_Remove(reinterpret_cast<QkObjectBase*>(m_arguments->owner));
    }
    m_arguments = nullptr;
  }
  if (m_argumentList != nullptr) {
    if (m_inCallback) {
      m_retiredLists.push_back(m_argumentList);
    } else {
      MemoryManager::Free(m_argumentList);
    }
    m_argumentList = nullptr;
  }
  // Keeps the count in step with the list, so a null list is never paired with a positive count.
  m_argumentCount = 0;
}

// Anything but an array leaves the source without arguments. The old ones are released in either
// case.
void CConfigurableTimeSource::SetArguments(const RValue* arguments) {
  ReleaseArguments();
  if (arguments == nullptr || RValue_Kind(arguments) != VALUE_ARRAY || arguments->arr == nullptr) return;
  ArrayRef* source = arguments->arr;
  const int32_t length = source->items == nullptr ? 0 : source->length;
  ArrayRef* copy = ArrayRef_CopyRange(source, nullptr, 0, length);
  if (copy == nullptr) return;
  // With copy on write the copy took a share from the script's array; the
  // source keeps its own.
  ArrayRef_IncCount(source);
  // Registers the copy as a root for the collector. ReleaseArguments or ReleaseRetired takes it
  // out again, so the two must stay paired.
  if (copy->owner != nullptr) GCRootContainer_Add(reinterpret_cast<QkObjectBase*>(copy->owner));
  m_arguments = copy;
  m_argumentCount = copy->length;
  if (m_argumentCount <= 0) return;
  m_argumentList =
      static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(m_argumentCount), __FILE__, __LINE__, true));
  if (m_argumentList == nullptr) {
    // Without the list there is nothing to pass, so the callback is called with no arguments.
    m_argumentCount = 0;
    return;
  }
  // The list holds pointers into the copy's items, so the copy has to be kept for as long as the
  // list is.
  for (int32_t i = 0; i < m_argumentCount; ++i) m_argumentList[i] = ArrayRef_ItemAt(copy, i);
}

void CConfigurableTimeSource::ReleaseRetired() {
  // Called from Fire and from the destructor. While the flag is set the retired items are still in
  // use.
  if (m_inCallback) return;
  for (TSCallback_GCProxy* proxy : m_retiredProxies) proxy->Release();
  for (ArrayRef* array : m_retiredArguments) {
    if (array->owner != nullptr) GCRootContainer_Remove(reinterpret_cast<QkObjectBase*>(array->owner));
  }
  for (RValue** list : m_retiredLists) MemoryManager::Free(list);
  m_retiredProxies.clear();
  m_retiredArguments.clear();
  m_retiredLists.clear();
}

void CConfigurableTimeSource::Stop() {
  // A source that was never started or has finished is left alone. Otherwise the current period is
  // dropped but the remaining count is kept, so a later Start carries on with the repetitions
  // left.
  if (m_state != kTsInitial && m_remaining != 0) {
    m_state = kTsStopped;
    m_elapsed = 0;
  }
  for (CTimeSource* child : m_children) static_cast<CConfigurableTimeSource*>(child)->Stop();
}

void CConfigurableTimeSource::Reset() {
  // The state change reaches the whole subtree, while the counters that follow belong to this
  // source only.
  SetState(kTsInitial);
  m_elapsed = 0;
  m_remaining = m_repetitions;
  m_completed = 0;
}

// ---- CSelfDestructingTimeSource -----------------------------------------------------

// Deleted by the pass that fired it, right after the callback.
void CSelfDestructingTimeSource::FinishLastRepetition() { m_pendingDestruction = true; }
