/*
 * Checks an Ed25519 signature over a file given by its descriptor. VerifyFileSignature decodes the
 * key and the signature with DecodeBase64, checks their lengths, maps the file and passes the
 * bytes to OpenSSL in one call. Each step that fails ends in false, so a caller can't tell an
 * unreadable file from a wrong signature.
 */
#include "update/signature_verifier.h"

#include <cctype>
#include <memory>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

constexpr size_t kEd25519KeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;

struct PkeyFree { void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); } };
struct MdCtxFree { void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); } };

// A read-only mapping of a whole file, unmapped when it goes.
class FileMapping {
public:
    // The descriptor is neither kept nor closed, so it stays the caller's. m_ok turns true only on
    // the two paths that leave usable contents; check ok() before data() and size().
    explicit FileMapping(int fd) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
        m_size = static_cast<size_t>(st.st_size);
        // mmap refuses a length of zero, so an empty file counts as mapped with m_data left null,
        // and the destructor then has nothing to unmap.
        if (m_size == 0) {
            m_ok = true;
            return;
        }
        void* data = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) return;
        m_data = data;
        m_ok = true;
    }
    ~FileMapping() {
        if (m_data) munmap(m_data, m_size);
    }
    // A copy would unmap the same pages a second time.
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool ok() const { return m_ok; }
    // An empty file still gets a valid pointer, to one static byte that must not be read because
    // size() is 0.
    const unsigned char* data() const {
        static const unsigned char empty = 0;
        return m_data ? static_cast<const unsigned char*>(m_data) : &empty;
    }
    size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_ok = false;
};

} // namespace

bool DecodeBase64(const std::string& text, std::string& bytes) {
    std::string clean;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    }
    // Padded base64 comes in groups of four characters; this also keeps back() below from being
    // called on an empty string.
    if (clean.empty() || clean.size() % 4 != 0) return false;
    size_t padding = 0;
    if (clean.back() == '=') ++padding;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++padding;
    // '=' only at the very end.
    if (clean.find('=') < clean.size() - padding) return false;

    std::string out(clean.size() / 4 * 3, '\0');
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off afterwards: a
    // 32-byte key is 44 characters with one '=', decodes to 33 bytes and is cut to 32.
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return false;
    out.resize(static_cast<size_t>(n) - padding);
    // Reached only on success, so a failed decode leaves the caller's `bytes` as it was.
    bytes.swap(out);
    return true;
}

bool VerifyFileSignature(int fd, const std::string& signatureBase64,
                         const std::string& publicKeyBase64) {
    std::string key, signature;
    if (!DecodeBase64(publicKeyBase64, key) || key.size() != kEd25519KeySize) return false;
    if (!DecodeBase64(signatureBase64, signature) || signature.size() != kEd25519SignatureSize)
        return false;

    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
    if (!pkey) return false;

    FileMapping file(fd);
    if (!file.ok()) return false;

    // Ed25519 signs the whole message in one pass: there is no streaming form.
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL rejects a
    // separate one.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // The result can also be 0 for a mismatch or negative for an error, so it is compared with 1
    // and not used as a truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), file.data(), file.size()) == 1;
}
