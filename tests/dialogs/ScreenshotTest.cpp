// Every dialog on a real X display (Xvfb), one screenshot each: this program
// runs itself again on that display to show them one after the other.

#include "DialogsFixture.h"

#include "DialogLayout.h"
#include "ListBox.h"
#include "ListView.h"
#include "Servers.h"
#include "fAccountProps.h"
#include "fContactProps.h"
#include "fContacts.h"
#include "fMessageFind.h"
#include "fProps.h"
#include "fSplash.h"
#include "mContacts.h"
#include "Database.h"
#include "Runtime.h"
#include "ThreeDCommand.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

constexpr char kShowVar[] = "ORV_DIALOGS_SHOW_UNTIL";
const QStringList kWindows = {QStringLiteral("accounts"), QStringLiteral("options"), QStringLiteral("contacts"),
                              QStringLiteral("contact-editor"), QStringLiteral("find"), QStringLiteral("splash")};

// Tells the parent that window `name` is on screen and waits until it has
// taken its picture.
void shown(const QString& name, const QString& until) {
    pump();
    std::printf("SHOWN %s\n", qPrintable(name));
    std::fflush(stdout);
    testsupport::WaitFor([&] { return QFile::exists(until + QLatin1Char('-') + name); }, std::chrono::seconds(60));
}

// Runs only in the child started below.
TEST(DialogsShown, OnTheDisplayOfTheParent) {
    const QString until = qEnvironmentVariable(kShowVar);
    if (until.isEmpty()) GTEST_SKIP() << "runs only as the child of the screenshot test";
    testsupport::ProgramFolder pf;
    testsupport::MsgBoxRecorder boxes;
    mMail::ResetForTesting();
    mMail::GlobalsDefaults();
    pf.exec(QStringLiteral("INSERT INTO Accounts (ID, Name, EmailAddress, MailServerAddres, SMTPServerAddress, MailUserName, "
                           "MailUserPassword, FTPAddress, FTPUserName, PortNumber, Description) VALUES "
                           "(1, 'Home', 'dana@example.org', 'pop.example.org', 'smtp.example.org', 'dana', 'x', "
                           "'ftp.example.org', 'dana', 21, 'The family account'), (2, 'Work', 'dana@work.example', "
                           "'', '', '', '', '', '', 21, '')"));
    for (int i = 1; i <= 12; ++i)
        pf.exec(QStringLiteral("INSERT INTO Contacts (ID, Name, EmailAddress1, City, Phone1) VALUES (?,?,?,?,?)"),
                {i, QStringLiteral("Contact number %1").arg(i), QStringLiteral("c%1@example.org").arg(i),
                 QStringLiteral("Haifa"), QStringLiteral("04-555-01%1").arg(i, 2, 10, QLatin1Char('0'))});
    mMail::AcountDefaultID = 1;

    {
        fAccountProps* w = fAccountProps::Instance();
        dialogstest::OnModal<fAccountProps>([&](fAccountProps* d) {
            d->move(20, 20);
            shown(QStringLiteral("accounts"), until);
            d->btnCancel->click();
        });
        w->exec();
        fAccountProps::Release();
    }
    {
        dialogstest::OnModal<fProps>([&](fProps* d) {
            d->move(20, 20);
            shown(QStringLiteral("options"), until);
            d->close();
        });
        fProps::Instance()->exec();
    }
    {
        fContacts picker;
        dialogstest::OnModal<fContacts>([&](fContacts* d) {
            d->move(20, 20);
            d->lstOptional->SetSelected(1, true);
            d->lstOptional->SetSelected(2, true);
            d->btnOptAdd->click();
            shown(QStringLiteral("contacts"), until);
            d->btnCancel->click();
        });
        picker.mShow(QString(), QString());
    }
    {
        auto db = Database::Open(pf.databasePath());
        ContactsRecordset rs(*db);
        rs.MoveFirst();
        fContactProps editor;
        editor.oRS = &rs;
        dialogstest::OnModal<fContactProps>([&](fContactProps* d) {
            d->move(20, 20);
            shown(QStringLiteral("contact-editor"), until);
            d->btnExit->click();
        });
        editor.exec();
    }
    {
        ListView list;
        list.AddColumn(QStringLiteral("FROM"), QStringLiteral("From"));
        list.AddColumn(QStringLiteral("SUBJECT"), QStringLiteral("Subject"));
        list.Add(QString(), QStringLiteral("ann@example.org")).SetSubItem(1, QStringLiteral("Hello"));
        fMessageFind find;
        find.oListViewControl = &list;
        find.txtFind->setText(QStringLiteral("hello"));
        find.move(20, 20);
        find.show();
        testsupport::WaitFor([&] { return find.isVisible(); });
        shown(QStringLiteral("find"), until);
    }
    {
        fSplash::Instance()->show();
        shown(QStringLiteral("splash"), until);
        fSplash::Release();
    }
}

TEST(Dialogs, ScreenshotsUnderXvfb) {
    if (!qEnvironmentVariableIsEmpty(kShowVar)) GTEST_SKIP();
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir dir;
    const QString until = dir.filePath(QStringLiteral("taken"));
    QProcess child;
    QProcessEnvironment env = x.environment();
    env.insert(QString::fromLatin1(kShowVar), until);
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DialogsShown.*")});
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    QByteArray out;
    for (const QString& name : kWindows) {
        const QByteArray line = "SHOWN " + name.toLatin1() + "\n";
        const bool ok = testsupport::WaitFor([&] {
            out += child.readAllStandardOutput();
            return out.contains(line) || child.state() == QProcess::NotRunning;
        }, std::chrono::seconds(60));
        ASSERT_TRUE(ok && out.contains(line)) << name.toStdString() << out.toStdString()
                                              << child.readAllStandardError().toStdString();
        EXPECT_TRUE(x.screenshot(folder + QStringLiteral("/dialog-") + name + QStringLiteral(".png")));
        QFile(until + QLatin1Char('-') + name).open(QIODevice::WriteOnly);
    }
    EXPECT_TRUE(testsupport::WaitFor([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
}

}  // namespace

namespace {

// Every caption fits its control at the font in use, and every control lies
// inside its window.
TEST(Dialogs, EveryCaptionFitsItsControl) {
    testsupport::ProgramFolder pf;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<fContacts>());
    windows.push_back(std::make_unique<fContactProps>());
    windows.push_back(std::make_unique<fMessageFind>());
    QList<QWidget*> all;
    for (const auto& w : windows) all << w.get();
    all << fAccountProps::Instance() << fProps::Instance();
    for (QWidget* w : all) {
        EXPECT_DOUBLE_EQ(DialogLayout::WideningNeeded(w), 1.0) << w->objectName().toStdString();
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isHidden())
                EXPECT_TRUE(w->rect().contains(child->geometry()))
                    << w->objectName().toStdString() << " " << child->objectName().toStdString();
    }
    fAccountProps::Release();
}

}  // namespace
