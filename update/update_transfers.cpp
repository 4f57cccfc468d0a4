/*
 * Both transfers start from one shared base, so the CA bundle, connect limit and session-end stop
 * apply to each.
 */
#include "update/update_transfers.h"

#include "base/early_signals.h"
#include "update/update_settings.h"

namespace {

DownloadOptions UpdateTransfer() {
    DownloadOptions options;
    options.caBundle = UpdateCaBundle();
    options.connectTimeoutSeconds = 30;
    options.stop = SessionEndSignalled;
    return options;
}

} // namespace

DownloadOptions UpdateDocumentTransfer() {
    DownloadOptions options = UpdateTransfer();
    options.timeoutSeconds = 30;
    options.maxBytes = kUpdateDocumentMaxBytes;
    return options;
}

DownloadOptions InstallerTransfer() {
    DownloadOptions options = UpdateTransfer();
    // No limit on the whole transfer; only a stall, failed connection or session end cuts it
    // short.
    options.timeoutSeconds = 0;
    options.stallSeconds = 30;
    return options;
}
