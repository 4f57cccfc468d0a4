/*
 * Runs one update from the check to the installer's start. The check fills the document, and the
 * offer, the download and the start all work from that same document. Each step leads to the next
 * on one result only; its other results end the run and are returned unchanged.
 */
#include "update/update_run.h"

#include <wx/utils.h>

#include "base/app_names.h"
#include "ui/app_bitmap.h"
#include "update/installer_download.h"
#include "update/installer_start.h"
#include "update/update_check.h"
#include "update/update_offer.h"
#include "update/update_settings.h"
#include "update/update_site.h"

UpdateResult RunUpdate(UpdateCheckKind kind, int language) {
    const UpdateSite site(wxString::FromUTF8(UpdateBaseUrl()), kAppName, language);
    UpdateDocument document;
    const UpdateResult checked = UpdateCheck(kind, site, kAppName, kAppVersion).Run(document);
    if (checked != UpdateResult::NewerVersions) return checked;

    UpdateOffer offer(kind, kAppName, kAppVersion);
    offer.SetUpdatesFromPackageManager(UpdatesFromPackageManager());
    // Without a program picture the offer keeps the layout's built-in one.
    if (appBitmap) offer.SetBitmap(*appBitmap);
    const UpdateResult choice = offer.Ask(document);
    // Opening the page does not end the run by itself: the next line returns the choice.
    if (choice == UpdateResult::GoToWebsite) wxLaunchDefaultBrowser(site.WebPageUrl(), 0);
    if (choice != UpdateResult::Install) return choice;

    // Its offer has no Install button; nothing else may fetch an installer for it either.
    if (UpdatesFromPackageManager()) return UpdateResult::NotStarted;
    InstallerDownload download(site, UpdatePublicKey());
    const UpdateResult downloaded = download.Run(document);
    if (downloaded != UpdateResult::Downloaded) return downloaded;
    return StartInstaller(download.Path(), document);
}
