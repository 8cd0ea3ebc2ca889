#include "minisign.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tallywise {
namespace {

constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kOtherKey = "The signature was created with a different key than the one provided";
constexpr std::string_view kVerificationFailed = "The signature verification failed";

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kKeyIdBytes = 8;
using KeyId = std::array<unsigned char, kKeyIdBytes>;

struct PublicKey {
  KeyId id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
  bool prehashed = false;
  KeyId keyId{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trustedComment;  // without its prefix
  std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
};

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text) {
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The text's lines, each without its "\n" or "\r\n"; a last line without a line feed counts.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

template <std::size_t N>
void copyInto(std::array<unsigned char, N>& to, const std::vector<unsigned char>& from, std::size_t at) {
  std::copy(from.begin() + static_cast<std::ptrdiff_t>(at), from.begin() + static_cast<std::ptrdiff_t>(at + N), to.begin());
}

std::optional<PublicKey> readPublicKey(std::string_view base64) {
  const auto file = decodeBase64(base64);
  if (!file) return std::nullopt;
  const std::vector<std::string_view> text = lines({reinterpret_cast<const char*>(file->data()), file->size()});
  if (text.size() < 2 || !text[0].starts_with(kUntrustedPrefix)) return std::nullopt;
  const auto key = decodeBase64(text[1]);
  if (!key || key->size() != kAlgorithmBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' ||
      (*key)[1] != 'd') {
    return std::nullopt;
  }
  PublicKey result;
  copyInto(result.id, *key, kAlgorithmBytes);
  copyInto(result.key, *key, kAlgorithmBytes + kKeyIdBytes);
  return result;
}

std::optional<Signature> readSignature(std::string_view base64) {
  const auto file = decodeBase64(base64);
  if (!file) return std::nullopt;
  const std::vector<std::string_view> text = lines({reinterpret_cast<const char*>(file->data()), file->size()});
  if (text.size() < 4 || !text[0].starts_with(kUntrustedPrefix) || !text[2].starts_with(kTrustedPrefix)) {
    return std::nullopt;
  }
  const auto signature = decodeBase64(text[1]);
  const auto global = decodeBase64(text[3]);
  if (!signature || signature->size() != kAlgorithmBytes + kKeyIdBytes + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES || (*signature)[0] != 'E' ||
      ((*signature)[1] != 'd' && (*signature)[1] != 'D')) {
    return std::nullopt;
  }
  Signature result;
  result.prehashed = (*signature)[1] == 'D';
  copyInto(result.keyId, *signature, kAlgorithmBytes);
  copyInto(result.signature, *signature, kAlgorithmBytes + kKeyIdBytes);
  result.trustedComment = text[2].substr(kTrustedPrefix.size());
  copyInto(result.globalSignature, *global, 0);
  return result;
}

bool verified(const std::array<unsigned char, crypto_sign_BYTES>& signature, const unsigned char* message,
              std::size_t length, const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), message, length, key.key.data()) == 0;
}

// Whether the key's global signature covers the signature and its trusted comment, so that
// neither can be swapped.
bool trustedCommentHolds(const Signature& signature, const PublicKey& key) {
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  return verified(signature.globalSignature, global.data(), global.size(), key);
}

using Hash = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

// Reads the signature and the key, then asks `signsMessage` whether the signature signs the
// message; yields the trusted comment.
template <class SignsMessage>
Result<std::string> verifyWith(std::string_view signatureBase64, std::string_view publicKeyBase64,
                               SignsMessage&& signsMessage) {
  if (sodium_init() < 0) return Failure{"the signature library cannot start"};
  const std::optional<PublicKey> key = readPublicKey(publicKeyBase64);
  const std::optional<Signature> signature = readSignature(signatureBase64);
  if (!key || !signature) return Failure{std::string(kInvalidEncoding)};
  if (key->id != signature->keyId) return Failure{std::string(kOtherKey)};
  Result<bool> good = signsMessage(*signature, *key);
  if (!good.ok()) return Failure{good.error()};
  if (!good.value() || !trustedCommentHolds(*signature, *key)) return Failure{std::string(kVerificationFailed)};
  return signature->trustedComment;
}

constexpr std::size_t kReadPiece = 1 << 16;

// The BLAKE2b-512 hash of the whole file, read in pieces from its start.
Result<Hash> hashFile(int fd) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> piece(kReadPiece);
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, piece.data(), piece.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{std::string(std::strerror(errno))};
    if (got == 0) break;
    crypto_generichash_update(&state, piece.data(), static_cast<unsigned long long>(got));
    at += got;
  }
  Hash hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

}  // namespace

Result<std::string> verifyMinisignFile(int fd, std::string_view signatureBase64, std::string_view publicKeyBase64) {
  return verifyWith(signatureBase64, publicKeyBase64, [&](const Signature& signature, const PublicKey& key) -> Result<bool> {
    if (signature.prehashed) {
      Result<Hash> hash = hashFile(fd);
      if (!hash.ok()) return Failure{hash.error()};
      return verified(signature.signature, hash.value().data(), hash.value().size(), key);
    }
    // The legacy algorithm signs the bytes themselves.
    struct stat status {};
    if (fstat(fd, &status) != 0) return Failure{std::string(std::strerror(errno))};
    const auto size = static_cast<std::size_t>(status.st_size);
    static constexpr unsigned char kNothing = 0;
    if (size == 0) return verified(signature.signature, &kNothing, 0, key);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return Failure{std::string(std::strerror(errno))};
    const bool good = verified(signature.signature, static_cast<const unsigned char*>(mapped), size, key);
    munmap(mapped, size);
    return good;
  });
}

}  // namespace tallywise
