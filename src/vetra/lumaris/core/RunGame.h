#pragma once
// The program's run: builds the application object and runs it until the
// player closes the window. Returns the process exit code.

namespace vetra {
namespace lumaris {

int run_game(int argc, char** argv);

}  // namespace lumaris
}  // namespace vetra
