#include "update/update_check.h"

#include "base/app_bitmap.h"
#include "base/app_names.h"
#include "base/settings.h"
#include "update/nupdate.h"
#include "update/update_settings.h"

int CheckForUpdate(int atStartup, Settings& settings) {
    NUpdate update(wxString::FromUTF8(UpdateBaseUrl()), "download/", kAppName, kAppVersion,
                   atStartup == 0 ? 1 : 0);
    update.SetLanguage(settings.language);
    if (appBitmap) update.SetBitmap(*appBitmap);

    switch (update.Check()) {
        case 0: return 0;
        case 1: return update.DownloadAndLaunch();
        case 2:
            update.OpenWebPage();
            return 2;
        case 3:
            settings.checkUpdateAtStartup = false;
            // On disk at once, as every other change of a setting: after a crash the offer
            // must not come back.
            SaveSettingsNow(settings);
            return 3;
        default: return -1;
    }
}
