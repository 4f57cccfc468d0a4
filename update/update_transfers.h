#pragma once
// How the update's two transfers may run: the trusted authorities of the build, their limits,
// and an end as soon as the session ends (a transfer holds up the event loop, so the
// session-end handler could not run until it was over).

#include "net/http_download.h"

// The update document: small, so it must come whole within 30 seconds and may not exceed
// 1 MiB (years of entries fit in a fraction of that).
constexpr int64_t kUpdateDocumentMaxBytes = 1 << 20;
DownloadOptions UpdateDocumentTransfer();

// The installer: any size and as long as it takes, but it fails when no byte came for 30
// seconds or the connection cannot be made within 30 seconds.
DownloadOptions InstallerTransfer();
