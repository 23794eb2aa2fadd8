#include "Secrets.h"

#include "RuntimeError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>
#include <sys/stat.h>

namespace {

constexpr int kErrSecret = 5;

[[noreturn]] void fail(const QString& why) { throw RuntimeError(kErrSecret, why); }

void ensureSodium() {
    if (sodium_init() < 0) fail(QStringLiteral("The password protection library could not start"));
}

QByteArray loadOrCreateKey() {
    const QString path = SecretKeyFilePath();
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("The password key cannot be read"));
        QByteArray key = f.readAll();
        if (key.size() != crypto_secretbox_KEYBYTES) fail(QStringLiteral("The password key is damaged"));
        return key;
    }
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) fail(QStringLiteral("The password key folder cannot be made"));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Create the file readable by its owner alone before a byte goes in.
    const mode_t old = ::umask(077);
    QSaveFile out(path);
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(key) == key.size() && out.commit();
    ::umask(old);
    if (!ok) fail(QStringLiteral("The password key cannot be written"));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return key;
}

}  // namespace

QString SecretKeyFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/orvane/secret.key");
}

bool IsProtectedSecret(const QString& stored) { return stored.startsWith(QLatin1String(kProtectedMarker)); }

QString ProtectSecret(const QString& plain) {
    if (plain.isEmpty()) return QString();
    ensureSodium();
    const QByteArray key = loadOrCreateKey();
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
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
    const QByteArray box = QByteArray::fromBase64(stored.mid(int(sizeof(kProtectedMarker)) - 1).toLatin1());
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        fail(QStringLiteral("A stored password is damaged"));
    const QByteArray key = loadOrCreateKey();
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        fail(QStringLiteral("A stored password cannot be opened with this user's key"));
    const QString result = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return result;
}
