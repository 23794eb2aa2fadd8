// Opens the main window with an empty Inbox (create, load, show, first paint)
// and, in the same run, a plain QMainWindow holding a tree list, a text box
// and a status bar opened the same way. Prints the best times of both and
// their ratio (goal: 3 or less).
//
//   mainwindow_bench [--short] [rounds]      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchSupport.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "fMail.h"
#include "mMail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Notes the first paint a window receives.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Nanoseconds from the start of open() to the window's first paint; the part
// spent in open() (create and load) goes to created.
qint64 timeOpen(const std::function<QWidget*()>& open, qint64* created = nullptr) {
    FirstPaint paint;
    QElapsedTimer clock;
    clock.start();
    QWidget* w = open();
    if (created) *created = clock.nsecsElapsed();
    w->installEventFilter(&paint);
    w->show();
    while (!paint.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsed = clock.nsecsElapsed();
    w->removeEventFilter(&paint);
    QPointer<QWidget> gone = w;
    w->close();
    for (int i = 0; i < 20 && gone; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    delete gone.data();
    return elapsed;
}

QWidget* openPlain() {
    auto* w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(800, 560);
    auto* client = new QWidget(w);
    auto* layout = new QVBoxLayout(client);
    auto* tree = new QTreeWidget(client);
    tree->setHeaderLabels({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Subject"),
                           QStringLiteral("Date"), QStringLiteral("Size")});
    layout->addWidget(tree);
    layout->addWidget(new QTextEdit(client));
    w->setCentralWidget(client);
    w->setStatusBar(new QStatusBar(w));
    w->statusBar()->showMessage(QStringLiteral("bob@example.test"));
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : bench::Sized(15, 1);

    bench::ProgramFolder folder;
    if (!folder.ok()) return 1;
    mMail::EmailAddress = QStringLiteral("bob@example.test");

    // One of each first, so neither pays the process's first-window costs.
    timeOpen(openPlain);
    timeOpen([] { return fMail::CreateWindow(); });

    std::vector<qint64> plain, main, mainCreated;
    for (int i = 0; i < rounds; ++i) {
        plain.push_back(timeOpen(openPlain));
        qint64 created = 0;
        main.push_back(timeOpen([] { return fMail::CreateWindow(); }, &created));
        mainCreated.push_back(created);
    }
    const auto best = [](std::vector<qint64> v) { return *std::min_element(v.begin(), v.end()); };
    const auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("rounds: %d (offscreen: %s)\n", rounds, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("main window, empty Inbox:   best %7.2f ms  median %7.2f ms\n", best(main) / 1e6, median(main) / 1e6);
    std::printf("  of which create and load: best %7.2f ms  median %7.2f ms\n", best(mainCreated) / 1e6,
                median(mainCreated) / 1e6);
    std::printf("plain QMainWindow:          best %7.2f ms  median %7.2f ms\n", best(plain) / 1e6, median(plain) / 1e6);
    std::printf("ratio: %.2f (median %.2f) (goal <= 3.00)\n", static_cast<double>(best(main)) / best(plain),
                static_cast<double>(median(main)) / median(plain));
    return 0;
}
