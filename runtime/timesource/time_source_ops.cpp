/*
 * Maps the indices scripts hold to timer objects and drives three timer trees from the run loop.
 * Frame ticks only bank wall-clock time in roots 0 and 2; the step tick then hands that time and
 * the step's delta down the trees and runs the callbacks. Index calls go through a shared lookup
 * that prints a message for an unknown index, then a kind test before the downcast. Destroying
 * takes a source out of the registry first, then deletes it or flags it while a callback runs
 * inside it. Initialisation must come before sources are created, since it makes the roots and the
 * registry.
 */
#include "runtime/timesource/time_source_ops.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/platform/console.h"
#include "runtime/timesource/time_source.h"

namespace {

CTimeSource* g_Roots[3] = {nullptr, nullptr, nullptr};
// Holds plain pointers; the trees own the sources, so an entry must go before its source is
// deleted. Root 2 and the call_later sources are never entered here.
std::unordered_map<int32_t, CTimeSource*>* g_Registry = nullptr;
int64_t g_LastFrame = -1;

void Say(const char* text) {
  // Going through "%s" keeps a percent sign in the text from being read as a format.
  if (g_Console != nullptr) g_Console->Output("%s", text);
}

// The registered source, or null after the console message.
CTimeSource* Lookup(int32_t index) {
  CTimeSource* found = nullptr;
  if (g_Registry != nullptr) {
    auto it = g_Registry->find(index);
    if (it != g_Registry->end()) found = it->second;
  }
  if (found == nullptr && g_Console != nullptr) {
    g_Console->Output("Error: Index %d does not correspond to an existing time source\n", index);
  }
  return found;
}

bool IsConfigurable(const CTimeSource* s) {
  return s->Kind() == kTimeSourceConfigurable || s->Kind() == kTimeSourceSelfDestructing;
}
// Self-destructing sources are left out, so state changes by index are refused for them, while the
// steps root can be started, paused and resumed.
bool IsStateful(const CTimeSource* s) {
  return s->Kind() == kTimeSourceStatefulRoot || s->Kind() == kTimeSourceConfigurable;
}

// The configurable source behind index, silently null for other kinds.
CConfigurableTimeSource* Configurable(int32_t index) {
  CTimeSource* s = Lookup(index);
  // static_cast makes no check at run time, so the kind test has to come first.
  return s != nullptr && IsConfigurable(s) ? static_cast<CConfigurableTimeSource*>(s) : nullptr;
}

// The stateful source behind index, or null after the stateless-root message.
CStatefulTimeSource* Stateful(int32_t index) {
  CTimeSource* s = Lookup(index);
  if (s == nullptr) return nullptr;
  if (!IsStateful(s)) {
    Say("Error: Cannot change the state of a stateless built-in time source\n");
    return nullptr;
  }
  return static_cast<CStatefulTimeSource*>(s);
}

// The configurable source behind index, or null after `refusal`.
CConfigurableTimeSource* ConfigurableOr(int32_t index, const char* refusal) {
  CTimeSource* s = Lookup(index);
  if (s == nullptr) return nullptr;
  if (!IsConfigurable(s)) {
    Say(refusal);
    return nullptr;
  }
  return static_cast<CConfigurableTimeSource*>(s);
}

void Unregister(CTimeSource* source) {
  if (g_Registry == nullptr) return;
  // The two registered roots keep their entries, because destroying a root's tree removes its
  // descendants but not the root.
  if (source->Index() != 0 && source->Index() != 1) g_Registry->erase(source->Index());
  for (CTimeSource* child : source->Children()) Unregister(child);
}

// Deletes source now, or flags it (and with recursive its subtree) when a
// callback in it is running: the expiry pass then deletes it after the call.
void DeleteOrFlag(CTimeSource* source, bool recursive) {
  if (source->FindRunning() != nullptr) {
    source->MarkForDestruction(recursive);
    return;
  }
  // A root is its own parent, so this call asks it to remove itself, which empties it and leaves
  // it alive. Any other source is gone afterwards and must not be touched.
  source->GetParent()->RemoveChild(source);
}

constexpr const char* kCannotDestroy = "Error: Cannot destroy a built-in time source\n";
constexpr const char* kCannotReset = "Error: Cannot reset a built-in time source\n";

}  // namespace

void TimeSource_Init() {
  // Only missing roots are made, so a repeated call keeps existing trees and does not rewind the
  // index counter.
  if (g_Roots[0] == nullptr) {
    g_Roots[0] = new CTimeSource(kTimeSourceStatelessRoot, 0);
    g_TimeSourceNextIndex = 1;
  }
  if (g_Roots[1] == nullptr) {
    auto* steps = new CStatefulTimeSource(kTimeSourceStatefulRoot, 1);
    // A stateful source begins in the initial state, and nothing else here starts this root.
    steps->SetState(kTsActive);
    g_Roots[1] = steps;
    g_TimeSourceNextIndex = 2;
  }
  if (g_Roots[2] == nullptr) {
    g_Roots[2] = new CTimeSource(kTimeSourceStatelessRoot, 2);
    g_TimeSourceNextIndex = 3;
  }
  if (g_Registry == nullptr) g_Registry = new std::unordered_map<int32_t, CTimeSource*>();
  (*g_Registry)[0] = g_Roots[0];
  (*g_Registry)[1] = g_Roots[1];
  // A negative value means no frame seen yet, so the first frame after this adds no time.
  g_LastFrame = -1;
}

void TimeSource_Shutdown() {
  for (CTimeSource*& root : g_Roots) {
    delete root;
    root = nullptr;
  }
  delete g_Registry;
  g_Registry = nullptr;
}

CTimeSource* TimeSource_Root(int32_t which) { return which >= 0 && which < 3 ? g_Roots[which] : nullptr; }

void TimeSource_FrameTick(int64_t now) {
  // The first frame and a clock that steps back both count as zero. Frames at 1000, 17000 and
  // 16000 give deltas 0, 16000 and 0.
  const int64_t delta = g_LastFrame < 0 || now < g_LastFrame ? 0 : now - g_LastFrame;
  g_LastFrame = now;
  if (g_Roots[0] != nullptr) g_Roots[0]->Tick(delta);
  if (g_Roots[2] != nullptr) g_Roots[2]->Tick(delta);
}

void TimeSource_StepTick(int64_t stepDelta) {
  if (g_Roots[0] == nullptr || g_Roots[1] == nullptr || g_Roots[2] == nullptr) return;
  // All three trees get their time before any callback runs, so a callback in one tree cannot
  // change what another receives in this step. An exception from a callback leaves this function
  // and skips the passes after it.
  g_Roots[0]->DistributeTime();
  g_Roots[2]->DistributeTime();
  g_Roots[1]->Tick(stepDelta);
  g_Roots[1]->DistributeTime();
  g_Roots[0]->ProcessExpiries();
  g_Roots[2]->ProcessExpiries();
  g_Roots[1]->ProcessExpiries();
}

void TimeSource_EndGame() {
  CTimeSource* root = g_Roots[2];
  if (root == nullptr) return;
  // A callback still on the stack keeps its source until the pass is done.
  if (root->FindRunning() != nullptr) {
    root->MarkForDestruction(true);
    return;
  }
  // Passing the root to itself deletes its children and keeps it ready for the next game.
  root->RemoveChild(root);
}

int32_t TimeSource_Create(int32_t parent, uint32_t units, const RValue* callback, const RValue* arguments,
                          int64_t repetitions, uint32_t expiryType, double period) {
  CTimeSource* p = Lookup(parent);
  if (p == nullptr) return -1;
  // A raised configuration error leaves here before anything is registered. The successful lookup
  // above proves that the registry exists.
  CTimeSource* made = p->CreateChild(units, callback, arguments, repetitions, expiryType, period);
  if (made == nullptr) {
    Say("Error: Failed to create the time source\n");
    return -1;
  }
  (*g_Registry)[made->Index()] = made;
  return made->Index();
}

void TimeSource_Destroy(int32_t index) {
  CConfigurableTimeSource* s = ConfigurableOr(index, kCannotDestroy);
  if (s == nullptr) return;
  // Checked before unregistering, so a refused source stays reachable by its index.
  if (!s->Children().empty()) {
    if (g_Console != nullptr) {
      g_Console->Output("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                        index);
    }
    return;
  }
  Unregister(s);
  DeleteOrFlag(s, false);
}

void TimeSource_DestroyTree(int32_t index) {
  CTimeSource* s = Lookup(index);
  if (s == nullptr) return;
  // Has to precede the deletion, as it walks the children. A source that is only flagged thus
  // stops being reachable at once.
  Unregister(s);
  DeleteOrFlag(s, true);
}

void TimeSource_Start(int32_t index) {
  if (CStatefulTimeSource* s = Stateful(index)) s->Start();
}

void TimeSource_Stop(int32_t index) {
  if (CConfigurableTimeSource* s = ConfigurableOr(index, "Error: Cannot stop a built-in time source\n")) s->Stop();
}

void TimeSource_Pause(int32_t index) {
  if (CStatefulTimeSource* s = Stateful(index)) s->Pause();
}

void TimeSource_Resume(int32_t index) {
  if (CStatefulTimeSource* s = Stateful(index)) s->Resume();
}

void TimeSource_Reset(int32_t index) {
  if (CConfigurableTimeSource* s = ConfigurableOr(index, kCannotReset)) s->Reset();
}

void TimeSource_Reconfigure(int32_t index, uint32_t units, const RValue* callback, const RValue* arguments,
                            int64_t repetitions, uint32_t expiryType, double period) {
  if (CConfigurableTimeSource* s = ConfigurableOr(index, kCannotReset)) {
    s->Configure(units, callback, arguments, repetitions, expiryType, period);
  }
}

namespace {

// Turns stored ticks into script units: 1500000 microseconds become 1.5 seconds, while 90 steps
// stay 90.
double InUnits(int64_t ticks, uint32_t units) {
  return units == kTsSeconds ? double(ticks) / 1000000.0 : double(ticks);
}

}  // namespace

double TimeSource_GetPeriod(int32_t index) {
  CConfigurableTimeSource* s = Configurable(index);
  return s != nullptr ? InUnits(s->Period(), s->Units()) : -1;
}

int64_t TimeSource_GetRepsCompleted(int32_t index) {
  CConfigurableTimeSource* s = Configurable(index);
  return s != nullptr ? s->CompletedRepetitions() : -1;
}

int64_t TimeSource_GetRepsRemaining(int32_t index) {
  CConfigurableTimeSource* s = Configurable(index);
  return s != nullptr ? s->RemainingRepetitions() : -1;
}

int32_t TimeSource_GetUnits(int32_t index) {
  CConfigurableTimeSource* s = Configurable(index);
  return s != nullptr ? int32_t(s->Units()) : -1;
}

double TimeSource_GetTimeRemaining(int32_t index) {
  CConfigurableTimeSource* s = Configurable(index);
  if (s == nullptr) return -1;
  // Elapsed time can pass the period, so the rest is held at zero. A period of 1000000 with 250000
  // elapsed gives 0.75 seconds.
  return InUnits(std::max<int64_t>(s->Period() - s->Elapsed(), 0), s->Units());
}

int32_t TimeSource_GetState(int32_t index) {
  CTimeSource* s = Lookup(index);
  return s != nullptr && IsStateful(s) ? static_cast<CStatefulTimeSource*>(s)->State() : -1;
}

int32_t TimeSource_GetParent(int32_t index) {
  CConfigurableTimeSource* s = Configurable(index);
  return s != nullptr ? s->GetParent()->Index() : -1;
}

bool TimeSource_GetChildren(int32_t index, std::vector<int32_t>* children) {
  CTimeSource* s = Lookup(index);
  if (s == nullptr) return false;
  // The caller's list is replaced, but left untouched when the index is unknown.
  children->clear();
  for (CTimeSource* child : s->Children()) children->push_back(child->Index());
  return true;
}

// Searches the registry directly, so asking about an unknown index prints nothing. A call_later
// index gives false.
bool TimeSource_Exists(int32_t index) {
  if (g_Registry == nullptr) return false;
  auto it = g_Registry->find(index);
  return it != g_Registry->end() && it->second != nullptr;
}

int32_t TimeSource_CallLater(uint32_t units, const RValue* callback, bool loop, double period) {
  CTimeSource* root = g_Roots[2];
  if (root == nullptr) {
    Say("Error: Failed to find the self-destructing time source parent\n");
    return -1;
  }
  CTimeSource* made = root->CreateSelfDestructingChild(units, callback, loop, period);
  if (made == nullptr) {
    Say("Error: Failed to create the time source\n");
    return -1;
  }
  // The index is not registered, so only the cancel call below accepts it.
  return made->Index();
}

void TimeSource_CancelCallLater(int32_t index) {
  CTimeSource* root = g_Roots[2];
  CTimeSource* s = root != nullptr ? root->FindByIndex(index) : nullptr;
  if (s == nullptr) {
    if (g_Console != nullptr)
      g_Console->Output("Error: Index %d does not correspond to an existing time source\n", index);
    return;
  }
  // Keeps a root away from the deletion, which would empty it of every child.
  if (!IsConfigurable(s)) {
    Say(kCannotDestroy);
    return;
  }
  DeleteOrFlag(s, false);
}

int32_t TimeSource_Count() {
  int32_t count = 0;
  // Takes off the entries of roots 0 and 1. Three created sources and two call_later ones give 5 -
  // 2 + 2 = 5.
  if (g_Registry != nullptr) count += int32_t(g_Registry->size()) - 2;
  if (g_Roots[2] != nullptr) count += int32_t(g_Roots[2]->Children().size());
  return count;
}
