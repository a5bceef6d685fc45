// sign-update: makes the publisher's Ed25519 key pair and signs installers for the update
// control, which starts a downloaded installer only when "<installer>.sig" beside it on the
// server holds the 64-byte signature of the whole file by the key in its "PublisherKey"
// setting.
//
//   sign-update keygen SECRET-KEY-FILE     writes a new secret key (0600, never overwrites one)
//                                          and prints the public key in base64
//   sign-update public SECRET-KEY-FILE     prints the public key of a secret key again
//   sign-update sign SECRET-KEY-FILE FILE  writes FILE.sig
//
// The secret key stays with whoever publishes releases; it never goes into the repository.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: sign-update keygen SECRET-KEY-FILE\n"
                         "       sign-update public SECRET-KEY-FILE\n"
                         "       sign-update sign SECRET-KEY-FILE FILE\n");
    return 2;
}

int failure(const std::string &what) {
    std::fprintf(stderr, "sign-update: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

bool writeAll(int fd, const unsigned char *bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool readExactly(const char *path, unsigned char *bytes, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t got = 0;
    while (got < size) {
        const ssize_t count = ::read(fd, bytes + got, size - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<size_t>(count);
    }
    unsigned char extra = 0;
    const bool exact = got == size && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    if (!exact) errno = EINVAL;
    return exact;
}

void printPublicKey(const unsigned char *publicKey) {
    char
        text[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof(text), publicKey, crypto_sign_PUBLICKEYBYTES,
                      sodium_base64_VARIANT_ORIGINAL);
    std::printf("%s\n", text);
}

int makeKeys(const char *secretPath) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const int fd = ::open(secretPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failure(secretPath);
    const bool written = writeAll(fd, secretKey, sizeof(secretKey)) && ::fsync(fd) == 0;
    sodium_memzero(secretKey, sizeof(secretKey));
    if (::close(fd) != 0 || !written) {
        ::unlink(secretPath);
        return failure(secretPath);
    }
    printPublicKey(publicKey);
    return 0;
}

int showPublicKey(const char *secretPath) {
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!readExactly(secretPath, secretKey, sizeof(secretKey))) return failure(secretPath);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_ed25519_sk_to_pk(publicKey, secretKey);
    sodium_memzero(secretKey, sizeof(secretKey));
    printPublicKey(publicKey);
    return 0;
}

int signFile(const char *secretPath, const char *filePath) {
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!readExactly(secretPath, secretKey, sizeof(secretKey))) return failure(secretPath);
    const int fd = ::open(filePath, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return failure(filePath);
    const size_t size = static_cast<size_t>(status.st_size);
    void *bytes = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return failure(filePath);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, static_cast<const unsigned char *>(bytes), size,
                         secretKey);
    sodium_memzero(secretKey, sizeof(secretKey));
    if (bytes != nullptr) ::munmap(bytes, size);
    ::close(fd);

    const std::string signaturePath = std::string(filePath) + ".sig";
    const int out = ::open(signaturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return failure(signaturePath);
    const bool written = writeAll(out, signature, sizeof(signature));
    if (::close(out) != 0 || !written) return failure(signaturePath);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (sodium_init() < 0) {
        std::fprintf(stderr, "sign-update: libsodium did not start\n");
        return 1;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) return makeKeys(argv[2]);
    if (command == "public" && argc == 3) return showPublicKey(argv[2]);
    if (command == "sign" && argc == 4) return signFile(argv[2], argv[3]);
    return usage();
}
