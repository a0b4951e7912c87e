// Audio groups: sets of sounds loaded and unloaded together. A load prepares the
// group's sounds on a loader thread of its own; the library tick completes loads
// and unloads and queues them for the front end (loaded ids, released data).
// Group 0 is loaded by the library's start-up and never unloaded. The manager and
// the group states belong to the engine thread; the loader only prepares sounds and
// raises its done flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/host/qkal_sync.h"

struct SoundRecord;

class AudioGroup {
 public:
  enum State : int32_t { kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };

  AudioGroup(int32_t id, std::string name, std::string fileName);
  // Frees the sounds' AL buffers and releases the data when it holds any; joins
  // the loader.
  ~AudioGroup();
  AudioGroup(const AudioGroup&) = delete;
  AudioGroup& operator=(const AudioGroup&) = delete;

  int32_t GetId() const { return m_id; }
  int32_t GetState() const { return m_state.load(); }
  // Logs the change; a group that becomes loaded joins its loader and is queued.
  void SetState(int32_t state);
  const std::string& GetName() const { return m_name; }
  const std::string& GetFileName() const { return m_fileName; }
  void SetName(std::string name) { m_name = std::move(name); }
  // A sound joining a loading or loaded group is prepared at once.
  void AddAsset(SoundRecord* sound);
  void RemoveAsset(SoundRecord* sound);
  const std::vector<SoundRecord*>& GetAssets() const { return m_assets; }
  void SetGain(int32_t milliseconds, float gain);
  float GetGain() const { return m_gain.Get(); }
  AudioGain& GetGainObject() { return m_gain; }
  // 100 when loaded, the progress while loading, else 0.
  double GetLoadProgress() const;

 private:
  friend class AudioGroupManager;
  static void LoaderMain(void* self);
  static const char* StateName(int32_t state);

  std::atomic<int32_t> m_state{kUnloaded};
  int32_t m_id;
  std::atomic<int32_t> m_loadedCount{0};
  std::atomic<int32_t> m_progress{0};
  bool m_loaderStarted = false;
  std::atomic<bool> m_loaderDone{false};
  void* m_data = nullptr;
  std::string m_name;
  std::string m_fileName;
  QkALThread m_loader;
  std::vector<SoundRecord*> m_assets;
  std::vector<SoundRecord*> m_loading;  // what the loader prepares, taken at the load
  AudioGain m_gain{1.0f};
};

class AudioGroupManager {
 public:
  static AudioGroupManager& Get();

  // The new group, or null when it could not be inserted.
  AudioGroup* Create(const std::string& name, const std::string& fileName);
  bool Destroy(int32_t id);
  // Every group destroyed; numbering starts again at 0.
  void Clear();
  AudioGroup* Find(int32_t id) const;
  std::string GetName(int32_t id) const;
  std::string GetFileName(int32_t id) const;
  size_t GetCount() const { return m_groups.size(); }
  const std::map<int32_t, std::unique_ptr<AudioGroup>>& GetGroups() const { return m_groups; }

  bool Load(int32_t id, void* data);
  bool Unload(int32_t id);
  bool IsLoaded(int32_t id) const;
  bool IsLoading(int32_t id) const;
  bool IsUnloading(int32_t id) const;
  bool IsUnloaded(int32_t id) const;
  double GetLoadProgress(int32_t id) const;
  void Tick();
  // Oldest completed load, or -1.
  int32_t PopLoaded();
  // Oldest data released by an unload or a destroyed group, or null.
  void* PopReleasedData();

 private:
  friend class AudioGroup;
  bool HasState(int32_t id, int32_t state) const;

  std::map<int32_t, std::unique_ptr<AudioGroup>> m_groups;
  std::deque<int32_t> m_loaded;
  std::deque<void*> m_released;
  int32_t m_nextId = 0;
};
