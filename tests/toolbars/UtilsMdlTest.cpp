/*
 * Checks the toolbar helpers for splitting text, showing message boxes and asking for a file.
 * Message boxes go to a recorder, and FileOpenDialogShow is given a FakeDialog that keeps the
 * settings it receives and returns a prepared answer. The tests then compare those settings, the
 * returned name and the filter string, which the helper also writes back to its caller.
 */
#include "MsgBox.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "TrovUtilsMdl.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace TrovToolBars::UtilsMdl;

namespace {

struct PieceCase {
    const char* text;
    int piece;
    const char* delimiter;
    const char* direction;
    const char* expected;
};

TEST(ToolbarUtils, StringPieceGetTable) {
    // Pieces count from 1, or from the end with "BACK"; piece 0, a number past the last piece and
    // an empty delimiter all give an empty string. Delimiters match in either letter case: "aXbxc"
    // split at "x" is a, b, c, so piece 2 is "b", where an exact match would give "c". A closing
    // delimiter adds no piece when counting back: piece 1 of "a;b;c;" is "c".
    const PieceCase cases[] = {
        {"A;B;C", 1, ";", "FORWARD", "A"},
        {"A;B;C", 2, ";", "FORWARD", "B"},
        {"A;B;C", 3, ";", "FORWARD", "C"},
        {"A;B;C", 4, ";", "FORWARD", ""},
        {"A;B;C", 0, ";", "FORWARD", ""},
        {"A;;C", 2, ";", "FORWARD", ""},
        {"MESSAGES;CONNECT;", 1, ";", "FORWARD", "MESSAGES"},
        {"MESSAGES;CONNECT;", 2, ";", "FORWARD", "CONNECT"},
        {"a;b;c", 1, ";", "BACK", "c"},
        {"a;b;c", 3, ";", "BACK", "a"},
        {"a;b;c;", 1, ";", "BACK", "c"},
        {"ab;cd;ef", 2, ";", "BACK", "cd"},
        {"aXbxc", 2, "x", "FORWARD", "b"},
        {"one\r\ntwo", 1, "\r\n", "FORWARD", "one"},
        {"one\r\ntwo", 2, "\r\n", "FORWARD", ""},
        {"   ", 1, ";", "FORWARD", "   "},
        {"", 1, ";", "FORWARD", ""},
        {"a;b", 1, "", "FORWARD", ""},
        {"a;b", 0, "", "FORWARD", ""},
        {"a;b", 2, ";", "back", "b"},  // only "BACK" reads from the end
    };
    for (const PieceCase& c : cases)
        EXPECT_EQ(StringPieceGet(QString::fromLatin1(c.text), static_cast<std::int16_t>(c.piece),
                                 QString::fromLatin1(c.delimiter), QString::fromLatin1(c.direction)),
                  QString::fromLatin1(c.expected))
            << c.text << " piece " << c.piece << " " << c.direction;
}

TEST(ToolbarUtils, MsgBoxShowDefaultsOnlyForMissingArguments) {
    testsupport::MsgBoxRecorder boxes;
    EXPECT_EQ(MsgBoxShow(QStringLiteral("Hello")), 1);
    // A null QString inside a QVariant still counts as a given title, so the title is empty and
    // not the fallback.
    MsgBoxShow(QStringLiteral("Empty title"), 36, QVariant(QString()));
    MsgBoxShow(QStringLiteral("Number title"), 16, QVariant(5));
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(boxes.shown()[0].title, QString::fromLatin1(kMsgBoxFallbackTitle));
    EXPECT_EQ(boxes.shown()[1].style, 36);
    EXPECT_EQ(boxes.shown()[1].title, QString());
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral("5"));
}

// A dialog that records what it was given and answers as scripted.
class FakeDialog : public FileOpenDialog {
public:
    // The starting values differ from what the helper sets, so a setter that was not called can be
    // noticed.
    std::int32_t flags = 7;
    QString title = QStringLiteral("untouched"), fileName, defaultExt, initDir, filter, fileTitle;
    bool cancelError = true;
    int filterIndex = 0;
    QString pick;  // empty: Cancel
    bool raise = false;

    std::int32_t Flags() const override { return flags; }
    void SetFlags(std::int32_t f) override { flags = f; }
    void SetDialogTitle(const QString& t) override { title = t; }
    QString FileName() const override { return fileName; }
    void SetFileName(const QString& n) override { fileName = n; }
    void SetCancelError(bool on) override { cancelError = on; }
    void SetDefaultExt(const QString& e) override { defaultExt = e; }
    void SetInitDir(const QString& d) override { initDir = d; }
    void SetFilter(const QString& f) override { filter = f; }
    void SetFilterIndex(int i) override { filterIndex = i; }
    // On Cancel without an error the file name stays as the caller set it, which is how a pattern
    // can come back as the result.
    void ShowOpen() override {
        if (raise) throw RuntimeError(Err::CancelError, QStringLiteral("Cancel was selected."));
        if (!pick.isEmpty()) {
            fileName = pick;
            fileTitle = pick.section(QLatin1Char('/'), -1);
        }
    }
    QString FileTitle() const override { return fileTitle; }
};

TEST(ToolbarUtils, FileOpenDialogShowCancelAndChoice) {
    {
        FakeDialog d;
        QString filter = QStringLiteral("*.bmp");
        // A filter without "|" is doubled into a pair of description and pattern and written back
        // to the caller. The "All Files" pair is added only to what the dialog gets.
        EXPECT_EQ(FileOpenDialogShow(d, &filter), QStringLiteral("*.bmp"));  // Cancel keeps the pattern as file name
        EXPECT_EQ(filter, QStringLiteral("*.bmp|*.bmp"));
        EXPECT_EQ(d.filter, QStringLiteral("*.bmp|*.bmp|All Files (*.*)|*.*"));
        EXPECT_EQ(d.filterIndex, 1);
        EXPECT_FALSE(d.cancelError);
        EXPECT_EQ(d.flags, 7);  // flags 0 leave the dialog's own
        EXPECT_EQ(d.title, QStringLiteral("untouched"));
        EXPECT_EQ(d.initDir, LibraryFolder());
        // The default extension is the filter as passed, before it was doubled.
        EXPECT_EQ(d.defaultExt, QStringLiteral("*.bmp"));
    }
    {
        FakeDialog d;
        d.pick = QStringLiteral("/pics/a.png");
        QString filter = QStringLiteral("Pictures|*.png");
        // This filter is already a pair, so the caller's string does not change. The flags are not
        // 0 here, so 4 replaces the dialog's 7.
        EXPECT_EQ(FileOpenDialogShow(d, &filter, QStringLiteral("x.png"), 4, QString()), QStringLiteral("/pics/a.png"));
        EXPECT_EQ(filter, QStringLiteral("Pictures|*.png"));
        EXPECT_EQ(d.filter, QStringLiteral("Pictures|*.png|All Files (*.*)|*.*"));
        EXPECT_EQ(d.flags, 4);
        EXPECT_EQ(d.title, QString());  // a given empty title is set
    }
    {
        FakeDialog d;
        EXPECT_EQ(FileOpenDialogShow(d), QString());  // no filter: empty name, nothing chosen
        EXPECT_EQ(d.filter, QStringLiteral("All Files (*.*)|*.*"));
    }
    {
        FakeDialog d;
        d.raise = true;
        QString filter = QStringLiteral("*.png");
        // The cancel error does not reach the caller. The result is empty, unlike the first block,
        // where Cancel without an error returned the pattern.
        EXPECT_EQ(FileOpenDialogShow(d, &filter), QString());
    }
}

TEST(ToolbarUtils, LibraryFolderHoldsTheLibrary) {
    // FileOpenDialogShow starts in this folder, as the initDir check above shows.
    EXPECT_TRUE(QFileInfo::exists(LibraryFolder() + QStringLiteral("/libTrovToolBars.so")));
}

}  // namespace
