#include "base/startup_check_setting.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/app_names.h"
#include "base/config_store.h"
#include "base/settings.h"

bool TurnOffStartupCheck(const ConfigPaths& paths) {
    // Read afresh: the resident may have saved other changes since this program started.
    std::unique_ptr<ConfigStore> store(
        OpenConfigStore(kAppName, kVendorName, paths.userFile, paths.allUsersFile));
    // Only this entry is written from here; the others as the file holds them once the lock is
    // had, so that a write of the resident's or the help viewer's just before is kept whole.
    store->SetWrittenEntries(WrittenEntries::EntryOnly, StartupCheckEntryPath());
    Settings settings;
    LoadSettingsFrom(*store, settings);
    settings.checkUpdateAtStartup = false;
    wxConfigBase* previous = wxConfigBase::Set(store.release());
    StoreSettings(settings);
    std::string error;
    const bool written = CloseConfigStore(wxConfigBase::Set(previous), &error);
    if (!written) std::fprintf(stderr, "quietlight: %s\n", error.c_str());
    return written;
}

bool ReadStartupCheck(const ConfigPaths& paths, bool& check) {
    std::unique_ptr<ConfigStore> store(
        OpenConfigStore(kAppName, kVendorName, paths.userFile, paths.allUsersFile));
    if (!store->Problems().empty() || !store->MayWriteLocalFile()) return false;
    Settings settings;
    // A missing entry thus leaves the caller's value unchanged.
    settings.checkUpdateAtStartup = check;
    LoadSettingsFrom(*store, settings);
    check = settings.checkUpdateAtStartup;
    return true;
}
