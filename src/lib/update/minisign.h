// minisign signatures checked with libsodium: Ed25519 over the bytes themselves (legacy, "Ed")
// or over their BLAKE2b-512 hash (prehashed, "ED"), then the signature over the trusted comment.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace tallywise {

// Whether `signatureBase64` (base64 of a whole minisign signature file: untrusted comment,
// signature, trusted comment, global signature) signs exactly the whole content of the open file
// `fd` with the key of `publicKeyBase64` (base64 of a minisign public-key file: comment line,
// key line); yields the trusted comment, which the key signs together with the signature.
// A prehashed signature (minisign's default) is checked over the file read in pieces, so it is
// never held in memory; a legacy one needs the whole content at once and maps the file.
// Fails with "Invalid encoding in minisign data" (either text malformed, an unknown algorithm),
// "The signature was created with a different key than the one provided" (key ids differ),
// "The signature verification failed" (the bytes or the trusted comment do not match), or the
// description of a failed read. Any thread.
Result<std::string> verifyMinisignFile(int fd, std::string_view signatureBase64, std::string_view publicKeyBase64);

}  // namespace tallywise
