// The least form of the game's start: the framework's application object with
// the game's size, names and settings key. The game's own application class
// and screens take over this file's work as they land.
#include "vetra/lumaris/core/RunGame.h"

#include "kavo/app/CommandLine.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/app/UserDataPath.h"
#include "platform/Platform.h"

namespace vetra {
namespace lumaris {
namespace {

class GameApp : public Kavo::KavoAppBase {
public:
  GameApp() {
    width = 800;
    height = 600;
    vsyncUpdates = true;
    autoTest3D = true;
    companyName = "Vetrawerks";
    productName = "Glimmerdell";
    productVersion = "1.003";
    title = L"Glimmerdell";
    registryKey = companyName + "\\" + productName;
  }
};

}  // namespace

int run_game(int argc, char** argv) {
  Kavo::SetProcessCommandLine(argc, argv);
  Kavo::SetUserDataSubfolder("\\Vetrawerks\\Lumaris2\\");
  {
    GameApp app;
    app.Init();
    app.Start();
  }
  platform::ShutdownPlatform();
  return 0;
}

}  // namespace lumaris
}  // namespace vetra
