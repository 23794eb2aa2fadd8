// The one-line prompt and the folder picker, driven by keys and clicks on
// the real windows, the picker on real temporary folders.

#include "DialogsFixture.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "Runtime.h"
#include "fGetFile.h"
#include "fGetPath.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using dialogstest::OnModal;

// Runs the prompt fGetFile and the folder picker fGetPath as modal windows and checks the text
// they return, the message boxes they raise and the folders they make. ask and pick arm an action
// through OnModal and then call mShow, which blocks until the action has closed the window. Both
// windows are reached through Instance(), so a test must reckon with what an earlier call left in
// them. The picker also moves the current directory of the whole process, which its fixture puts
// back.
QString u(const char* t) { return QString::fromUtf8(t); }

// ---- The prompt --------------------------------------------------------------------------

class Prompt : public dialogstest::DialogTest {
protected:
    // The open box handler is global and may refer to a test's local variables, so it is cleared
    // before the next test.
    void TearDown() override {
        SetOpenDialogHandler({});
        DialogTest::TearDown();
    }
    // One mShow with Browse as given, driven by action.
    QString ask(const QString& value, bool browse, const std::function<void(fGetFile*)>& action) {
        auto ran = OnModal<fGetFile>(action);
        const QString answer =
            fGetFile::Instance()->mShow(u("Enter a New Folder Name"), u("Create New Folder"), value, browse, u("*.txt"));
        // Without this check an answer from a window that was never worked would look like a real
        // one.
        EXPECT_TRUE(*ran);
        return answer;
    }
};

TEST_F(Prompt, TheAnswerCountsOnlyAfterOkOfThisCall) {
    // OK on an empty line and a cancelled prompt both return an empty text; only bConfirm tells
    // them apart. Spaces around the answer are kept, as the Enter case shows.
    const struct {
        const char* name;
        const char* typed;  // replaces the line; null keeps the default
        std::function<void(fGetFile*)> end;
        const char* answer;
        bool confirmed;
    } cases[] = {
        {"Enter", "  new folder  ", [](fGetFile* d) { QTest::keyClick(d->txtReturnString, Qt::Key_Return); },
         "  new folder  ", true},
        {"OK clicked", "x", [](fGetFile* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); }, "x", true},
        {"Escape", "typed", [](fGetFile* d) { QTest::keyClick(d->txtReturnString, Qt::Key_Escape); }, "", false},
        {"Cancel", "typed", [](fGetFile* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); }, "", false},
        {"close box", "typed", [](fGetFile* d) { d->close(); }, "", false},
        {"OK on an empty line", "", [](fGetFile* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); }, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An OK before each case must not count for it.
        EXPECT_EQ(ask(u("old"), false, [](fGetFile* d) { d->btnOK->click(); }), u("old"));
        const QString answer = ask(u("default"), false, [&](fGetFile* d) {
            EXPECT_EQ(d->windowTitle(), u("Create New Folder"));
            EXPECT_EQ(d->lblPrompt->text(), u("Enter a New Folder Name"));
            // The line must hold this call's default and not the "old" of the call before.
            EXPECT_EQ(d->txtReturnString->text(), u("default"));
            d->txtReturnString->selectAll();
            // Clears the line by key even when the case types nothing afterwards.
            QTest::keyClick(d->txtReturnString, Qt::Key_Backspace);
            QTest::keyClicks(d->txtReturnString, u(c.typed));
            c.end(d);
        });
        EXPECT_EQ(answer, u(c.answer));
        // Read after mShow has returned. A true left over from the OK before would show up in the
        // three cases that cancel.
        EXPECT_EQ(fGetFile::Instance()->bConfirm, c.confirmed);
    }
}

TEST_F(Prompt, FocusSelectsTheTrimmedLengthAndHiddenBrowseIsSkipped) {
    ask(u("  ab  "), false, [](fGetFile* d) {
        EXPECT_FALSE(d->btnBrowse->isVisible());
        d->activateWindow();
        // While no window is active, focusWidget() is null and the key clicks below would have no
        // target. A failed assertion leaves only this action; OnModal then closes the window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // Tab walks Cancel, OK, the line and back: never Browse.
        d->btnCancel->setFocus();
        QStringList visited;
        // Four steps from Cancel go once round the three visible stops and on to OK.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(visited, (QStringList{u("btnOK"), u("txtReturnString"), u("btnCancel"), u("btnOK")}));
        // The fifth Tab enters the line again from OK, and its selection is checked after that.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // From its first character, as many characters as the trimmed text has.
        EXPECT_EQ(d->txtReturnString->selectionStart(), 0);
        // "  ab  " has six characters, but trimmed it has two. Two characters from the start are
        // the leading spaces, not "ab".
        EXPECT_EQ(d->txtReturnString->selectedText(), u("  "));
        d->btnCancel->click();
    });
}

TEST_F(Prompt, BrowseReplacesTheLineAndACancelledBrowseLeavesIt) {
    // One answer for each of the two clicks on Browse, taken from the front: a file first, then a
    // cancel.
    std::vector<std::optional<QString>> answers{u("/tmp/chosen.txt"), std::nullopt};
    QStringList started;
    SetOpenDialogHandler([&](const CommonDialog& d) {
        started << d.FileName + u("|") + d.Filter;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    const QString answer = ask(u("start.txt"), true, [](fGetFile* d) {
        EXPECT_TRUE(d->btnBrowse->isVisible());
        QTest::mouseClick(d->btnBrowse, Qt::LeftButton);
        EXPECT_EQ(d->txtReturnString->text(), u("/tmp/chosen.txt"));
        QTest::mouseClick(d->btnBrowse, Qt::LeftButton);
        EXPECT_EQ(d->txtReturnString->text(), u("/tmp/chosen.txt"));
        d->btnOK->click();
    });
    EXPECT_EQ(answer, u("/tmp/chosen.txt"));
    ASSERT_EQ(started.size(), 2);
    // The open box starts with the text of the line and a filter that begins with the pattern
    // given to mShow. What follows in the filter is left open.
    EXPECT_TRUE(started[0].startsWith(u("start.txt|*.txt"))) << started[0].toStdString();
}

// ---- The folder picker -----------------------------------------------------------------

class Picker : public dialogstest::DialogTest {
protected:
    // Makes the folders "a/b" and "z" and the file "report.txt" under a temporary root, which
    // every test of the picker relies on.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        // The temporary path may contain symbolic links. Its canonical form is what the current
        // directory can be compared with.
        root = QDir(tmp.path()).canonicalPath();
        QDir().mkpath(root + u("/a/b"));
        QDir().mkpath(root + u("/z"));
        testsupport::WriteFile(root + u("/report.txt"), "r");
        // An empty default makes the picker start here.
        QDir::setCurrent(root);
    }
    void TearDown() override {
        // Leaves the temporary folder before tmp, a member destroyed after TearDown, removes it.
        QDir::setCurrent(startDir);
        DialogTest::TearDown();
    }
    // Takes its texts by value because mShow writes the defaults it used back into its arguments.
    // Callers can so pass temporaries.
    QString pick(QString path, const std::function<void(fGetPath*)>& action, QString caption = QString(),
                 QString title = QString(), int top = 0, int left = 0) {
        auto ran = OnModal<fGetPath>(action);
        const QString result = fGetPath::Instance()->mShow(path, caption, title, top, left);
        EXPECT_TRUE(*ran);
        return result;
    }
    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    QTemporaryDir tmp;
    QString root;
    // Set when the fixture is constructed, before SetUp changes the current directory.
    const QString startDir = QDir::currentPath();
};

TEST_F(Picker, OkReturnsTheAbsoluteFolderWithASlash) {
    // Every case starts in "a", so "b" gives "a/b/" and "../z" gives "z/". A path that already
    // ends in a slash gets no second one, and "/" stays "/".
    const struct {
        QString typed;
        QString result;
    } cases[] = {
        {root + u("/a"), root + u("/a/")},
        {root + u("/a/"), root + u("/a/")},
        {u("/"), u("/")},
        {u("b"), root + u("/a/b/")},    // relative to the folder shown
        {u("../z"), root + u("/z/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QString result = pick(root + u("/a"), [&](fGetPath* d) {
            EXPECT_EQ(d->txtPath->text(), root + u("/a"));
            // The picker makes the folder it shows the current directory, so the box and the
            // process have to agree.
            EXPECT_EQ(QDir::currentPath(), root + u("/a"));
            type(d->txtPath, c.typed);
            QTest::keyClick(d->txtPath, Qt::Key_Return);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(prompts().isEmpty());
    }
}

TEST_F(Picker, MissingFoldersAreAskedForAndMadeByYes) {
    const QString fresh = root + u("/a/new one");
    // No: nothing made, the window stays; Cancel returns the default as given.
    boxes.answerWith({7});
    // The default comes back with its closing slash, exactly as passed, and not in the form the
    // box shows.
    EXPECT_EQ(pick(root + u("/a/"), [&](fGetPath* d) {
                  type(d->txtPath, fresh);
                  d->btnOK->click();
                  EXPECT_TRUE(d->isVisible());
                  d->btnCancel->click();
              }),
              root + u("/a/"));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(prompts(), QStringList{u("Folder Not Exist.  Do You Want to Create It")});
    EXPECT_EQ(boxes.shown()[0].style, 36);

    // Yes: made, shown and current; the window stays open until OK.
    boxes.answerWith({6});
    const QString result = pick(root + u("/a"), [&](fGetPath* d) {
        // A relative name with surplus slashes is resolved against the folder shown and cleaned,
        // so box, folder list and current directory all give "a/new one".
        type(d->txtPath, u("new one//"));
        d->btnOK->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(QFileInfo(fresh).isDir());
        EXPECT_EQ(d->txtPath->text(), fresh);
        EXPECT_EQ(d->DirPaths->Path(), fresh);
        EXPECT_EQ(QDir::currentPath(), fresh);
        // The first OK only made the folder; this one returns it.
        d->btnOK->click();
    });
    EXPECT_EQ(result, fresh + u("/"));
}

TEST_F(Picker, NewReportsWhatCannotBeMade) {
    // New makes one level only, so a missing parent is an error. OK first asks, and after Yes it
    // meets the file that already has this name.
    const struct {
        QString typed;
        bool viaOk;  // OK, then Yes to the question
        QString message;
    } cases[] = {
        {root + u("/no/such/parent"), false, u("No such file or directory")},
        {root + u("/a"), false, u("This folder already exist !!!")},
        {root + u("/report.txt"), true, u("File exists")},  // a file is no folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // By OK the first answer goes to the question and the second to the error message. By New
        // only one box appears.
        boxes.answerWith({6, 1});
        // The recorder keeps the boxes of all cases, so only the growth is counted: question and
        // message by OK, the message alone by New.
        const size_t before = boxes.shown().size();
        pick(root, [&](fGetPath* d) {
            type(d->txtPath, c.typed);
            (c.viaOk ? d->btnOK : d->btnNew)->click();
            EXPECT_TRUE(d->isVisible());
            d->btnCancel->click();
        });
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().prompt, c.message);
        EXPECT_EQ(boxes.shown().back().style, 64);
        EXPECT_EQ(boxes.shown().size() - before, c.viaOk ? 2u : 1u);
    }
    // The failed attempt must not leave the upper part of the path behind.
    EXPECT_FALSE(QFileInfo::exists(root + u("/no")));
}

TEST_F(Picker, DefaultsAndPlacement) {
    // An empty default shows the current directory, and Cancel gives "".
    QString path, caption, title;
    // Calls mShow directly instead of through pick, because the values written back into these
    // variables are checked below.
    int top = 0, left = 0;
    auto ran = OnModal<fGetPath>([&](fGetPath* d) {
        EXPECT_EQ(d->txtPath->text(), root);
        EXPECT_EQ(d->lblCaption->text(), u("Select a Folder"));
        EXPECT_EQ(d->windowTitle(), u("Folder Select"));
        // Top and left of 0 ask for the standard place: 1560 twips from the left and 2340 from the
        // top.
        EXPECT_EQ(d->pos(), QPoint(TwipsToPixels(1560), TwipsToPixels(2340)));
        d->btnCancel->click();
    });
    // Cancel returns the empty path as it was passed, although path itself now holds the folder
    // shown.
    EXPECT_EQ(fGetPath::Instance()->mShow(path, caption, title, top, left), QString());
    EXPECT_TRUE(*ran);
    EXPECT_EQ(path, root);
    EXPECT_EQ(caption, u("Select a Folder"));
    EXPECT_EQ(title, u("Folder Select"));

    // A missing default shows the program's folder; Cancel gives it back as passed.
    EXPECT_EQ(pick(root + u("/gone"), [&](fGetPath* d) {
                  EXPECT_EQ(d->txtPath->text(), AppPath());
                  // The close box counts as Cancel.
                  d->close();
              }),
              root + u("/gone"));
    // A place of its own.
    pick(root, [&](fGetPath* d) {
        // QPoint takes x first, while pick takes top before left: 600 and 900 arrive as (900,
        // 600).
        EXPECT_EQ(d->pos(), QPoint(TwipsToPixels(900), TwipsToPixels(600)));
        d->btnCancel->click();
    }, u("Set the Folder"), u("Folder Choose"), 600, 900);
}

TEST_F(Picker, FolderListClicksAndResizing) {
    pick(root + u("/a"), [&](fGetPath* d) {
        DirListBox& list = *d->DirPaths;
        // The parents down to the folder, then its sub-folders.
        EXPECT_EQ(list.List(-1), root + u("/a"));
        EXPECT_EQ(list.List(-2), root);
        ASSERT_EQ(list.ListCount(), 1);
        EXPECT_EQ(list.List(0), root + u("/a/b"));
        QListWidget* rows = list.Widget();
        // Row() turns such an index into the row of the widget. The rectangle is in viewport
        // coordinates, so the clicks go to the viewport.
        const QRect sub = rows->visualItemRect(list.Row(0));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, sub.center());
        EXPECT_EQ(d->txtPath->text(), root + u("/a/b"));
        EXPECT_EQ(QDir::currentPath(), root + u("/a/b"));
        // The single click changed the box and the current directory but did not enter "b". The
        // list still stands in "a", so -2 is still the root.
        const QRect up = rows->visualItemRect(list.Row(-2));
        // The wait of 500 ms keeps this click from being taken as the second half of a double
        // click with the one before.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, up.center(), 500);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, up.center());
        EXPECT_EQ(list.Path(), root);
        EXPECT_EQ(d->txtPath->text(), root);
        EXPECT_EQ(QDir::currentPath(), root);

        // Below the minimum it snaps back; the buttons stay right-aligned
        // under the drive list.
        d->resize(100, 100);
        // The minimum is in twips and the window in pixels. The 15 twips, one pixel at 96 dpi,
        // allow for rounding.
        EXPECT_GE(PixelsToTwips(d->width()), fGetPath::kMinWidth - 15);
        EXPECT_GE(PixelsToTwips(d->height()), fGetPath::kMinHeight - 15);
        d->resize(TwipsToPixels(7000), TwipsToPixels(8000));
        const QRect l = list.geometry(), n = d->btnNew->geometry(), c = d->btnCancel->geometry(),
                    o = d->btnOK->geometry(), v = d->DriveList->geometry();
        EXPECT_NEAR(n.right(), l.right(), 1);
        // right() of a QRect is its last pixel, hence the + 1 before the gap of 160 twips. From
        // the right the order is New, Cancel, OK.
        EXPECT_NEAR(c.right() + 1 + TwipsToPixels(160), n.left(), 1);
        EXPECT_NEAR(o.right() + 1 + TwipsToPixels(160), c.left(), 1);
        EXPECT_EQ(c.top(), n.top());
        EXPECT_EQ(o.top(), n.top());
        EXPECT_GT(n.top(), v.bottom());
        EXPECT_LE(n.bottom(), d->height());
        EXPECT_EQ(v.width(), l.width());
        d->btnCancel->click();
    });
}

TEST_F(Picker, DriveListOffersTheRootAndMovesTheFolderList) {
    pick(root, [&](fGetPath* d) {
        EXPECT_EQ(d->DriveList->Drives().value(0), u("/"));
        QComboBox* box = d->DriveList->Widget();
        box->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is sent by hand.
        Q_EMIT box->activated(0);
        // The choice passes from the drive list to the folder list and on to the box.
        EXPECT_EQ(d->DirPaths->Path(), u("/"));
        EXPECT_EQ(d->txtPath->text(), u("/"));
        d->btnCancel->click();
    });
}

// Needs no fixture, as the captions are read without showing the windows. The "&" makes the letter
// after it the access key, so it has to stay in front of the first letter.
TEST(PromptPickerCaptions, HebrewCaptionsWithTheirAccessKeys) {
    const struct {
        QPushButton* button;
        const char* caption;
    } cases[] = {
        {fGetFile::Instance()->btnOK, "&\u05D0\u05D9\u05E9\u05D5\u05E8"},
        {fGetFile::Instance()->btnCancel, "&\u05D1\u05D9\u05D8\u05D5\u05DC"},
        {fGetPath::Instance()->btnOK, "&\u05D0\u05D9\u05E9\u05D5\u05E8"},
        {fGetPath::Instance()->btnCancel, "&\u05D1\u05D9\u05D8\u05D5\u05DC"},
        {fGetPath::Instance()->btnNew, "&\u05D7\u05D3\u05E9"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.button->text(), QString::fromUtf8(c.caption));
}

}  // namespace
