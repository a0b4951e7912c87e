/*
 * Moves each group through unloaded, loading, loaded and unloading. Load collects the group's
 * sounds and starts a thread that prepares them; Tick sees the thread's done flag and makes the
 * group loaded, which queues its id. Unload only stops the voices, and a later Tick frees the
 * buffers once the group is idle and queues the data pointer. That pointer is never freed here:
 * whoever calls PopReleasedData gets it back.
 */
#include "runtime/audio/engine/audio_group_manager.h"

#include <algorithm>

#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/qkal.h"

// ---- a group -----------------------------------------------------------------------

AudioGroup::AudioGroup(int32_t id, std::string name, std::string fileName)
    : m_id(id), m_name(std::move(name)), m_fileName(std::move(fileName)) {}

// The join comes first: until it returns, the loader may still be preparing sounds and writing
// this group's counters.
AudioGroup::~AudioGroup() {
  m_loader.Join();
  if (m_data) {
    for (SoundRecord* s : m_assets) s->DeleteALBuffer();
    AudioGroupManager::Get().m_released.push_back(m_data);
    m_data = nullptr;
  }
}

const char* AudioGroup::StateName(int32_t state) {
  switch (state) {
    case kUnloaded: return "Unloaded";
    case kLoading: return "Loading...";
    case kLoaded: return "Loaded";
    case kUnloading: return "Unloading...";
    default: return "";
  }
}

// Setting the current state again does nothing, so one load queues the id once. When Tick calls
// this the loader has already raised its flag, and the join waits only for the thread to return.
void AudioGroup::SetState(int32_t state) {
  if (m_state.load() == state) return;
  m_state.store(state);
  QkAL_Log(5, "Audio group %d -> %s\n", m_id, StateName(state));
  if (state != kLoaded) return;
  m_loader.Join();
  AudioGroupManager::Get().m_loaded.push_back(m_id);
}

// A late sound is prepared here because the loader works from m_loading, filled when the load
// began, and would miss it. In an unloaded group it is just listed and waits for the next load.
void AudioGroup::AddAsset(SoundRecord* sound) {
  if (!sound) return;
  if (GetState() == kLoading || GetState() == kLoaded) sound->Prepare();
  m_assets.push_back(sound);
}

void AudioGroup::RemoveAsset(SoundRecord* sound) {
  auto it = std::find(m_assets.begin(), m_assets.end(), sound);
  if (it != m_assets.end()) m_assets.erase(it);
}

void AudioGroup::SetGain(int32_t milliseconds, float gain) { m_gain.Set(std::max(milliseconds, 0), std::max(gain, 0.0f)); }

double AudioGroup::GetLoadProgress() const {
  if (GetState() == kLoaded) return 100.0;
  if (GetState() == kLoading) return m_progress.load();
  return 0.0;
}

// Prepares the sounds taken at the load, in table order, and counts them, so the
// progress read while the group loads moves with each sound.
void AudioGroup::LoaderMain(void* argument) {
  auto* self = static_cast<AudioGroup*>(argument);
  const int32_t total = int32_t(self->m_loading.size());
  for (SoundRecord* s : self->m_loading) {
    s->Prepare();
    int32_t done = ++self->m_loadedCount;
    // Whole percent, rounded down: with three sounds the steps are 33, 66 and 100.
    self->m_progress.store(total > 0 ? done * 100 / total : 100);
  }
  // Raised last, so a Tick that sees it finds the sounds prepared. A load that collected no sounds
  // skips the loop and still gets here.
  self->m_loaderDone.store(true);
}

// ---- the manager -----------------------------------------------------------------

AudioGroupManager& AudioGroupManager::Get() {
  static AudioGroupManager manager;
  return manager;
}

// The id is used up only when the insertion succeeds.
AudioGroup* AudioGroupManager::Create(const std::string& name, const std::string& fileName) {
  auto group = std::make_unique<AudioGroup>(m_nextId, name, fileName);
  auto [it, inserted] = m_groups.emplace(m_nextId, std::move(group));
  if (!inserted) return nullptr;
  ++m_nextId;
  return it->second.get();
}

bool AudioGroupManager::Destroy(int32_t id) { return m_groups.erase(id) > 0; }

// Destroying the groups queues the data they still hold, so m_released is left for PopReleasedData
// to drain.
void AudioGroupManager::Clear() {
  m_groups.clear();
  m_nextId = 0;
}

AudioGroup* AudioGroupManager::Find(int32_t id) const {
  auto it = m_groups.find(id);
  return it == m_groups.end() ? nullptr : it->second.get();
}

std::string AudioGroupManager::GetName(int32_t id) const {
  const AudioGroup* g = Find(id);
  return g ? g->GetName() : std::string();
}

std::string AudioGroupManager::GetFileName(int32_t id) const {
  const AudioGroup* g = Find(id);
  return g ? g->GetFileName() : std::string();
}

// On false nothing was stored and the data stays with the caller. That happens for an unknown id,
// a group without sounds, or one that is not unloaded, which also keeps a second load from
// starting over a running one.
bool AudioGroupManager::Load(int32_t id, void* data) {
  AudioGroup* g = Find(id);
  if (!g || g->m_assets.empty() || g->GetState() != AudioGroup::kUnloaded) return false;
  g->SetState(AudioGroup::kLoading);
  g->m_data = data;
  // Reset before the thread starts, because the loader writes these from its first sound on.
  g->m_loadedCount.store(0);
  g->m_progress.store(0);
  g->m_loaderStarted = false;
  g->m_loaderDone.store(false);
  g->m_loading.clear();
  // Collected from the library's sound table by group id, which gives the loader its order;
  // m_assets only served the empty check above.
  for (const auto& s : Audio_GetSoundTables().assets)
    if (s && s->groupId == id) g->m_loading.push_back(s.get());
  g->m_loader.Join();
  g->m_loader.Start(AudioGroup::LoaderMain, g);
  g->m_loaderStarted = true;
  return true;
}

bool AudioGroupManager::Unload(int32_t id) {
  AudioGroup* g = Find(id);
  if (id == 0 || !g || g->GetState() != AudioGroup::kLoaded) return false;
  g->SetState(AudioGroup::kUnloading);
  QkAL_GroupStopAll(id);
  return true;
}

// Group 0 and unknown ids match no state. IsLoaded adds group 0 back by hand, so for an unknown id
// all four questions answer false.
bool AudioGroupManager::HasState(int32_t id, int32_t state) const {
  const AudioGroup* g = Find(id);
  return id != 0 && g && g->GetState() == state;
}

bool AudioGroupManager::IsLoaded(int32_t id) const { return id == 0 || HasState(id, AudioGroup::kLoaded); }
bool AudioGroupManager::IsLoading(int32_t id) const { return HasState(id, AudioGroup::kLoading); }
bool AudioGroupManager::IsUnloading(int32_t id) const { return HasState(id, AudioGroup::kUnloading); }
bool AudioGroupManager::IsUnloaded(int32_t id) const { return HasState(id, AudioGroup::kUnloaded); }

double AudioGroupManager::GetLoadProgress(int32_t id) const {
  if (id == 0) return 100.0;
  const AudioGroup* g = Find(id);
  return g ? g->GetLoadProgress() : 0.0;
}

// Gains advance for group 0 too; only the load and unload steps skip it.
void AudioGroupManager::Tick() {
  for (auto& [id, g] : m_groups) {
    g->m_gain.Update();
    if (id == 0) continue;
    if (g->GetState() == AudioGroup::kLoading && g->m_loaderDone.load()) g->SetState(AudioGroup::kLoaded);
    // The buffers must outlive the voices stopped by Unload, so they are deleted only when the
    // group reports idle, possibly several ticks later.
    if (g->GetState() == AudioGroup::kUnloading && Audio_GroupIsIdle(id)) {
      for (SoundRecord* s : g->m_assets) s->DeleteALBuffer();
      m_released.push_back(g->m_data);
      g->m_data = nullptr;
      g->SetState(AudioGroup::kUnloaded);
    }
  }
}

int32_t AudioGroupManager::PopLoaded() {
  if (m_loaded.empty()) return -1;
  int32_t id = m_loaded.front();
  m_loaded.pop_front();
  return id;
}

// Null means an empty queue, or an entry from a group that was loaded with null data.
void* AudioGroupManager::PopReleasedData() {
  if (m_released.empty()) return nullptr;
  void* data = m_released.front();
  m_released.pop_front();
  return data;
}
