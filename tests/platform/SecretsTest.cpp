// Passwords at rest and the per-user key they are sealed with.

#include "RuntimeError.h"
#include "Secrets.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::ErrorNumber;

namespace {

// Each test gets a configuration folder of its own, with no key in it yet.
class Secrets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

    static mode_t modeOf(const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    QString keyFolder() const { return config.path() + QStringLiteral("/orvane"); }

    QTemporaryDir config;
    QByteArray saved;
};

TEST_F(Secrets, ProtectedValuesRoundTripAndPlainValuesPassThrough) {
    const QString sealed = ProtectSecret(QStringLiteral("pässwörd"));
    EXPECT_TRUE(IsProtectedSecret(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("pässwörd")));
    EXPECT_NE(sealed, ProtectSecret(QStringLiteral("pässwörd")));  // a fresh nonce each time
    EXPECT_EQ(UnprotectSecret(sealed), QStringLiteral("pässwörd"));
    EXPECT_EQ(UnprotectSecret(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(ProtectSecret(QString()), QString());

    EXPECT_EQ(SecretKeyFilePath(), keyFolder() + QStringLiteral("/secret.key"));
    EXPECT_EQ(modeOf(SecretKeyFilePath()), 0600u);
    EXPECT_EQ(modeOf(keyFolder()), 0700u);
    // Nothing but the key is left in its folder.
    EXPECT_EQ(QDir(keyFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("secret.key")});
}

TEST_F(Secrets, DamagedValuesAreRefused) {
    QString sealed = ProtectSecret(QStringLiteral("abc"));
    // A character well inside the base64 text (the last ones may be padding bits).
    const qsizetype at = qsizetype(sizeof(kProtectedMarker)) + 10;
    sealed[at] = sealed.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_NE(ErrorNumber([&] { UnprotectSecret(sealed); }), 0);
    EXPECT_NE(ErrorNumber([&] { UnprotectSecret(QLatin1String(kProtectedMarker) + QStringLiteral("AAAA")); }), 0);
}

// Starts the sealing program with its input on the read end of a pipe and
// its output in a file; it seals once that pipe is closed.
pid_t startSealing(int input, const QString& password, const QString& output, const QString& configHome) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    const QByteArray out = QFile::encodeName(output);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray program(ORV_SEAL_CHILD);
    const QByteArray word = password.toUtf8();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(word.constData()), nullptr};
    QList<QByteArray> env{"XDG_CONFIG_HOME=" + QFile::encodeName(configHome)};
    for (const QString& e : QProcessEnvironment::systemEnvironment().toStringList())
        if (!e.startsWith(QLatin1String("XDG_CONFIG_HOME="))) env << e.toUtf8();
    std::vector<char*> envp;
    for (QByteArray& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Two programs that start at once on a machine without a key: whatever each
// of them sealed opens with the key on disk afterwards.
TEST_F(Secrets, TwoProgramsSealingAtOnceShareOneKey) {
    for (int round = 1; round <= 12; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir fresh;
        ASSERT_TRUE(fresh.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fresh.path()));

        // Both wait on one pipe and are let go together when it closes.
        // The pipe is closed on exec, so no program keeps its write end.
        int gate[2];
        ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
        const QString passwords[2] = {QStringLiteral("first %1").arg(round), QStringLiteral("second %1").arg(round)};
        const QString outputs[2] = {fresh.filePath(QStringLiteral("out1")), fresh.filePath(QStringLiteral("out2"))};
        pid_t pids[2];
        for (int i = 0; i < 2; ++i) pids[i] = startSealing(gate[0], passwords[i], outputs[i], fresh.path());
        ::close(gate[0]);
        ::close(gate[1]);
        for (int i = 0; i < 2; ++i) {
            ASSERT_GT(pids[i], 0);
            int status = 0;
            ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
            const QString sealed = QString::fromUtf8(testsupport::ReadFile(outputs[i])).trimmed();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sealed.toStdString();
            QString opened;
            EXPECT_EQ(ErrorNumber([&] { opened = UnprotectSecret(sealed); }), 0) << "program " << i + 1;
            EXPECT_EQ(opened, passwords[i]);
        }
        EXPECT_EQ(QDir(fresh.path() + QStringLiteral("/orvane")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("secret.key")});
    }
}

TEST_F(Secrets, AKeyOthersCanReadIsMadePrivateAndStillUsed) {
    ASSERT_TRUE(QDir().mkpath(keyFolder()));
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    for (int i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 7 + 1);
    testsupport::WriteFile(SecretKeyFilePath(), key);
    ASSERT_EQ(::chmod(QFile::encodeName(SecretKeyFilePath()).constData(), 0644), 0);

    const QString sealed = ProtectSecret(QStringLiteral("s3cret"));
    EXPECT_EQ(modeOf(SecretKeyFilePath()), 0600u);
    EXPECT_EQ(testsupport::ReadFile(SecretKeyFilePath()), key);  // the same key, not a new one
    EXPECT_EQ(UnprotectSecret(sealed), QStringLiteral("s3cret"));
}

TEST_F(Secrets, AKeyThatIsALinkOrDamagedIsRefused) {
    ASSERT_TRUE(QDir().mkpath(keyFolder()));
    const QString elsewhere = config.path() + QStringLiteral("/elsewhere.key");
    testsupport::WriteFile(elsewhere, QByteArray(crypto_secretbox_KEYBYTES, 'k'));
    ASSERT_TRUE(QFile::link(elsewhere, SecretKeyFilePath()));
    try {
        ProtectSecret(QStringLiteral("x"));
        ADD_FAILURE() << "a linked key was used";
    } catch (const RuntimeError& e) {
        EXPECT_TRUE(e.Description().contains(QStringLiteral("symbolic link"))) << e.Description().toStdString();
    }
    EXPECT_NE(ErrorNumber([] { UnprotectSecret(QLatin1String(kProtectedMarker) + QString(80, QLatin1Char('A'))); }), 0);
    // The link and its target are left as they were.
    EXPECT_TRUE(QFileInfo(SecretKeyFilePath()).isSymLink());
    EXPECT_EQ(testsupport::ReadFile(elsewhere), QByteArray(crypto_secretbox_KEYBYTES, 'k'));

    // A key of the wrong length is damaged and is never replaced.
    ASSERT_TRUE(QFile::remove(SecretKeyFilePath()));
    testsupport::WriteFile(SecretKeyFilePath(), "short");
    EXPECT_NE(ErrorNumber([] { ProtectSecret(QStringLiteral("x")); }), 0);
    EXPECT_EQ(testsupport::ReadFile(SecretKeyFilePath()), QByteArray("short"));
}

}  // namespace
