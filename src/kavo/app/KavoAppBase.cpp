// Construction, destruction, the string table and the small services of the
// application object.
#include "kavo/app/KavoAppBase.h"

#include <cstdlib>

#include "kavo/app/CommonUtils.h"
#include "kavo/app/UserDataPath.h"
#include "kavo/graphics/DDInterface.h"
#include "kavo/sound/SoundStandIn.h"
#include "kavo/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Timers.h"
#include "platform/Window.h"

namespace Kavo {

// Process-wide flags shared by every application object; both start false and are changed outside
// this file.
std::atomic<bool> KavoAppBase::screensaverIdle{false};
std::atomic<bool> KavoAppBase::displayLost{false};

namespace {
// Holds the one application object: the constructor stores it, Current() reads it, and the
// destructor clears it.
std::atomic<KavoAppBase*> gCurrentApp{nullptr};
}  // namespace

KavoAppBase* KavoAppBase::Current() { return gCurrentApp.load(); }

KavoAppBase::KavoAppBase() {
  // A later construction replaces the pointer, so the most recently built object is the one
  // Current() returns.
  gCurrentApp = this;
  SetUserDataPathApplicationExists(true);

  const std::string exe = platform::executable_path();
  const auto slash = exe.find_last_of("/\\");
  // Keeps only the folder part of the executable path, cut at the last slash or backslash. For
  // example, "C:\\games\\kavo.exe" gives "C:\\games", and a bare "kavo.exe" gives an empty string.
  changeDir = slash == std::string::npos ? std::string() : exe.substr(0, slash);

  startTick = platform::GetTickCount();
  lastPresentTime = platform::timeGetTime();
  // The next present time starts equal to the last one, so the first frame is not held back.
  nextPresentTime = lastPresentTime.load();

  // Saturating table for sums of two 8-bit values. An index of 200+100=300 reads 255, and an index
  // below 256 reads itself.
  for (int i = 0; i < 512; ++i) addClampTable[i] = static_cast<std::uint8_t>(i < 256 ? i : 255);

  // Defaults for the dialog texts. StoreString overwrites, so a later StoreString with the same id
  // replaces them.
  StoreString("DIALOG_BUTTON_OK", L"OK");
  StoreString("DIALOG_BUTTON_CANCEL", L"CANCEL");
  StoreString("UPDATE_CHECK_TITLE", L"Update Check");
  StoreString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
  StoreString("UP_TO_DATE_TITLE", L"Up to Date");
  StoreString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
  StoreString("NEW_VERSION_TITLE", L"New Version");
  StoreString("NEW_VERSION_BODY",
              L"There is an update available for this product.  Would you like to visit the web "
              L"site to download it?");

  demoBaseName = "kavoapp";
  demoFileName = demoBaseName + ".dmo";

  widgetManager = std::make_unique<WidgetManager>(this);
  // The registry gets callbacks rather than values because no display exists yet. Each call reads
  // the current display and lock, and imageLock() falls back to mImageLock while the display is
  // null.
  sharedImages = std::make_unique<SharedImageRegistry>(
      this, [this]() -> CriticalSection& { return imageLock(); },
      SharedImageRegistry::DisplayMaker([this]() { return display.get(); }));

  if (platform::GetSystemMetrics(platform::SM_TABLETPC) != 0) {
    isTabletPc = true;
    // On a tablet PC page flipping is turned off.
    pageFlipAllowed = false;
  }
}

KavoAppBase::~KavoAppBase() {
  Shutdown();
  // Runs before display.reset() below because it reads display->mIs3D.
  confirmHardwareAcceleration();
  stopThreads();

  if (invisibleWindow) {
    // The window's user data is zeroed before it is destroyed, so a message handled during
    // destruction finds no user data.
    platform::SetWindowUserData(invisibleWindow, 0);
    platform::DestroyWindow(invisibleWindow);
    invisibleWindow = nullptr;
  }
  // The widgets go first, then the shared images, display, music and sound, in that order.
  widgetManager.reset();
  sharedImages.reset();  // the shared images go before the display they may use
  display.reset();
  musicInterface.reset();
  soundManager.reset();
  if (mainWindow) {
    platform::SetWindowUserData(mainWindow, 0);
    platform::DestroyWindow(mainWindow);
    mainWindow = nullptr;
  }
  // Objects still waiting in the deferred list are owned here and deleted.
  for (auto& entry : deferredDeletes) delete entry.second;
  deferredDeletes.clear();

  KavoAppBase* self = this;
  // The global is cleared only if it still points at this object, so a newer registered object is
  // left in place.
  gCurrentApp.compare_exchange_strong(self, nullptr);
  SetUserDataPathApplicationExists(false);
  mInstance.reset();
}

std::wstring KavoAppBase::LookUpString(const std::string& id, const std::wstring& defaultText) const {
  const auto it = strings.find(id);
  // An unknown id returns the default text and adds nothing to the table.
  return it == strings.end() ? defaultText : it->second;
}

void KavoAppBase::StoreString(const std::string& id, const std::wstring& text) { strings[id] = text; }

// The 3D choice changed during the run: keep what the user had chosen before,
// or ask whether to keep Direct3D that was switched on.
void KavoAppBase::confirmHardwareAcceleration() {
  if (!display || !switched3DThisRun) return;
  bool stored = false;
  // When an Is3D flag is already stored, the current mode is written over it without asking.
  if (ReadRegistryFlag("Is3D", &stored)) {
    WriteRegistryFlag("Is3D", display->mIs3D);
    return;
  }
  if (!display->mIs3D) return;
  const std::wstring caption =
      WidenString(captionPrefix) + L" " +
      LookUpString("HARDWARE_ACCEL_CONFIRMATION", L"Hardware Acceleration Confirmation");
  const int answer = platform::MessageBoxW(
      nullptr,
      LookUpString("HARDWARE_ACCEL_SWITCHED_ON",
                   L"Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower "
                   L"performance, it should be switched off.\r\nWould you like to keep Hardware Acceleration "
                   L"switched on?"),
      caption, platform::MB_YESNO | platform::MB_ICONQUESTION);
  // "Yes" keeps 3D and stores it. "No" switches the display's 3D flag off and writes nothing.
  display->mIs3D = answer == platform::IDYES;
  if (display->mIs3D) WriteRegistryFlag("Is3D", true);
}

// --- images -------------------------------------------------------------------

CriticalSection& KavoAppBase::imageLock() { return display ? display->mLock : mImageLock; }

void KavoAppBase::RegisterMemoryImage(MemoryImage* image) {
  // The lock is the display's once a display exists, and the object's own lock before that.
  AutoCrit lock(imageLock());
  memoryImages.insert(image);
}

void KavoAppBase::UnregisterMemoryImage(MemoryImage* image) {
  {
    AutoCrit lock(imageLock());
    memoryImages.erase(image);
  }
  // Runs after the lock is released.
  RemoveImageTextures(image);
}

NativeDisplay* KavoAppBase::GetNativeDisplay() { return display.get(); }

// No Direct3D renderer is built: images never have textures to drop or read.
void KavoAppBase::RemoveImageTextures(MemoryImage* /*image*/) {}

bool KavoAppBase::RecoverPixels(MemoryImage* /*image*/) { return false; }

// --- image registries -----------------------------------------------------------

// The walks run on the main thread without the lock, as images are made and
// deleted there while the display changes.
void KavoAppBase::DropAllNativeImageData() { Kavo::DropAllNativeImageData(memoryImages); }

// Of the three walks, only this one takes the image lock.
void KavoAppBase::DropAllExtraImageBuffers() { Kavo::DropAllExtraImageBuffers(memoryImages, imageLock()); }

void KavoAppBase::RebuildAllImages() { Kavo::RebuildAllImages(memoryImages); }

DDImage* KavoAppBase::LoadImageFile(const std::string& path, bool commit) {
  return Kavo::LoadImageFile(display.get(), path, commit);
}

SharedImageHandle KavoAppBase::AcquireSharedImage(const std::string& path, const std::string& variant,
                                                  bool* isNew) {
  // sharedImages is created in the constructor and reset only in the destructor.
  return sharedImages->Acquire(path, variant, isNew);
}

void KavoAppBase::PurgeReleasedSharedImages() {
  if (sharedImages) sharedImages->PurgeReleased();
}

DDImage* KavoAppBase::DuplicateImageRect(Image* source, const Rect& rect) {
  return Kavo::DuplicateImageRect(display.get(), source, rect);
}

DDImage* KavoAppBase::DuplicateImage(Image* source) { return Kavo::DuplicateImage(display.get(), source); }

// --- sounds and volumes ---------------------------------------------------------

void KavoAppBase::PlaySoundByIdPanned(int id, double pan) {
  if (!soundManager) return;
  DSoundInstance* instance = soundManager->AcquireChannel(id);
  // With no channel for the id, the sound is skipped silently.
  if (instance == nullptr) return;
  instance->SetPan(pan);
  instance->Play(false, true);
}

void KavoAppBase::PlaySoundById(int id) {
  if (!soundManager) return;
  DSoundInstance* instance = soundManager->AcquireChannel(id);
  if (instance != nullptr) instance->Play(false, true);
}

// Reads 0.0 when there is no sound manager.
double KavoAppBase::GetMasterVolume() { return soundManager ? soundManager->GetMasterVolume() : 0.0; }

void KavoAppBase::SetMasterVolume(double volume) {
  if (soundManager) soundManager->SetMasterVolume(volume);
}

void KavoAppBase::SetMusicVolume(double volume) {
  musicVolume = volume;
  // The chosen volume is kept in the field while muted, so unmuting restores it. Only the output
  // is set to 0.
  if (musicInterface) musicInterface->SetVolume(muteCount > 0 ? 0.0 : volume);
}

void KavoAppBase::SetSfxVolume(double volume) {
  sfxVolume = volume;
  if (soundManager) soundManager->SetVolume(muteCount > 0 ? 0.0 : volume);
}

void KavoAppBase::Mute(bool automatic) {
  // Mutes are counted. For example, a user mute plus an automatic mute gives muteCount 2 and
  // autoMuteCount 1. One automatic unmute leaves muteCount 1, so the sound is still muted.
  ++muteCount;
  if (automatic) ++autoMuteCount;
  SetMusicVolume(musicVolume);
  SetSfxVolume(sfxVolume);
}

void KavoAppBase::Unmute(bool automatic) {
  // An unmute with nothing muted is ignored.
  if (muteCount <= 0) return;
  if (automatic) {
    if (autoMuteCount <= 0) return;  // an automatic unmute never undoes a user's mute
    --autoMuteCount;
  }
  --muteCount;
  SetMusicVolume(musicVolume);
  SetSfxVolume(sfxVolume);
}

// --- system pop-ups and fatal errors --------------------------------------------

void KavoAppBase::BeginSystemPopup() { inSystemPopup = true; }

void KavoAppBase::EndSystemPopup() {
  inSystemPopup = false;
  // Timing restarts, so the time spent in the dialog is not caught up as frames. Key states are
  // cleared as well.
  ResetFrameTiming();
  ClearKeyStates();
}

int KavoAppBase::ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, unsigned type) {
  BeginSystemPopup();
  const int answer = platform::MessageBoxW(mainWindow, text, caption, type);
  EndSystemPopup();
  return answer;
}

int KavoAppBase::ShowMessageBoxA(const std::string& text, const std::string& caption, unsigned type) {
  BeginSystemPopup();
  const int answer = platform::MessageBoxA(mainWindow, text, caption, type);
  EndSystemPopup();
  return answer;
}

void KavoAppBase::ShowFatalErrorW(const std::wstring& text) {
  ShowMessageBoxW(text, LookUpString("FATAL_ERROR", L"FATAL ERROR"), platform::MB_ICONERROR | platform::MB_OK);
}

void KavoAppBase::ShowFatalErrorA(const std::string& text) {
  // Narrow text is widened and shown through the wide message box.
  ShowMessageBoxW(WidenString(text), LookUpString("FATAL_ERROR", L"FATAL ERROR"),
                  platform::MB_ICONERROR | platform::MB_OK);
}

// std::_Exit ends the process without running destructors or atexit handlers.
void KavoAppBase::ExitProcess(int exitCode) { std::_Exit(exitCode); }

void KavoAppBase::RestoreDisplayAndExit(int exitCode) {
  // The display is cleaned up first, because no destructor runs after the exit.
  if (display) display->Cleanup();
  ExitProcess(exitCode);
  std::_Exit(exitCode);  // an override must not come back
}

// The least shutdown: stop the loop and the threads, silence the music, keep
// the settings. The full shutdown work lands with the shutdown services.
void KavoAppBase::Shutdown() {
  if (shutdownDone) return;
  // A call from another thread only sets a flag. While primaryThreadId is still 0, any thread runs
  // the shutdown itself.
  if (primaryThreadId != 0 && platform::GetCurrentThreadId() != primaryThreadId) {
    shutdownRequested = true;  // the main loop carries it out
    return;
  }
  // Set before the work, so nested or repeated calls return at once.
  shutdownDone = true;
  exitStep = true;
  OnShutdown();
  stopThreads();
  if (musicInterface) musicInterface->StopAllTracks();
  // Settings are written only if they were read, so defaults never replace stored values.
  if (settingsRead) WriteSettings();
  if (mainWindow) {
    // Stops the window timer with id 100, then hides the window.
    platform::KillTimer(mainWindow, 100);
    platform::ShowWindow(mainWindow, platform::SW_HIDE);
  }
}

}  // namespace Kavo
