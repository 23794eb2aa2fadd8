#pragma once

// What the tests of the FTP operations share: one real FTP server for the
// program, the current account pointed at it, a dial-up component that counts
// its calls, and a recorder of ShowState reports.

#include "FtpSuiteServer.h"
#include "TestSupport.h"
#include "XTFtp.h"
#include "cMail.h"
#include "mMail.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ftpops {

inline const QString kUser = QStringLiteral("transfer");
inline const QString kPassword = QStringLiteral("pw-Fl0w#9");

class CountingDialUp : public DialUpConnection {
public:
    int asked = 0;
    bool online = true;
    void SetConnected(bool&) override { ++asked; }
    bool IsConnected() const override { return online; }
};

struct Report {
    QString text;
    qint64 size = 0;
    qint64 bytes = 0;
    int percent = 0;
    bool complete = false;
};

// Every ShowState report of one instance, in order.
class Reports {
public:
    explicit Reports(cMail& mail) {
        QObject::connect(&mail, &cMail::ShowState, &m_context,
                         [this](const QString& t, qint64 size, qint64 bytes, int percent, bool complete) {
                             list.push_back({t, size, bytes, percent, complete});
                             if (onReport) onReport(list.back());
                         });
        QObject::connect(&mail, &cMail::FTPTransferEnded, &m_context, [this](bool ok, const QString& error) {
            ended.push_back({ok, error, list.size()});
        });
    }
    std::vector<Report> list;
    // Every FTPTransferEnded, with the number of reports that came before it.
    struct Ended {
        bool ok = false;
        QString error;
        size_t reportsBefore = 0;
    };
    std::vector<Ended> ended;
    std::function<void(const Report&)> onReport;

    void clear() {
        list.clear();
        ended.clear();
    }
    // One transfer's end: a single FTPTransferEnded with this outcome, right
    // before the single completion, which is the last report.
    void expectEnded(bool ok) const {
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].ok, ok) << ended[0].error.toStdString();
        EXPECT_EQ(ended[0].error.isEmpty(), ok) << ended[0].error.toStdString();
        ASSERT_EQ(completions(), 1);
        ASSERT_FALSE(list.empty());
        EXPECT_TRUE(list.back().complete);
        EXPECT_EQ(ended[0].reportsBefore, list.size() - 1);
        if (!ok) EXPECT_EQ(list.back().percent, 0);
    }
    int completions() const {
        int n = 0;
        for (const Report& r : list) n += r.complete;
        return n;
    }
    bool has(const QString& text) const {
        for (const Report& r : list)
            if (r.text == text) return true;
        return false;
    }
    bool startsWith(const QString& prefix) const {
        for (const Report& r : list)
            if (r.text.startsWith(prefix)) return true;
        return false;
    }
    bool mentions(const QString& needle) const {
        for (const Report& r : list)
            if (r.text.contains(needle)) return true;
        return false;
    }
    // The transfer reports (those with a size or bytes, or the completion).
    std::vector<Report> progress(const QString& caption) const {
        std::vector<Report> out;
        for (const Report& r : list)
            if (r.text.startsWith(caption) &&
                QRegularExpression(QStringLiteral("^\\d+ / \\d+$")).match(r.text.mid(caption.size())).hasMatch())
                out.push_back(r);
        return out;
    }

private:
    QObject m_context;
};

inline std::unique_ptr<testsupport::FtpServer>& ServerSlot() { return testsupport::FtpSuiteServerSlot(); }
inline testsupport::FtpServer& Server() { return testsupport::FtpSuiteServer(); }
using testsupport::RandomBytes;
inline QString FreshFolder(const QString& name) { return testsupport::FreshFtpFolder(name); }
inline QString OnDisk(const QString& remote) { return testsupport::FtpOnDisk(remote); }

// The server shared by the suite; the current account points at it.
class FtpOpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ServerSlot() = std::make_unique<testsupport::FtpServer>(kUser, kPassword); }
    static void TearDownTestSuite() { ServerSlot().reset(); }

    void SetUp() override {
        ASSERT_TRUE(Server().ok()) << Server().error().toStdString();
        mMail::ResetForTesting();
        auto dial = std::make_unique<CountingDialUp>();
        dialUp = dial.get();
        mMail::gDialUp = std::move(dial);
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(Server().port());
        mMail::FTPUserName = kUser;
        mMail::FTPPassword = kPassword;
        mMail::TimeOutFTP = 20;
    }
    void TearDown() override {
        mMail::gDialUp.reset();
        mMail::ResetForTesting();
    }

    // A session as a window holds it: an instance bound to its own control.
    struct Session {
        XTFtp control;
        cMail mail;
        Reports reports{mail};
        // The transfer window clears the progress caption; the main window keeps it.
        explicit Session(bool transferWindow) {
            mail.oFTPControl = &control;
            if (transferWindow) mail.sBytesTransferredCaption = QString();
        }
        bool run(int code, const QString& remote = QString(), const QString& local = QString(), bool inProgress = false) {
            return mail.FTPTransfer(code, remote, local, QVariant(), inProgress);
        }
    };
    static std::unique_ptr<Session> Browsing() { return std::make_unique<Session>(false); }
    static std::unique_ptr<Session> Transfer() { return std::make_unique<Session>(true); }

    CountingDialUp* dialUp = nullptr;
    QTemporaryDir local;
    QString localFile(const QString& name) const { return local.path() + QLatin1Char('/') + name; }
};

}  // namespace ftpops
