// Start-up: Init brings the application from construction to a window with a
// display and sound; Start runs the main loop until shutdown.
#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "kavo/app/CommandLine.h"
#include "kavo/app/CommonUtils.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/DDInterface.h"
#include "kavo/rasteriser/Rasteriser.h"
#include "kavo/sound/SoundStandIn.h"
#include "kavo/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Rand.h"
#include "platform/SingleInstance.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace Kavo {

// Declared here so both window classes registered in Init can point to it.
platform::LResult KavoWindowProc(platform::Window* window, std::uint32_t message,
                                 platform::WParam wParam, platform::LParam lParam);

// Screen size comes from system metrics; Init and Present compare the window size against it.
int KavoAppBase::screenWidth() const { return platform::GetSystemMetrics(platform::SM_CXSCREEN); }
int KavoAppBase::screenHeight() const { return platform::GetSystemMetrics(platform::SM_CYSCREEN); }

// Runs once before Start; it does nothing more after shutdown, but the primary thread is recorded
// first in every case.
void KavoAppBase::Init() {
  primaryThreadId = platform::GetCurrentThreadId();
  platform::MarkMainThread();
  if (shutdownDone) return;

  // The software rasteriser's routine table, filled once for the process.
  static std::once_flag fillers;
  // call_once fills the table only once, even when Init is entered again.
  std::call_once(fillers, InitTriangleFillers);

  // Both modules must be present; otherwise a message is shown and the process exits with code 0
  // before any hook runs.
  if (!platform::IsModulePresent("ddraw.dll") || !platform::IsModulePresent("dsound.dll")) {
    platform::MessageBoxW(nullptr,
                          LookUpString("APP_REQUIRES_DIRECTX",
                                       L"This application requires DirectX to run.  You can get "
                                       L"DirectX at https://www.microsoft.com/directx"),
                          LookUpString("YOU_NEED_DIRECTX", L"You need DirectX"),
                          platform::MB_ICONERROR | platform::MB_OK);
    ExitProcess(0);
  }

  // OnPreInit runs before ReadSettings so a subclass can set registryKey and defaults, which
  // stored values then override.
  OnPreInit();
  ReadSettings();

  // Uses the common application-data folder; when it cannot be found, the app data folder and demo
  // file name stay unchanged.
  if (platform::Module* shell = platform::LoadLibrary("shell32.dll")) {
    auto getFolder =
        reinterpret_cast<platform::SHGetFolderPathAFn>(platform::GetProcAddress(shell, "SHGetFolderPathA"));
    char path[260] = {};
    if (getFolder && getFolder(nullptr, platform::CSIDL_COMMON_APPDATA, nullptr, 0, path) == 0) {
      SetAppDataFolder(RemoveTrailingSlash(path) + "/" + companyName + "/" + productName);
      // Relative demo names are rebased into the application folder, while absolute ones are kept.
      if (!IsAbsoluteFileName(demoFileName)) demoFileName = GetAppDataFolder() + demoFileName;
    }
    platform::FreeLibrary(shell);
  }

  // Parsed only once, even when Init runs again.
  if (!commandLineParsed) ParseCommandLine();
  // A screensaver instance never signals another running instance and so never exits because of
  // it.
  if (screensaverMode) notifyOtherInstance = false;

  if (!SkipChangeToExeDir(changeDir) && !changeDir.empty()) {
    if (::chdir(changeDir.c_str()) != 0) {
      // The data is looked up relative to the current folder; keep going from
      // where we are and let the loaders report what is missing.
    }
  }

  // Every instance of the same product registers the same message name, so the broadcast from
  // OnSecondInstance reaches the running one.
  notifyMessage = platform::RegisterWindowMessage("Notify" + productName);
  // The mutex name is shared in the same way; instanceMutex is a non-owning view of the object
  // held in mInstance.
  mInstance = std::make_unique<platform::SingleInstance>(productName + "Mutex");
  instanceMutex = mInstance.get();
  // This may end the process before any window exists.
  if (mInstance->AlreadyRunning()) OnSecondInstance();

  randomSeed = platform::GetTickCount();
  // Demo playback cannot run here, so the request ends in a fatal error and exit.
  if (playingDemo) {
    // Demo files are read by the demo player, which this build does not have.
    playingDemo = false;
    ShowFatalErrorA("Cannot play the demo file " + demoFileName + ": demo playback is not available.");
    ExitProcess(0);
  }
  // Seeded with the recorded seed so that a played demo draws what was drawn.
  platform::srand(randomSeed);

  // Both classes share one window procedure; only the main class asks for double-click messages.
  platform::WindowClass mainClass;
  mainClass.name = "MainWindow";
  mainClass.style = platform::CS_DBLCLKS;
  mainClass.proc = &KavoWindowProc;
  platform::RegisterClass(mainClass);
  platform::WindowClass invisClass;
  invisClass.name = "InvisWindow";
  invisClass.proc = &KavoWindowProc;
  platform::RegisterClass(invisClass);

  // The zero-sized hidden window carries the application pointer, so the shared window procedure
  // can find the application from its messages.
  invisibleWindow = platform::CreateWindowEx(0, "InvisWindow", title, 0, 0, 0, 0, 0, nullptr);
  if (invisibleWindow) platform::SetWindowUserData(invisibleWindow, reinterpret_cast<std::intptr_t>(this));

  OnPreDisplayInit();
  // An identity mapping covers the time until InitDisplay sets the real one.
  widgetManager->SetDisplayMapping(Rect(0, 0, width, height), Rect(0, 0, width, height));

  // A window as large as the screen in either direction cannot be shown as a window: 1920x1080 on
  // a 1920x1080 screen is forced to full screen.
  if (windowed && (width >= screenWidth() || height >= screenHeight())) {
    windowed = false;
    forcedFullScreen = true;
  }

  CreateMainWindow();

  // A sound manager set up by an earlier hook is kept; otherwise one is made for the main window.
  if (!soundManager) soundManager = std::make_unique<DSoundManager>(mainWindow, false);
  // Volumes are applied after the devices exist so the values loaded by ReadSettings take effect.
  SetSfxVolume(sfxVolume);
  musicInterface.reset(CreateMusicInterface(invisibleWindow));
  SetMusicVolume(musicVolume);

  OnInitDone();
  // initDone becomes true only after the subclass hook has finished.
  initDone = true;
}

// The caller takes ownership of the returned object; Init stores it in musicInterface.
BassMusicInterface* KavoAppBase::CreateMusicInterface(WindowHandle window) {
  return new BassMusicInterface(window);
}

// Runs the whole session: it starts loading, blocks in the main loop, then joins threads, prints
// statistics and saves settings.
void KavoAppBase::Start() {
  if (shutdownDone) return;

  loadingStarted = true;
  loadingThrottle = true;
  mLoadingThread = std::make_unique<platform::Thread>();
  // loadingDone ends up true either way: after the body returns, or at once when the thread fails
  // to start.
  if (!mLoadingThread->Start([this]() {
        LoadingThreadBody();
        loadingDone = true;
      }))
    loadingDone = true;

  if (mainWindow) {
    platform::ShowWindow(mainWindow, platform::SW_SHOW);
    platform::SetFocus(mainWindow);
  }
  // The 1 ms timer resolution requested here is released by the timeEndPeriod(1) call after the
  // statistics.
  platform::timeBeginPeriod(1);

  // Every timestamp starts from the same instant, so the first idle and redraw checks measure from
  // loop entry.
  const std::uint32_t start = platform::timeGetTime();
  mStartTime = start;
  inMainLoop = true;
  lastFullRedrawTime = start;
  lastInputTime = start;
  lastTimerTick = start;

  RunMainLoop();

  // Deferred deletes are processed before the loading thread is joined and before settings are
  // written.
  ProcessDeferredDeletes();
  inMainLoop = false;
  stopThreads();

  char line[96];
  auto trace = [&](const char* format, long long value) {
    std::snprintf(line, sizeof line, format, value);
    platform::debug_output(line);
  };
  std::snprintf(line, sizeof line, "Seconds       = %g\r\n", (platform::timeGetTime() - start) / 1000.0);
  platform::debug_output(line);
  trace("Sleep Count   = %lld\r\n", sleepCount);
  trace("Update Count  = %lld\r\n", updateCount);
  trace("Draw Count    = %lld\r\n", drawCount.load());
  trace("Draw Time     = %lld\r\n", totalDrawTime);
  trace("Screen Blt    = %lld\r\n", lastBltTime);
  // The guard keeps the division below from using zero: 600 draws over 10000 ms gives 60.
  if (totalDrawTime + lastBltTime > 0)
    trace("Avg FPS       = %lld\r\n", static_cast<long long>(drawCount) * 1000 / (totalDrawTime + lastBltTime));

  platform::timeEndPeriod(1);
  OnMainLoopDone();
  // Written last, which also resets the InProgress marker to 0.
  WriteSettings();
}

void KavoAppBase::stopThreads() {
  // Only a thread that was started and not yet joined is joined, so calling this twice does
  // nothing more.
  if (mLoadingThread && mLoadingThread->Joinable()) mLoadingThread->Join();
}

// --- command line -------------------------------------------------------------

void KavoAppBase::ParseCommandLine() {
  // The flag is set first, so an empty command line also counts as parsed.
  commandLineParsed = true;
  const std::string arguments = CommandLineArguments(GetProcessCommandLine());
  if (!arguments.empty()) SplitCommandLine(arguments);
}

void KavoAppBase::SplitCommandLine(const std::string& text) {
  // Each name and value pair found in the text is handled in order, so a later option can override
  // an earlier one.
  SplitCommandLineOptions(text, [this](const std::string& name, const std::string& value) {
    HandleCommandLineOption(name, value);
  });
}

// Applies one option; an unknown name ends the process with a fatal error.
void KavoAppBase::HandleCommandLineOption(const std::string& name, const std::string& value) {
  // Recordings are numbered in the folder they are written to, so that a new
  // one never overwrites an older one and -playnum finds what -recnum wrote.
  const std::string demoFolder = GetAppDataFolder();
  auto inDemoFolder = [&](const std::string& file) {
    // Names that are already absolute are kept as they are.
    return IsAbsoluteFileName(file) ? file : demoFolder + file;
  };

  if (name == "-play") {
    playingDemo = true;
    recordingDemo = false;
  } else if (name == "-recnum") {
    int keep = ReadDecimal(value);
    // A missing or non-positive count keeps 5 recordings.
    if (keep < 1) keep = 5;
    const int highest = ScanNumberedDemos(demoFolder, demoBaseName, keep, true);
    // The new recording takes the next number: when the highest found is 7, it is written as
    // number 8.
    demoFileName = inDemoFolder(NumberedDemoName(demoBaseName, highest + 1));
    recordingDemo = true;
    playingDemo = false;
  } else if (name == "-playnum") {
    // Counts back from the newest: -playnum 1 plays the highest number, and -playnum 3 plays the
    // highest minus 2.
    int age = ReadDecimal(value) - 1;
    if (age < 0) age = 0;
    const int highest = ScanNumberedDemos(demoFolder, demoBaseName, 0, false);
    demoFileName = inDemoFolder(NumberedDemoName(demoBaseName, highest - age));
    recordingDemo = false;
    playingDemo = true;
  } else if (name == "-record") {
    recordingDemo = true;
    playingDemo = false;
  } else if (name == "-demofile") {
    demoFileName = inDemoFolder(value);
  } else if (name == "-screensaver") {
    screensaverMode = true;
  } else if (name == "-changedir") {
    changeDir = value;
  } else {
    ShowFatalErrorW(LookUpString("INVALID_COMMANDLINE_PARAM", L"Invalid command line parameter: ") +
                    WidenString(name));
    ExitProcess(0);
  }
}

// Without notification the second instance keeps running; with it, the first instance gets the
// broadcast and this one exits.
void KavoAppBase::OnSecondInstance() {
  if (!notifyOtherInstance) return;
  platform::PostMessage(platform::HWND_BROADCAST, notifyMessage, 0, 0);
  ExitProcess(0);
}

// Acts only on code 0: a minimised window is restored first, then brought to the front.
void KavoAppBase::RaiseAppWindow(std::uintptr_t code, std::intptr_t /*data*/) {
  if (code != 0 || !mainWindow) return;
  if (platform::IsIconic(mainWindow)) platform::ShowWindow(mainWindow, platform::SW_RESTORE);
  platform::SetForegroundWindow(mainWindow);
}

}  // namespace Kavo
