#include "kavo/app/UserDataPath.h"

#include "kavo/app/CommonUtils.h"

#include "platform/Folders.h"

namespace Kavo {

namespace {

std::string gSubfolder;
std::string gCachedPath;
bool gApplicationExists = false;
AppDataFolderQuery gQuery = &DefaultAppDataFolderQuery;

}  // namespace

std::string DefaultAppDataFolderQuery() {
    const std::string folder = platform::user_data_folder();
    if (folder.empty()) return std::string();
    // The folder is created when it is missing, as the system's look-up does.
    CreateDirectories(folder);
    return FileExists(folder) ? folder : std::string();
}

void SetUserDataSubfolder(const char* subfolder) { gSubfolder = subfolder != nullptr ? subfolder : ""; }

const std::string& GetUserDataPath() {
    if (!gCachedPath.empty() || !gApplicationExists) return gCachedPath;
    if (gSubfolder.empty()) return gCachedPath;
    const std::string folder = gQuery != nullptr ? gQuery() : std::string();
    if (folder.empty()) return gCachedPath;
    // No separator is added: the subfolder starts with one.
    gCachedPath = folder + gSubfolder;
    return gCachedPath;
}

void SetUserDataPathApplicationExists(bool exists) { gApplicationExists = exists; }

void SetAppDataFolderQuery(AppDataFolderQuery query) { gQuery = query; }

void ResetUserDataPathForTests() {
    gSubfolder.clear();
    gCachedPath.clear();
}

}  // namespace Kavo
