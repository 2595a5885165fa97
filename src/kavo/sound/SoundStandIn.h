#pragma once
// Stand-ins for the sound-effect manager and the music player until the sound
// subsystem lands: they keep the volumes and calls the application core makes
// and play nothing. The sound subsystem's own classes replace this file.
#include <cstdint>

namespace platform { class Window; }

namespace Kavo {

class DSoundManager {
public:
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
  int GetSoundCount() const { return 0; }

  platform::Window* mWindow;
  bool mUseMp3;
  bool mWindowed = true;
  double mVolume = 1.0;
  double mMasterVolume = 1.0;
  int mStopAllCalls = 0;
};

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
