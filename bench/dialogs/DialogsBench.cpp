// Two timings of the dialogs, each beside the least work that gives the same
// result, printed with their ratios (goal: 3 or less, and well under a second):
//  - the contacts picker opening on 10,000 contacts (database opened, rows
//    read, left list filled, window shown) beside the same rows read through
//    Database::OpenRecordset alone;
//  - Find Next over 10,000 message rows whose only hit is the last row
//    beside a plain loop over the same cells.
//
//   dialogs_bench [--short]      (a short run: 200 rows each)

#include "BenchSupport.h"
#include "Database.h"
#include "ListView.h"
#include "Runtime.h"
#include "fContacts.h"
#include "fMessageFind.h"
#include "ListBox.h"
#include "ThreeDCommand.h"
#include "mMail.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Also the expected result of the checks: the number of contacts listed and read, and the number
// of the row that holds the only hit.
int kRows = 10000;
// A run that found or listed the wrong rows fails.
bool g_failed = false;

// "Mail.Mdb" from the shipped script, with kRows contacts.
bool makeDatabase(const QString& path) {
    QFile sql(QStringLiteral(ORV_MAIL_SQL));
    if (!sql.open(QIODevice::ReadOnly)) return false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-make"));
        db.setDatabaseName(path);
        if (!db.open()) return false;
        QSqlQuery q(db);
        // Comments first (they may hold ";"), then one statement per ";".
        QString script;
        // Drops only lines that begin with "--" after trimming. The line break is put back so that
        // words on neighbouring lines do not run together.
        for (const QString& line : QString::fromUtf8(sql.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--"))) script += line + QLatin1Char('\n');
        for (const QString& statement : script.split(QLatin1Char(';'))) {
            if (!statement.trimmed().isEmpty() && !q.exec(statement)) {
                std::printf("%s\n", qPrintable(q.lastError().text()));
                return false;
            }
        }
        // One transaction for all contacts, as SQLite would otherwise commit each INSERT
        // separately.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO Contacts (ID, Name, EmailAddress1, City) VALUES (?,?,?,?)"));
        for (int i = 1; i <= kRows; ++i) {
            q.addBindValue(i);
            // 7919 is prime and divides neither row count, so each number below kRows comes up
            // once, out of order: with 10,000 rows, contact 1 is 07919 and contact 2 is 05838.
            // Five digits with leading zeros make text order match number order.
            q.addBindValue(QStringLiteral("Contact %1").arg((i * 7919) % kRows, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("c%1@example.org").arg(i));
            q.addBindValue(QStringLiteral("City %1").arg(i % 50));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-make"));
    return true;
}

// The timer has to run before mShow is called, since its callback both counts the list and closes
// the window from inside the picker's event loop. If mShow returned before that, listed would
// still be 0 and the check would fail.
double pickerOpening() {
    fContacts picker;
    QElapsedTimer t;
    int listed = 0;
    // Closed as soon as it is on screen.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &picker, [&] {
        // A zero interval fires on each pass of the event loop, so the first calls may come before
        // the window is up.
        if (!picker.isVisible()) return;
        poll.stop();
        listed = picker.lstOptional->ListCount();
        picker.btnCancel->click();
    });
    poll.start();
    t.start();
    picker.mShow(QString(), QString());
    const double ms = t.nsecsElapsed() / 1e6;
    if (listed != kRows) {
        std::printf("picker listed %d of %d contacts\n", listed, kRows);
        g_failed = true;
    }
    return ms;
}

// Opening the database is part of the time, as it is for the picker. The row count is checked
// after the clock is read, so the check costs nothing.
double recordsetAlone() {
    QElapsedTimer t;
    t.start();
    auto db = Database::Open(mMail::MailDatabasePath());
    Recordset rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Contacts"));
    const double ms = t.nsecsElapsed() / 1e6;
    if (rs.RecordCount() != kRows) {
        std::printf("recordset read %d rows\n", rs.RecordCount());
        g_failed = true;
    }
    return ms;
}

// Rows count from 1. The row's own text is the FROM column, and sub items 1 to 4 are TO, SUBJECT,
// DATE and SIZE.
void fillMessages(ListView& list) {
    for (const char* key : {"FROM", "TO", "SUBJECT", "DATE", "SIZE"})
        list.AddColumn(QLatin1String(key), QLatin1String(key));
    list.SetMultiSelect(true);
    // Painting is held back while the rows go in and allowed again after the last one.
    list.Widget()->setUpdatesEnabled(false);
    for (int i = 1; i <= kRows; ++i) {
        ListItem row = list.Add(QStringLiteral("/mail/INBX%1.822").arg(i), QStringLiteral("sender%1@example.org").arg(i));
        row.SetSubItem(1, QStringLiteral("me@example.org"));
        // Only the last row holds the word searched for, so both searches must pass every other
        // row first.
        row.SetSubItem(2, i == kRows ? QStringLiteral("The needle") : QStringLiteral("Subject number %1").arg(i));
        row.SetSubItem(3, QStringLiteral("Wed, 16/12/2026 10:05"));
        row.SetSubItem(4, QString::number(1000 + i));
        // arg() fills both places with the same number: row 3 gets "TRUE;MSG:3;ITEM:3;".
        row.SetTag(QStringLiteral("TRUE;MSG:%1;ITEM:%1;").arg(i));
    }
    list.Widget()->setUpdatesEnabled(true);
}

// The window is filled in and shown before the timer starts, so only the search is timed. click()
// runs the button's handler before it returns, so the selection can be checked straight after.
double findNext(ListView& list) {
    fMessageFind find;
    find.oListViewControl = &list;
    find.txtFind->setText(QStringLiteral("needle"));
    find.show();
    QElapsedTimer t;
    t.start();
    find.btnFindNext->click();
    const double ms = t.nsecsElapsed() / 1e6;
    if (list.SelectedItem().Index() != kRows) {
        std::printf("find selected row %d\n", list.SelectedItem().Index());
        g_failed = true;
    }
    return ms;
}

// A hit of 0 means none yet, and setting it ends both loops. With 10,000 rows it reads five cells
// in each of the first 9,999 and three in the last, 49,998 in all.
double plainLoop(ListView& list) {
    QElapsedTimer t;
    t.start();
    int hit = 0;
    const QString needle = QStringLiteral("needle");
    for (int i = 1; i <= list.Count() && !hit; ++i) {
        const ListItem row = list.Item(i);
        if (row.Text().contains(needle, Qt::CaseInsensitive)) hit = i;
        for (int c = 1; c <= 4 && !hit; ++c)
            if (row.SubItem(c).contains(needle, Qt::CaseInsensitive)) hit = i;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (hit != kRows) {
        std::printf("loop found row %d\n", hit);
        g_failed = true;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kRows = bench::Sized(10000, 200);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before the mail database's path is first asked for, because the file made at that path
    // is opened again through the same call.
    SetAppPathForTesting(dir.path());
    if (!makeDatabase(mMail::MailDatabasePath())) {
        std::printf("could not make the database\n");
        return 1;
    }
    recordsetAlone();  // warm the file cache
    const double picker = pickerOpening();
    const double records = recordsetAlone();
    std::printf("picker opening on %d contacts: %.1f ms; rows read alone: %.1f ms; ratio %.2f (goal <= 3)\n", kRows,
                picker, records, picker / records);

    ListView list;
    fillMessages(list);
    // Shown before the search, so that its first showing does not fall into the timed part.
    list.show();
    const double find = findNext(list);
    const double loop = plainLoop(list);
    std::printf("Find Next over %d rows, hit in the last: %.1f ms; plain loop: %.1f ms; ratio %.2f (goal <= 3)\n", kRows,
                find, loop, find / loop);
    // The ratios never decide the exit code. Only a wrong count or a wrong row does, and the
    // figures are printed even then.
    return g_failed ? 1 : 0;
}
