// 1. Saving 1,000 history entries (the history's save) beside a bare SQLite
//    insert of the same rows in one transaction; loading them into the real
//    address box beside a bare SELECT filling a plain combo box.
//    Goals: save ratio 1.5 or less, load ratio 2 or less.
// 2. Time to a first page: the browser control made, a local page of about
//    200 KB navigated to, until it has loaded; beside a bare web view doing
//    the same. Each side in a fresh process (cold), then a second page in the
//    same process (warm). Goal: 1.2 or less for both.
//
//   browser_bench            runs everything and prints the ratios
//   browser_bench --short    the same on 50 entries and 20 KB pages, once each
//   browser_bench page MODE  (internal) one cold and one warm load; MODE is
//                            "control" or "bare"; prints two times in ms

#include "BenchSupport.h"
#include "OldComboBox.h"
#include "WebBrowser.h"
#include "mSiteHistory.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// main() sets both counts through bench::Sized before any benchmark reads them, so these starting
// values are the full-run sizes. A child process started with "page" takes its work from its
// arguments and reads neither.
int kRows = 1000;
int kRuns = 7;

void makeDatabase(const QString& path) {
    // The schema path is fixed at build time. Without the file there is no table to fill, so the
    // run ends at once.
    QFile sql(QStringLiteral(ORV_MAIL_SQL));
    if (!sql.open(QIODevice::ReadOnly)) qFatal("no schema");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        for (const QString& statement : QString::fromUtf8(sql.readAll()).split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty()) q.exec(statement);
        db.close();
    }
    // The connection may be removed only when no QSqlDatabase or QSqlQuery still uses it, which is
    // why both live in the inner block above.
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

// Takes a copy, so the caller's samples keep their order. The middle sample is at size / 2: index
// 3 of seven, index 2 of five, index 0 of one. It needs at least one sample.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The fields stand in the order in which bareSave binds them to its INSERT.
struct Row {
    QString address;
    QDateTime date;
    QString title;
    bool kept;
};

// Replaces the whole table with rows, so the file holds the same number of entries after each run
// however often it is called.
void bareSave(const QString& path, const std::vector<Row>& rows) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        // Without an explicit transaction SQLite commits every INSERT by itself, and the time
        // would be mostly that of the commits.
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("DELETE FROM FavoritesSites"));
        q.prepare(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress, DateEnter, Title, Kept) VALUES (?, ?, ?, ?)"));
        for (const Row& r : rows) {
            // Values go to the placeholders in the order they are added, and after exec() the next
            // one added belongs to the first placeholder again. The statement is therefore
            // prepared once for all rows.
            q.addBindValue(r.address);
            q.addBindValue(r.date);
            q.addBindValue(r.title);
            q.addBindValue(r.kept ? 1 : 0);
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

int bareLoad(const QString& path, QComboBox& box) {
    int n = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT SiteAddress, DateEnter, Title, Kept FROM FavoritesSites ORDER BY DateEnter DESC"));
        // The caller passes the same box on every run, so without clearing it the rows would pile
        // up.
        box.clear();
        while (q.next()) {
            // The item data counts from 1, as the numbers set on the entries in favouritesBench
            // do.
            box.addItem(q.value(0).toString(), ++n);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return n;
}

void favouritesBench() {
    QTemporaryDir dir;
    // Each side has its own file, so neither save touches the rows the other one loads.
    const QString ours = dir.filePath(QStringLiteral("ours.Mdb"));
    const QString bare = dir.filePath(QStringLiteral("bare.Mdb"));
    makeDatabase(ours);
    makeDatabase(bare);
    // 1,000 entries as a load of that many rows leaves them.
    OldComboBox box;
    mMail::SiteHistory history(box);
    std::vector<Row> rows;
    const QDateTime t0 = QDateTime::currentDateTime();
    for (int i = 0; i < kRows; ++i) {
        // Each entry is one second older than the one before it, so newest first is also the order
        // of i. Every third entry is kept: 334 of 1,000, or 17 of 50.
        rows.push_back({QStringLiteral("http://site%1.test/page.html").arg(i), t0.addSecs(-i),
                        QStringLiteral("Title of site %1").arg(i), i % 3 == 0});
        box.AddItem(rows.back().address);
        box.SetItemData(i, i + 1);
        // The record takes the title before the date, unlike Row. Box entries and records are
        // added in step, so entry i with item data i + 1 belongs to record i.
        history.Records().push_back({rows.back().address, rows.back().title, rows.back().date, rows.back().kept});
    }

    std::vector<double> saveOurs, saveBare, loadOurs, loadBare;
    QComboBox plain;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        history.Save(ours);
        saveOurs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        bareSave(bare, rows);
        saveBare.push_back(t.nsecsElapsed() / 1e6);

        // A new box and history for each run, made before the timer starts, so that the load
        // begins from nothing and their construction is not counted.
        OldComboBox loaded;
        mMail::SiteHistory loadedHistory(loaded);
        t.start();
        loadedHistory.Load(ours);
        loadOurs.push_back(t.nsecsElapsed() / 1e6);
        // A ratio means nothing if the load brought another number of rows, so the run is aborted.
        if (loaded.ListCount() != kRows) qFatal("loaded %d rows", loaded.ListCount());
        t.start();
        bareLoad(bare, plain);
        loadBare.push_back(t.nsecsElapsed() / 1e6);
    }
    const double so = median(saveOurs), sb = median(saveBare), lo = median(loadOurs), lb = median(loadBare);
    std::printf("favourites save, %d entries: ours %.2f ms, bare SQLite %.2f ms, ratio %.2f (goal <= 1.5)\n", kRows, so, sb,
                so / sb);
    std::printf("favourites load, %d entries: ours %.2f ms, bare SELECT %.2f ms, ratio %.2f (goal <= 2)\n", kRows, lo, lb,
                lo / lb);
}

// The size is tested before each section, so a page ends slightly above its target of 204,800
// bytes, or 20,480 in a short run.
QByteArray bigPage(int n) {
    QByteArray html = "<html><head><title>Page " + QByteArray::number(n) + "</title></head><body>";
    int i = 0;
    while (html.size() < bench::Sized(200, 20) * 1024) {
        html += "<h2>Section " + QByteArray::number(++i) + "</h2><p>Some words of text for the page, "
                "repeated to make it long enough to matter.</p><table border=1>";
        // The middle cell depends on the section: section 3 gets 0, 3, 6, 9 and 12.
        for (int r = 0; r < 5; ++r) html += "<tr><td>cell</td><td>" + QByteArray::number(r * i) + "</td><td>more</td></tr>";
        html += "</table>";
    }
    return html + "</body></html>";
}

// One process: the first page (cold, the view made for it) and a second one.
int pageRun(const QString& mode, const QString& first, const QString& second) {
    QElapsedTimer t;
    double cold = 0, warm = 0;
    bool done = false;
    // Runs the event loop, sleeping between events, until a load sets done. The flag is cleared
    // afterwards so that the next call waits for its own load.
    auto wait = [&] {
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        done = false;
    };
    if (mode == QLatin1String("control")) {
        // Started before the control is made, so the cold time holds construction, showing and the
        // first load. The warm time holds the second navigation alone.
        t.start();
        WebBrowser b;
        b.resize(800, 600);
        QObject::connect(&b, &WebBrowser::DocumentComplete, [&] { done = true; });
        b.show();
        b.Navigate(first);
        wait();
        cold = t.nsecsElapsed() / 1e6;
        t.start();
        b.Navigate(second);
        wait();
        warm = t.nsecsElapsed() / 1e6;
    } else {
        t.start();
        QWebEngineView v;
        v.resize(800, 600);
        QObject::connect(&v, &QWebEngineView::loadFinished, [&](bool) { done = true; });
        v.show();
        v.load(QUrl::fromLocalFile(first));
        wait();
        cold = t.nsecsElapsed() / 1e6;
        t.start();
        v.load(QUrl::fromLocalFile(second));
        wait();
        warm = t.nsecsElapsed() / 1e6;
    }
    // pageBench splits this line at the space and accepts exactly two numbers, so nothing else may
    // go to standard output in this mode.
    std::printf("%.3f %.3f\n", cold, warm);
    return 0;
}

void pageBench(const QString& self) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.html"));
    const QString second = dir.filePath(QStringLiteral("second.html"));
    // Written once and shared by all child processes. Each QFile closes at the end of its pass, so
    // the page is complete on disk before a child opens it.
    for (const auto& [file, n] : {std::pair{first, 1}, std::pair{second, 2}}) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bigPage(n));
    }
    std::vector<double> cold[2], warm[2];
    const QString modes[2] = {QStringLiteral("control"), QStringLiteral("bare")};
    // The two modes alternate within a round, so a slow spell of the machine is likelier to touch
    // both. A full run starts ten processes, a short one two.
    for (int run = 0; run < bench::Sized(5, 1); ++run) {
        for (int m = 0; m < 2; ++m) {
            QProcess p;
            p.start(self, {QStringLiteral("page"), modes[m], first, second});
            p.waitForFinished(120000);
            const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
            // A child that printed nothing gives one empty part, not two, so a crash or a timeout
            // ends here as well.
            if (parts.size() != 2) qFatal("page run failed: %s", p.readAllStandardError().constData());
            cold[m].push_back(parts[0].toDouble());
            warm[m].push_back(parts[1].toDouble());
        }
    }
    std::printf("first page (cold): control %.1f ms, bare view %.1f ms, ratio %.2f (goal <= 1.2)\n", median(cold[0]),
                median(cold[1]), median(cold[0]) / median(cold[1]));
    std::printf("second page (warm): control %.1f ms, bare view %.1f ms, ratio %.2f (goal <= 1.2)\n", median(warm[0]),
                median(warm[1]), median(warm[0]) / median(warm[1]));
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kRows = bench::Sized(1000, 50);
    kRuns = bench::Sized(7, 1);
    // These variables must be in place before the application and the web engine start, because
    // they are read then. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments: the program, "page", the mode and two files. Returning here keeps a child
    // from running the benchmarks and starting children of its own.
    if (args.size() == 5 && args[1] == QLatin1String("page")) return pageRun(args[2], args[3], args[4]);
    favouritesBench();
    pageBench(QCoreApplication::applicationFilePath());
    return 0;
}
