// The program's entry.
#include "vetra/Log.h"
#include "vetra/lumaris/core/RunGame.h"

int main(int argc, char** argv) {
  // Before anything can log: every channel stays shut until the settings
  // file "<executable>.log.ini" opens it.
  vetra::set_global_log_level(7, -2147483647);
  return vetra::lumaris::run_game(argc, argv);
}
