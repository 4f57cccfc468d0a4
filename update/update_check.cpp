#include "update/update_check.h"

#include "base/app_bitmap.h"
#include "base/app_names.h"
#include "base/settings.h"
#include "update/update_settings.h"
#include "update/updater.h"

AfterUpdateCheck CheckForUpdate(UpdateCheckKind kind, Settings& settings) {
    Updater update(wxString::FromUTF8(UpdateBaseUrl()), "download/", kAppName, kAppVersion, kind);
    update.SetLanguage(settings.language);
    if (appBitmap) update.SetBitmap(*appBitmap);

    switch (update.Check()) {
        case OfferChoice::NoOffer:
        case OfferChoice::Later: break;
        case OfferChoice::Install:
            if (update.DownloadAndLaunch() == InstallerOutcome::Started)
                return AfterUpdateCheck::Quit;
            break;
        case OfferChoice::GoToWebsite:
            update.OpenWebPage();
            break;
        case OfferChoice::DontAskAgain:
            settings.checkUpdateAtStartup = false;
            // On disk at once, as every other change of a setting: after a crash the offer
            // must not come back.
            SaveSettingsNow(settings);
            break;
    }
    return AfterUpdateCheck::KeepRunning;
}
