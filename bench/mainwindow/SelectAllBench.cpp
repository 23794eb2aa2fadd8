// Edit > Select All on 10,000 rows of the main window's message list, beside
// a bare QTreeWidget::selectAll on the same rows, in one run. Prints the best
// times of both and their ratio (goal: 2 or less).
//
//   selectall_bench [--short] [rounds] [rows]      (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "BenchSupport.h"
#include "ListView.h"
#include "Menus.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "fMail.h"
#include "mMail.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int kRows = 10000;

QStringList rowTexts(int i) {
    return {QStringLiteral("Sender %1 <s%1@x.test>").arg(i), QStringLiteral("bob@x.test"),
            QStringLiteral("Subject number %1").arg(i), QStringLiteral("02/01/2024 10:00"), QString::number(1000 + i)};
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : bench::Sized(10, 1);
    kRows = argc > 2 ? std::max(1, atoi(argv[2])) : bench::Sized(10000, 200);

    // A message box would wait for a user: each is printed and answered.
    SetMsgBoxHandler([](const QString& prompt, int, const QString&) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(prompt));
        return 1;
    });
    bench::ProgramFolder folder({}, true);
    if (!folder.ok()) return 1;
    mMail::EmailAddress = QStringLiteral("bob@example.test");

    // The main window on the Inbox, its list holding the rows.
    fMail* w = fMail::CreateWindow();
    w->show();
    QCoreApplication::processEvents();
    ListView* list = w->ListViewMessages;
    list->SetMultiSelect(true);
    for (int i = 1; i <= kRows; ++i) {
        const QStringList t = rowTexts(i);
        ListItem row = list->Add(QStringLiteral("k%1").arg(i), t[0]);
        for (int c = 1; c < t.size() && c <= list->ColumnCount() - 1; ++c) row.SetSubItem(c, t[c]);
    }
    QAction* selectAll = w->MenuBar->Item(QStringLiteral("mnuEditSelectAll"));
    QAction* unselectAll = w->MenuBar->Item(QStringLiteral("mnuEditInvertSelection"));

    // The bare tree with the same rows.
    QTreeWidget tree;
    tree.setColumnCount(5);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setUniformRowHeights(true);
    QList<QTreeWidgetItem*> items;
    for (int i = 1; i <= kRows; ++i) items << new QTreeWidgetItem(rowTexts(i));
    tree.addTopLevelItems(items);
    tree.resize(800, 400);
    tree.show();
    QCoreApplication::processEvents();

    std::vector<qint64> main, bare;
    int selected = 0;
    for (int i = 0; i < rounds; ++i) {
        unselectAll->trigger();
        QElapsedTimer clock;
        clock.start();
        selectAll->trigger();
        main.push_back(clock.nsecsElapsed());
        selected = static_cast<int>(list->Widget()->selectionModel()->selectedRows().size());

        tree.clearSelection();
        clock.restart();
        tree.selectAll();
        bare.push_back(clock.nsecsElapsed());
    }
    const auto best = [](std::vector<qint64> v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("rows: %d, rounds: %d, selected by the menu: %d\n", kRows, rounds, selected);
    std::printf("Edit > Select All (message list): best %8.2f ms\n", best(main) / 1e6);
    std::printf("QTreeWidget::selectAll:            best %8.2f ms\n", best(bare) / 1e6);
    std::printf("ratio: %.2f (goal <= 2.00)\n", static_cast<double>(best(main)) / std::max<qint64>(1, best(bare)));
    w->close();
    return selected == kRows ? 0 : 1;
}
