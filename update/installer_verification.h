#pragma once
// Accepting a downloaded installer: only the maker's file, and only ours, becomes runnable.

#include <string>

// Verifies the file at `path` against `signatureBase64` and the key `publicKeyBase64` (see
// VerifyFileSignature) and, only when it is the maker's, makes it executable for its owner
// (mode 0700). Refused, and left as it is: a symbolic link (even to a signed file), anything
// but a regular file, a file of another user, a file that does not verify.
bool VerifyAndMarkExecutable(const std::string& path, const std::string& signatureBase64,
                             const std::string& publicKeyBase64);
