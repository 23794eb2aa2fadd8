/*
 * Seals passwords with libsodium's secretbox under one key per user and opens them again.
 * ProtectSecret and UnprotectSecret start the library first and then read the key from disk on
 * each call; nothing is cached between calls. loadOrCreateKey opens the key file or has createKey
 * make it, and readKey checks the file's type, mode and length before the key is used. A sealed
 * value is the marker followed by the base64 of nonce, authentication tag and ciphertext, in that
 * order. Failures leave through fail() as a RuntimeError.
 */
#include "Secrets.h"

#include "RuntimeError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <sodium.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The failures raised here share this number, so only the description tells them apart.
constexpr int kErrSecret = 5;

[[noreturn]] void fail(const QString& why) { throw RuntimeError(kErrSecret, why); }

void ensureSodium() {
    // sodium_init returns 1 when the library is already running, so repeated calls are fine and
    // only a negative result is a failure.
    if (sodium_init() < 0) fail(QStringLiteral("The password protection library could not start"));
}

// Reads the key from an open key file. A file that others may read or write
// is made the owner's alone first.
QByteArray readKey(int fd, const QString& path) {
    struct stat st {};
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fail(QStringLiteral("The password key is not a plain file: %1").arg(path));
    // Example: mode 0644 has bits in 077, so it is set to 0644 & 0700 = 0600.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
        fail(QStringLiteral("The password key cannot be made private: %1").arg(path));
    // One byte more than a key, so that a file that is too long shows: it fills all 33 bytes and
    // fails the length test, as one shorter than 32 does.
    QByteArray key(crypto_secretbox_KEYBYTES + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, static_cast<size_t>(key.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(QStringLiteral("The password key cannot be read"));
        if (n == 0) break;
        got += n;
    }
    if (got != crypto_secretbox_KEYBYTES) fail(QStringLiteral("The password key is damaged"));
    key.truncate(got);
    return key;
}

// Writes a new key into a private file beside the key's place and links it
// there only when no key file exists. Returns false when one does (another
// program made it first): that one is the key.
bool createKey(const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) fail(QStringLiteral("The password key folder cannot be made"));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // The temporary file lies in the key's own folder because a hard link cannot cross file
    // systems. mkostemp writes the chosen name over the X's in this buffer, which link and unlink
    // then use.
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.secret.key-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // made 0600
    if (fd < 0) fail(QStringLiteral("The password key cannot be written"));
    // Removes only the temporary name; after a successful link the key file lives on under its own
    // name.
    const auto removeTemp = qScopeGuard([&] { ::unlink(temp.constData()); });
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Declared after key, so it runs before key is destroyed and wipes the bytes while the buffer
    // still exists.
    const auto forgetKey = qScopeGuard([&] { sodium_memzero(key.data(), static_cast<size_t>(key.size())); });
    const auto writeAll = [&key](int out) {
        // A short write counts as a failure, and fsync puts the bytes on disk before the file gets
        // its final name.
        return ::write(out, key.constData(), static_cast<size_t>(key.size())) == key.size() && ::fsync(out) == 0;
    };
    const bool written = writeAll(fd);
    ::close(fd);
    if (!written) fail(QStringLiteral("The password key cannot be written"));
    // The key appears whole or not at all, and never replaces one that is there.
    const QByteArray name = QFile::encodeName(path);
    // link fails with EEXIST when the name is taken, where a rename would replace the other
    // program's key.
    if (::link(temp.constData(), name.constData()) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) fail(QStringLiteral("The password key cannot be written"));
    // A file system without hard links: the file is made only when absent.
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno == EEXIST) return false;
    if (out < 0) fail(QStringLiteral("The password key cannot be written"));
    const bool done = writeAll(out);
    ::close(out);
    if (!done) fail(QStringLiteral("The password key cannot be written"));
    return true;
}

// The key on disk; made first when there is none. Two programs that start at
// once both end up with the one key that was made first.
QByteArray loadOrCreateKey() {
    const QString path = SecretKeyFilePath();
    const QByteArray name = QFile::encodeName(path);
    // Normally the first round finds no file and makes it, and the second reads it. The result of
    // createKey is not needed, because whichever program's key won is read from disk. The limit
    // ends the loop if the file keeps vanishing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            const auto closeFile = qScopeGuard([fd] { ::close(fd); });
            return readKey(fd, path);
        }
        if (errno == ELOOP)
            fail(QStringLiteral("The password key is a symbolic link and is not used: %1").arg(path));
        // Only a missing file leads on to createKey; with any other error the key may exist but be
        // unreadable.
        if (errno != ENOENT) fail(QStringLiteral("The password key cannot be read: %1").arg(path));
        createKey(path);
    }
    fail(QStringLiteral("The password key cannot be read: %1").arg(path));
}

}  // namespace

QString SecretKeyFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/orvane/secret.key");
}

bool IsProtectedSecret(const QString& stored) { return stored.startsWith(QLatin1String(kProtectedMarker)); }

// The marker is not looked for here, so a value that is already sealed would be sealed a second
// time; callers test with IsProtectedSecret first. An empty password returns before any key file
// is made.
QString ProtectSecret(const QString& plain) {
    if (plain.isEmpty()) return QString();
    ensureSodium();
    const QByteArray key = loadOrCreateKey();
    const QByteArray message = plain.toUtf8();
    // Holds the 24-byte nonce, the 16-byte tag and the ciphertext, which is as long as the
    // message. A 10-byte password gives 50 bytes, 68 characters of base64 and 77 with the marker.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under the same key, so each call draws a new one; the same password
    // therefore gives a different text each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(kProtectedMarker) + QString::fromLatin1(box.toBase64());
}

QString UnprotectSecret(const QString& stored) {
    if (!IsProtectedSecret(stored)) return stored;
    ensureSodium();
    // sizeof counts the marker's closing zero byte, hence the minus 1: 10 - 1 = 9 characters are
    // skipped.
    const QByteArray box = QByteArray::fromBase64(stored.mid(int(sizeof(kProtectedMarker)) - 1).toLatin1());
    // Keeps the lengths computed below from going negative; exactly 40 bytes would be a sealed
    // empty text.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        fail(QStringLiteral("A stored password is damaged"));
    const QByteArray key = loadOrCreateKey();
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified before anything is decrypted, so a changed value and a wrong key both
    // end here and cannot be told apart.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        fail(QStringLiteral("A stored password cannot be opened with this user's key"));
    const QString result = QString::fromUtf8(plain);
    // The result is a converted copy and is not touched by this; only the UTF-8 buffer is wiped.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return result;
}
