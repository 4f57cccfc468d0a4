#pragma once
// Checks that a file comes from the maker: an Ed25519 signature over the file's bytes, made
// with the maker's private key, verified with the public key built into the program.

#include <string>

// Decodes standard base64 (padding required, blanks and line breaks ignored); false for
// anything else.
bool DecodeBase64(const std::string& text, std::string& bytes);

// Whether `signatureBase64` is a valid Ed25519 signature of the whole content of the open file
// `fd`, by the key `publicKeyBase64` (its 32 raw bytes in base64). False for a malformed key or
// signature and for a file that cannot be read. The file is mapped, not copied into memory.
bool VerifyFileSignature(int fd, const std::string& signatureBase64,
                         const std::string& publicKeyBase64);
