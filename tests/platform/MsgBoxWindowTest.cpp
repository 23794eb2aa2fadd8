// The modeless question box, answered through its real buttons, and the modal
// box that shares its set-up.

#include "MsgBox.h"
#include "MsgBoxWindow.h"
#include "Runtime.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::ModelessBoxes;
using testsupport::WaitFor;

// Tests pass these strings in and compare them with what the box reports, so a change here changes
// both sides together.
const QString kPrompt = QStringLiteral("You recive 2 new message. Do you want to read it now ?");
const QString kTitle = QStringLiteral("Fetch new message");

// Runs the deletions the main event loop would run, then tests the pointer.
bool released(const QPointer<QDialog>& window) {
    // A null receiver delivers the pending deletions of all objects, not just this window's.
    // Events of this type normally wait until control returns to a suitable event loop, which a
    // test body never does, so without this call a closed window could stay alive however long a
    // test waited.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

// The question boxes on screen.
int openBoxes() {
    int n = 0;
    // topLevelWidgets() also lists hidden widgets, so a closed box still waiting for its deletion
    // is left out by the visibility check.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++n;
    return n;
}

// Each case runs the whole life of a box: shown, answered, deleted, and then watched for a second
// answer.
TEST(MsgBoxWindow, EachWayOfClosingGivesItsAnswer) {
    struct Case {
        const char* how;
        std::function<bool(ModelessBoxes&)> act;
        int answer;
    };
    // The box has only a Yes (6) and a No (7) button, so closing it by the close box has to count
    // as No and give 7.
    const Case cases[] = {
        {"Yes", [](ModelessBoxes& b) { return b.answer(6); }, 6},
        {"No", [](ModelessBoxes& b) { return b.answer(7); }, 7},
        {"close box", [](ModelessBoxes& b) { return b.close(); }, 7},
    };
    for (const Case& c : cases) {
        // Declared before the box so that it is destroyed after it; an owner must outlive the box
        // on the stack.
        QWidget owner;
        owner.show();
        ModelessBoxes boxes;
        MsgBoxWindow box(&owner);
        // The answers are kept in a list rather than a single value, so a repeated signal shows as
        // well as a wrong one.
        std::vector<int> answers;
        QObject::connect(&box, &MsgBoxWindow::Terminate, [&](int a) { answers.push_back(a); });

        box.ShowPrompt(kPrompt, 36, kTitle, 0, 0, 0);
        // It returns at once with the box open and nothing answered.
        ASSERT_TRUE(box.IsOpen()) << c.how;
        EXPECT_TRUE(answers.empty());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, kPrompt);
        EXPECT_EQ(boxes.shown()[0].title, kTitle);
        EXPECT_NE(box.Button(6), nullptr);
        EXPECT_NE(box.Button(7), nullptr);
        EXPECT_EQ(box.Button(2), nullptr);
        EXPECT_EQ(qobject_cast<QMessageBox*>(box.Window())->icon(), QMessageBox::Question);

        // Taken while the box is open, because box.Window() is not bound to give the dialog once
        // it is answered. The QPointer turns null when the dialog is destroyed, which is what
        // released() tests.
        QPointer<QDialog> window = box.Window();
        ASSERT_TRUE(c.act(boxes)) << c.how;
        ASSERT_TRUE(WaitFor([&] { return !answers.empty(); })) << c.how;
        EXPECT_EQ(answers, std::vector<int>{c.answer}) << c.how;
        EXPECT_FALSE(box.IsOpen());
        EXPECT_TRUE(WaitFor([&] { return released(window); })) << c.how << ": the closed box is released";
        // An answer raised late, for instance by the close that follows a click, would make the
        // size 2 here.
        pump();
        EXPECT_EQ(answers.size(), 1u) << c.how;
    }
}

TEST(MsgBoxWindow, ASecondPromptWhileOpenReplacesTheTextOfTheOneBox) {
    ModelessBoxes boxes;
    MsgBoxWindow box;
    std::vector<int> answers;
    QObject::connect(&box, &MsgBoxWindow::Terminate, [&](int a) { answers.push_back(a); });
    box.ShowPrompt(kPrompt, 36, kTitle, 0, 0, 0);
    // The address is compared after the second call: the same pointer means the open dialog was
    // reused, and the count of visible boxes rules out another one beside it.
    QDialog* first = box.Window();
    box.ShowPrompt(QStringLiteral("You recive 5 new message. Do you want to read it now ?"), 36, kTitle, 0, 0, 0);
    EXPECT_EQ(box.Window(), first);
    EXPECT_EQ(openBoxes(), 1);
    EXPECT_EQ(box.Prompt(), QStringLiteral("You recive 5 new message. Do you want to read it now ?"));
    // Replacing the text does not count as an answer to the first question.
    EXPECT_TRUE(answers.empty());

    // One answer for the one box.
    ASSERT_TRUE(boxes.answer(6));
    ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
    pump();
    EXPECT_EQ(answers, std::vector<int>{6});
}

TEST(MsgBoxWindow, MarkupInThePromptStaysLiteral) {
    ModelessBoxes boxes;
    MsgBoxWindow box;
    // Tags, an entity and a link: each would look different if the text were read as rich text.
    const QString prompt = QStringLiteral("From <b>x</b> &amp; <a href=\"http://127.0.0.1/\">y</a>");
    box.ShowPrompt(prompt, 36, QStringLiteral("<i>t</i>"), 0, 0, 0);
    ASSERT_TRUE(box.IsOpen());
    auto* shown = qobject_cast<QMessageBox*>(box.Window());
    ASSERT_NE(shown, nullptr);
    // QMessageBox starts with Qt::AutoText, which would take this prompt for rich text. text()
    // gives back the source in either case, so the format is tested on its own.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown->text(), prompt);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("<i>t</i>"));
    // The label that shows the prompt does not read it as rich text.
    bool found = false;
    // The labels are inner children of the message box. The flag keeps the loop from passing when
    // no label carries the prompt.
    for (QLabel* label : shown->findChildren<QLabel*>())
        if (label->text() == prompt) {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    EXPECT_TRUE(found);
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    // save() does not create folders, so the path has to exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(shown->grab().save(folder + QStringLiteral("/modeless-box.png")));
    box.Close();
}

TEST(MsgBoxWindow, CloseRaisesNoAnswerAndAHandlerMayAskAgain) {
    ModelessBoxes boxes;
    MsgBoxWindow box;
    std::vector<int> answers;
    QObject::connect(&box, &MsgBoxWindow::Terminate, [&](int a) {
        answers.push_back(a);
        // Only the first answer asks again; without the size test, the answer to the second
        // question would open a third box.
        if (answers.size() == 1) box.ShowPrompt(QStringLiteral("Again ?"), 36, kTitle, 0, 0, 0);
    });

    box.Close();  // nothing open: nothing happens
    box.ShowPrompt(kPrompt, 36, kTitle, 0, 0, 0);
    QPointer<QDialog> window = box.Window();
    box.Close();
    EXPECT_FALSE(box.IsOpen());
    EXPECT_TRUE(WaitFor([&] { return released(window); }));
    // Lets a queued answer arrive before the list is tested, so that an empty list means none was
    // raised.
    pump();
    EXPECT_TRUE(answers.empty());

    // Answered, the box is gone before the answer is raised: the handler's
    // question opens a fresh box.
    box.ShowPrompt(kPrompt, 36, kTitle, 0, 0, 0);
    ASSERT_TRUE(boxes.answer(7));
    // Waits for the new text as well as for an open box, since the first box may still be open
    // when the wait begins.
    ASSERT_TRUE(WaitFor([&] { return box.IsOpen() && box.Prompt() == QStringLiteral("Again ?"); }));
    EXPECT_EQ(answers, std::vector<int>{7});
    EXPECT_EQ(openBoxes(), 1);
    ASSERT_TRUE(boxes.answer(6));
    ASSERT_TRUE(WaitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<int>{7, 6}));
}

TEST(MsgBoxWindow, ABoxOpenWhenItsOwnerGoesIsTakenDownWithoutAnswer) {
    auto owner = std::make_unique<QWidget>();
    // On the heap and not deleted here, because the owner is expected to take it down; an object
    // on the stack would then be destroyed twice.
    auto* box = new MsgBoxWindow(owner.get());
    int answers = 0;
    QObject::connect(box, &MsgBoxWindow::Terminate, [&](int) { ++answers; });
    box->ShowPrompt(kPrompt, 36, kTitle, 0, 0, 0);
    QPointer<QDialog> window = box->Window();
    owner.reset();
    // Tested without released(): the dialog must be gone as soon as the owner is, not at some
    // later turn of the event loop.
    EXPECT_TRUE(window.isNull());
    pump();
    EXPECT_EQ(answers, 0);
}

// The modal box: the button clicked, or the close box, gives the answer.
TEST(MsgBox, ModalBoxAnswersByTheButtonClicked) {
    struct Case {
        int style;
        int click;  // 0: the close box
        int answer;
    };
    // The close box gives 2 with style 35 but 1 with style 64. In the last case, 36 + 256 keeps
    // the buttons of 36 but makes No the default, so Return gives 7.
    const Case cases[] = {{36, 7, 7}, {36, 6, 6}, {35, 0, 2}, {64, 0, 1}, {36 + 256, -1, 7}};
    for (const Case& c : cases) {
        // MsgBox does not return until the box is answered, so the answering step has to be
        // arranged before the call.
        auto ran = testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [c](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return w->close();
            if (c.click == 0) return box->close();
            // keyClick returns nothing; the comma supplies the bool that the lambda's other
            // returns require.
            if (c.click < 0) return QTest::keyClick(box, Qt::Key_Return), true;  // the default button
            // The button is found by the number it stands for, not by its label, which may vary
            // with language or style.
            for (QAbstractButton* b : box->buttons())
                if (MsgBoxAnswer(*box, b) == c.click) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            return true;
        });
        EXPECT_EQ(MsgBox(QStringLiteral("Question"), c.style, QStringLiteral("Title")), c.answer) << c.style << " " << c.click;
        EXPECT_TRUE(*ran);
    }
}

}  // namespace
