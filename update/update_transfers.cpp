#include "update/update_transfers.h"

#include "base/early_signals.h"
#include "update/update_settings.h"

namespace {

NCurlOptions UpdateTransfer() {
    NCurlOptions options;
    options.caBundle = UpdateCaBundle();
    options.connectTimeoutSeconds = 30;
    options.stop = SessionEndSignalled;
    return options;
}

} // namespace

NCurlOptions UpdateDocumentTransfer() {
    NCurlOptions options = UpdateTransfer();
    options.timeoutSeconds = 30;
    options.maxBytes = kUpdateDocumentMaxBytes;
    return options;
}

NCurlOptions InstallerTransfer() {
    NCurlOptions options = UpdateTransfer();
    options.timeoutSeconds = 0;
    options.stallSeconds = 30;
    return options;
}
