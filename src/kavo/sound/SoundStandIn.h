#pragma once
// Stand-ins for the sound-effect manager and the music player until the sound
// subsystem lands: they keep the volumes and calls the application core makes
// and play nothing. The sound subsystem's own classes replace this file.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace platform { class Window; }

namespace Kavo {

class DSoundManager;

// One playing sound. With nothing to play, a sound asked to release itself
// when finished is finished at once.
class DSoundInstance {
public:
  explicit DSoundInstance(DSoundManager* owner, int id) : mOwner(owner), mId(id) {}
  void SetPan(double pan) { mPan = pan; }
  inline void Play(bool looping, bool releaseWhenFinished);

  DSoundManager* mOwner;
  int mId;
  double mPan = 0.0;
};

class DSoundManager {
public:
  // What the stand-in was asked to play: id, pan and looping.
  struct Played {
    int id;
    double pan;
    bool looping;
  };

  DSoundManager(platform::Window* window, bool useMp3Decoder) : mWindow(window), mUseMp3(useMp3Decoder) {}
  virtual ~DSoundManager() = default;

  void SetVolume(double volume) { mVolume = volume; }
  double GetVolume() const { return mVolume; }
  double GetMasterVolume() const { return mMasterVolume; }
  void SetMasterVolume(double volume) { mMasterVolume = volume; }
  void SetCooperativeWindow(platform::Window* window, bool windowed) {
    mWindow = window;
    mWindowed = windowed;
  }
  void StopAllChannels() { ++mStopAllCalls; }
  int GetSoundCount() const { return static_cast<int>(mLoaded.size()); }
  // An instance of a loaded sound, or null when the id holds none. The
  // manager keeps it until it is released.
  DSoundInstance* AcquireChannel(int id) {
    if (mLoaded.count(id) == 0) return nullptr;
    mChannels.push_back(std::make_unique<DSoundInstance>(this, id));
    return mChannels.back().get();
  }
  void ReleaseChannel(DSoundInstance* instance) {
    for (auto it = mChannels.begin(); it != mChannels.end(); ++it)
      if (it->get() == instance) {
        mChannels.erase(it);
        return;
      }
  }
  // Marks an id as holding a sound.
  void LoadSound(int id) { mLoaded.insert(id); }

  std::set<int> mLoaded;
  std::vector<std::unique_ptr<DSoundInstance>> mChannels;
  std::vector<Played> mPlayed;

  platform::Window* mWindow;
  bool mUseMp3;
  bool mWindowed = true;
  double mVolume = 1.0;
  double mMasterVolume = 1.0;
  int mStopAllCalls = 0;
};

inline void DSoundInstance::Play(bool looping, bool releaseWhenFinished) {
  mOwner->mPlayed.push_back({mId, mPan, looping});
  if (releaseWhenFinished && !looping) mOwner->ReleaseChannel(this);  // deletes this
}

class BassMusicInterface {
public:
  explicit BassMusicInterface(platform::Window* window) : mWindow(window) {}
  virtual ~BassMusicInterface() = default;

  void StopAllTracks() { ++mStopAllCalls; }
  void SetVolume(double volume) { mVolume = volume; }
  double GetVolume() const { return mVolume; }
  void Update() { ++mUpdates; }

  platform::Window* mWindow;
  double mVolume = 1.0;
  int mStopAllCalls = 0;
  int mUpdates = 0;
};

}  // namespace Kavo
