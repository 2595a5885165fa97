#pragma once
// The framework's application object: one instance lives for the whole run
// and owns the main window, the display, the widget manager, the sound manager
// and the music interface, the input queue and the frame scheduler's state.
// The shell's and the game's application classes derive from it and reach the
// framework through its virtual operations.
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "kavo/app/CriticalSection.h"
#include "kavo/app/ImageRegistry.h"
#include "kavo/graphics/ImageHost.h"
#include "kavo/graphics/Ratio.h"
#include "kavo/graphics/Rect.h"
#include "kavo/widgets/WidgetManager.h"

namespace platform {
class Window;
class SingleInstance;
class Thread;
}  // namespace platform

namespace Kavo {

class DSoundManager;
class BassMusicInterface;
class DDInterface;

using WindowHandle = platform::Window*;

enum StepState { STEP_PUMP = 0, STEP_READY = 1, STEP_UPDATED = 2, STEP_DONE = 3 };

// One window message waiting in the input queue.
struct QueuedMessage {
  WindowHandle window = nullptr;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// Anything handed to QueueDeferredDelete.
class DeferredObject {
public:
  virtual ~DeferredObject() = default;
};

class KavoAppBase : public ImageHost {
public:
  KavoAppBase();
  virtual ~KavoAppBase();
  KavoAppBase(const KavoAppBase&) = delete;
  KavoAppBase& operator=(const KavoAppBase&) = delete;

  // --- frame scheduler ----------------------------------------------------
  virtual bool ScheduleFrame(bool allowSleep);
  virtual void UpdateTick();
  virtual bool TryUpdate();
  virtual void UpdateFraction(float step);
  // --- window and display -------------------------------------------------
  virtual void CreateMainWindow();
  virtual void RefreshCursor() {}
  virtual void RebuildAllImages();
  virtual void DropAllNativeImageData();
  virtual void DropAllExtraImageBuffers();
  virtual void OnLoadingThreadDone() {}
  virtual BassMusicInterface* CreateMusicInterface(WindowHandle window);
  virtual void OnInitDone() {}
  virtual void OnShutdown() {}
  virtual void OnMainLoopDone() {}
  virtual void LoadingThreadBody() {}
  virtual void WriteSettings();
  virtual void ReadSettings();
  virtual void OnPreDisplayInit() {}
  virtual void BeginSystemPopup();
  virtual void EndSystemPopup();
  virtual int ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, unsigned type);
  virtual int ShowMessageBoxA(const std::string& text, const std::string& caption, unsigned type);
  virtual void ShowFatalErrorW(const std::wstring& text);
  virtual void ShowFatalErrorA(const std::string& text);
  virtual void QueueDeferredDelete(DeferredObject* object);
  virtual void Shutdown();
  virtual void ParseCommandLine();
  virtual void SplitCommandLine(const std::string& text);
  virtual void HandleCommandLineOption(const std::string& name, const std::string& value);
  virtual void RaiseAppWindow(std::uintptr_t code, std::intptr_t data);
  virtual void OnSecondInstance();
  virtual void Start();
  virtual void Init();
  virtual void OnBeforeDisplayInit() {}
  virtual void OnAfterDisplayInit() {}
  virtual bool SkipChangeToExeDir(const std::string& /*folder*/) { return false; }
  virtual void PlaySoundByIdPanned(int id, double pan);
  virtual void PlaySoundById(int id);
  virtual double GetMasterVolume();
  virtual double GetMusicVolume() { return musicVolume; }
  virtual double GetSfxVolume() { return sfxVolume; }
  virtual bool IsMuted() { return muteCount > 0; }
  virtual void SetMasterVolume(double volume);
  virtual void SetMusicVolume(double volume);
  virtual void SetSfxVolume(double volume);
  virtual void Mute(bool automatic);
  virtual void Unmute(bool automatic);
  // A new surface-backed image of the file, or null when it cannot be read.
  virtual DDImage* LoadImageFile(const std::string& path, bool commit);
  // The image for the path and variant, loaded on first use (null inside the
  // handle when the file cannot be read).
  virtual SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant,
                                               bool* isNew = nullptr);
  virtual void ChangeScreenMode(bool windowed, bool is3D, bool force);
  virtual void ChangeScreenMode(bool windowed);
  virtual void ReapplyScreenMode();
  virtual void SetVideoMemoryDrawBuffer(bool videoMemory);
  virtual void OnGotFocus() {}
  virtual void OnLostFocus() {}
  virtual bool IsSwallowedSysChar(std::uint32_t ch);
  virtual bool HandleDebugKey(int /*key*/) { return false; }
  virtual bool KeyDownHook(int /*key*/, bool /*ctrl*/, bool /*alt*/) { return false; }
  virtual void OnCloseRequested() {}
  virtual void OnNew3DVerdict() {}
  virtual bool DrawFrame();
  virtual void Present(const Rect* rect = nullptr);
  virtual void OnPreInit() {}
  virtual void RunMainLoop();
  virtual bool Step(bool* updated);
  virtual bool StepUntilUpdated();
  virtual bool IsWindowEnabled() { return !windowDisabled; }

  // --- non-virtual services -----------------------------------------------
  std::wstring LookUpString(const std::string& id, const std::wstring& defaultText) const;
  void StoreString(const std::string& id, const std::wstring& text);

  void ProcessDeferredDeletes();
  void ResetFrameTiming();
  void AccumulateFrameTime();

  // Input queue (window procedure side and dispatch side).
  std::intptr_t HandleWindowMessage(WindowHandle window, std::uint32_t message,
                                    std::uintptr_t wParam, std::intptr_t lParam);
  bool DispatchQueuedMessages(bool onlyOne);
  void UpdateFocusState();
  void ClearKeyStates();

  // Window and display.
  int InitDisplay();
  void SetHardwareAcceleration(bool is3D, bool reinitialise);
  bool Uses3D() const;
  [[noreturn]] void RestoreDisplayAndExit(int exitCode);

  // Registry settings (values below the application's key).
  bool WriteRegistryValue(const std::string& name, std::uint32_t type, const void* data,
                          std::uint32_t count);
  bool WriteRegistryText(const std::string& name, const std::string& text);
  bool WriteRegistryNumber(const std::string& name, std::int32_t value);
  bool WriteRegistryFlag(const std::string& name, bool value);
  bool ReadRegistryValue(const std::string& name, std::uint32_t* type, void* data,
                         std::uint32_t* count);
  bool ReadRegistryNumber(const std::string& name, std::int32_t* value);
  bool ReadRegistryFlag(const std::string& name, bool* value);
  void EraseRegistryValue(const std::wstring& name);
  std::string RegistryKeyPath() const;

  void SetImageCursorsEnabled(bool enabled) { imageCursorsEnabled = enabled; }

  // Shared images and copies of images.
  void PurgeReleasedSharedImages();
  DDImage* DuplicateImageRect(Image* source, const Rect& rect);
  DDImage* DuplicateImage(Image* source);

  // What the images need of the application.
  void RegisterMemoryImage(MemoryImage* image) override;
  void UnregisterMemoryImage(MemoryImage* image) override;
  bool Is3DAccelerated() override { return Uses3D(); }
  NativeDisplay* GetNativeDisplay() override;
  void RemoveImageTextures(MemoryImage* image) override;
  bool RecoverPixels(MemoryImage* image) override;

  // The one application object of the process, or null.
  static KavoAppBase* Current();

  // --- fields ---------------------------------------------------------------
  std::uint32_t randomSeed = 0;
  std::string captionPrefix;
  std::string companyName;
  std::string productName = "Product";
  std::wstring title = L"KavoApp";
  std::string registryKey;
  std::string changeDir;
  int preferredX = -1, preferredY = -1;
  int width = 640, height = 480;
  int colorDepth = 16;
  double musicVolume = 0.85, sfxVolume = 0.85;
  double savedMusicVolume = 0, savedSfxVolume = 0;
  bool commandLineParsed = false;
  void* instanceMutex = nullptr;
  bool notifyOtherInstance = true;
  std::uint32_t notifyMessage = 0;
  std::uint8_t addClampTable[512];
  std::unique_ptr<WidgetManager> widgetManager;
  std::deque<QueuedMessage> messageQueue;
  std::uint32_t primaryThreadId = 0;
  bool hidden = false;
  std::atomic<bool> shutdownDone{false};
  bool exitStep = false;
  bool windowed = true;
  bool windowIsWindowed = true;
  bool forcedFullScreen = false;
  bool forcedWindowed = false;
  bool initDone = false;
  std::uint32_t startTick = 0;
  WindowHandle mainWindow = nullptr;
  WindowHandle invisibleWindow = nullptr;
  bool screensaverMode = false;
  std::atomic<bool> inSystemPopup{false};
  bool pageFlipAllowed = true;
  bool isTabletPc = false;
  std::unique_ptr<DDInterface> display;
  bool videoMemoryDrawBuffer = false;
  std::unique_ptr<BassMusicInterface> musicInterface;
  bool settingsRead = false;
  std::string productVersion;
  bool urlPending = false;
  std::string urlText;
  std::uint32_t urlOpenTick = 0;
  std::uint32_t lastTimerTick = 0;
  std::uint32_t timerResumeTick = 0;
  int muteCount = 0, autoMuteCount = 0;
  bool fastForwardMuted = false;
  std::set<MemoryImage*> memoryImages;
  std::unique_ptr<SharedImageRegistry> sharedImages;
  int catchUpCount = 0;
  int updatePeriodMs = 10;
  bool inPaint = false;
  bool frameSkipped = false;
  bool updatedSinceDraw = true;
  double updateFraction = 0;
  double updateAccumulator = 0;
  std::uint32_t lastAccumulateTime = 0;
  std::uint32_t lastFullRedrawTime = 0;
  std::uint32_t lastInputTime = 0;
  int sleepCount = 0;
  std::atomic<int> drawCount{0};
  int updateCount = 0;
  StepState stepState = STEP_PUMP;
  int stepNesting = 0;
  double speedFactor = 1.0;
  bool demoPaused = false;
  int demoJumpTarget = 0;
  bool demoFastForward = false;
  bool demoStepOnce = false;
  std::atomic<std::uint32_t> lastPresentTime{0};
  std::atomic<std::uint32_t> nextPresentTime{0};
  int singleStepMode = 0;
  std::unique_ptr<DSoundManager> soundManager;
  std::list<std::pair<int, DeferredObject*>> deferredDeletes;
  bool mouseInWindow = false;
  bool inMainLoop = false;
  bool active = false;
  bool minimized = false;
  std::atomic<bool> sizeMinimized{false};
  bool windowDisabled = false;
  bool hasFocus = true;
  int totalDrawTime = 0;
  bool showOverlay = false;
  int overlayKind = 0;
  int lastBltTime = 0;
  std::atomic<bool> loadingStarted{false};
  std::atomic<bool> loadingDone{false};
  bool loadingDoneHandled = false;
  bool loadingThrottle = false;
  std::atomic<bool> shutdownRequested{false};
  std::atomic<bool> cursorThreadRunning{false};
  bool imageCursorsEnabled = false;
  bool forceRedraw = false;
  bool unicodeWindows = true;
  bool recordingDemo = false, playingDemo = false;
  bool closedByUser = false;
  std::string demoBaseName = "kavoapp";
  std::string demoFileName = "kavoapp.dmo";
  bool debugKeysEnabled = false;
  bool ctrlDown = false, altDown = false;
  int refreshRate = 100;
  bool vsyncUpdates = false;
  bool vsyncDisabled = false;
  int vsyncFastRuns = 0;
  std::uint32_t vsyncCheckTime = 0;
  int vsyncCheckUpdates = 0;
  bool waitForVSync = false;
  bool vsyncBySleep = true;  // kept
  bool switched3DThisRun = false;
  bool autoTest3D = false;
  bool run3DTest = false;
  int testVideoMemoryLow = 6, testVideoMemoryHigh = 14;
  bool widenDrawBuffer = false;  // kept
  Rect displayMapping;
  bool aspectHack = false;  // kept
  Ratio hackAspect{4, 3};
  std::map<std::string, std::wstring> strings;

  // Process-wide scheduler flags shared with the screen-saver and present logic.
  static std::atomic<bool> screensaverIdle;
  static std::atomic<bool> displayLost;

protected:
  // Hands the frame to the display; true when it was shown. Tests replace it.
  virtual bool RedrawDisplay();
  // Removes and dispatches the pending window messages of the system.
  virtual void PumpWindowMessages();
  // Leaves the process at once (fatal start-up paths); tests replace it.
  [[noreturn]] virtual void ExitProcess(int exitCode);

private:
  void runFractionSteps(double step, bool countCatchUp);
  void stopThreads();
  void confirmHardwareAcceleration();
  void dispatchMouse(const QueuedMessage& msg);
  // Ends the run after a display failure: at once before the main loop, through
  // the normal shutdown once it runs, so that nothing is lost.
  void failDisplay(const std::wstring& message);
  int screenWidth() const;
  int screenHeight() const;

  // Guards the image set while no display (and so no display lock) exists.
  CriticalSection mImageLock;
  CriticalSection& imageLock();
  std::unique_ptr<platform::SingleInstance> mInstance;
  std::unique_ptr<platform::Thread> mLoadingThread;

  std::uint32_t mLastRecoveryTick = 0;
  std::uint32_t mStartTime = 0;
};

}  // namespace Kavo
