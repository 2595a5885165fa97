#include "kavo/app/UserDataPath.h"

#include "kavo/app/CommonUtils.h"

#include <cstdlib>

namespace Kavo {

namespace {

std::string gSubfolder;
std::string gCachedPath;
bool gApplicationExists = false;
AppDataFolderQuery gQuery = &DefaultAppDataFolderQuery;

}  // namespace

std::string DefaultAppDataFolderQuery() {
    std::string folder;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') return std::string();
        folder = std::string(home) + "/.local/share";
    }
    CreateDirectories(folder);
    if (!FileExists(folder)) return std::string();
    return RemoveTrailingSlash(folder);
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
