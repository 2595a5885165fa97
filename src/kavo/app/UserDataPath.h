#pragma once
// The per-user data path: the user's application-data folder followed directly
// by a subfolder the application names ("\Maker\Title\"), built once and then
// fixed for the run. Empty until an application object exists and the
// subfolder is set; callers then build paths relative to the current folder.
#include <string>

namespace Kavo {

void SetUserDataSubfolder(const char* subfolder);
const std::string& GetUserDataPath();

// The application object reports its lifetime here; the path is not built
// while no application exists.
void SetUserDataPathApplicationExists(bool exists);

// Where the user's application-data folder is looked up; tests replace it.
// The default gives $XDG_DATA_HOME, else $HOME/.local/share, creating it when
// missing, or "" when neither is known.
using AppDataFolderQuery = std::string (*)();
void SetAppDataFolderQuery(AppDataFolderQuery query);
std::string DefaultAppDataFolderQuery();

// Forgets the built path and the subfolder (tests only).
void ResetUserDataPathForTests();

}  // namespace Kavo
