#include "update/update_check.h"

#include "base/app_names.h"
#include "ui/app_bitmap.h"
#include "update/update_settings.h"
#include "update/updater.h"

UpdateResult CheckForUpdate(UpdateCheckKind kind, int language) {
    Updater update(wxString::FromUTF8(UpdateBaseUrl()), "download/", kAppName, kAppVersion, kind);
    update.SetLanguage(language);
    update.SetUpdatesFromPackageManager(UpdatesFromPackageManager());
    if (appBitmap) update.SetBitmap(*appBitmap);

    switch (update.Check()) {
        case OfferChoice::NoOffer:
        case OfferChoice::Later: break;
        case OfferChoice::Install:
            if (update.DownloadAndLaunch() == InstallerOutcome::Started)
                return UpdateResult::InstallerStarted;
            break;
        case OfferChoice::GoToWebsite:
            update.OpenWebPage();
            break;
        case OfferChoice::DontAskAgain: return UpdateResult::StartupCheckOff;
    }
    return UpdateResult::KeepRunning;
}
