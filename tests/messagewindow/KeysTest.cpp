// The header boxes' keys and focus, the attachment list's keys, the reply
// keys of a window without a file, and recipients picked then edited.

#include "CommonDialog.h"
#include "ControlProps.h"
#include "ListView.h"
#include "MessageWindowFixture.h"
#include "RichTextBox.h"
#include "TrovToolBar.h"
#include "cToolBar.h"
#include "mMailAddress.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

using namespace messagewindowtest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class Keys : public MessageWindowTest {};

TEST_F(Keys, EnterMovesAndFocusSelectsAllAndDisablesFormatting) {
    QPointer<fMessage> w = open(QString(), true, true);
    w->activateWindow();
    QWidget* format = w->TrovToolBarMessage->Item(QStringLiteral("MESSAGE_FORMAT"))->Control;
    ASSERT_TRUE(format);
    w->txtBodyText->setFocus();
    QCoreApplication::processEvents();
    w->txtTo->setText(QStringLiteral("ann@x.org"));
    w->txtTo->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(format->isEnabled());
    EXPECT_EQ(w->txtTo->selectedText(), QStringLiteral("ann@x.org"));
    QTest::keyClick(w->txtTo, Qt::Key_Return);
    EXPECT_TRUE(w->txtSubject->hasFocus());
    QTest::keyClick(w->txtSubject, Qt::Key_Return);
    EXPECT_TRUE(w->txtBodyText->editor()->hasFocus());
    EXPECT_TRUE(format->isEnabled());
}

TEST_F(Keys, AttachmentListAddAndDelete) {
    const QString a = root() + QStringLiteral("Downloads/a.txt");
    WriteFile(a, "12345");
    std::optional<QString> answer;
    SetOpenDialogHandler([&](const CommonDialog&) { return answer; });
    QPointer<fMessage> w = open(QString(), true, true);
    struct Step {
        std::optional<QString> pick;
        int rows;
    };
    const Step steps[] = {
        {a, 1},                                                   // added
        {std::nullopt, 1},                                        // Cancel
        {root() + QStringLiteral("Downloads/missing.bin"), 1},    // no such file
        {a, 1},                                                   // the list holds it already
    };
    for (const Step& step : steps) {
        answer = step.pick;
        w->KeyPress(QStringLiteral("ADD_ATTACHMENT"));
        EXPECT_EQ(w->ListViewAttachments->Count(), step.rows);
    }
    SetOpenDialogHandler(nullptr);
    const ListItem row = w->ListViewAttachments->Item(1);
    EXPECT_EQ(row.Text(), a);
    EXPECT_EQ(row.SubItem(2), QStringLiteral("5"));
    EXPECT_EQ(row.SubItem(1).size(), QStringLiteral("Wed, 16/12/2026 10:05").size());

    // Delete removes the selected row in an editable window; the file stays.
    w->ListViewAttachments->Item(1).SetSelected(true);
    QTest::keyClick(w->ListViewAttachments->Widget(), Qt::Key_Delete);
    EXPECT_EQ(w->ListViewAttachments->Count(), 0);
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(Keys, DeleteInReadModeRemovesNothingAndColumnsFollowTheWidth) {
    const QString path = mMail::InboxFolder + QStringLiteral("INBXbob_16122026100500_1.822");
    WriteFile(path, "From: a@b.c\r\nTo: d@e.f\r\nSubject: s\r\n\r\nx\r\n");
    WriteFile(mMail::EMailCompanionFileName(path, mMail::kAttExtension),
              (mMail::AttachmentsFolder + QStringLiteral("x.pdf;16/12/2026 10:05;3;PDF;\r\n")).toUtf8());
    QPointer<fMessage> w = open(path, false, false);
    ASSERT_EQ(w->ListViewAttachments->Count(), 1);
    w->ListViewAttachments->Item(1).SetSelected(true);
    QTest::keyClick(w->ListViewAttachments->Widget(), Qt::Key_Delete);
    EXPECT_EQ(w->ListViewAttachments->Count(), 1);

    // A list 4000 twips wide: 1900, 800, 500 and the rest less 50, each to
    // the pixel the list can show (15 twips).
    w->resize(TwipsToPixels(4000 + 290 - 120), w->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(Twips::Width(w->ListViewAttachments), 4000);
    EXPECT_NEAR(w->ListViewAttachments->ColumnWidth(1), 1900, 15);
    EXPECT_NEAR(w->ListViewAttachments->ColumnWidth(2), 800, 15);
    EXPECT_NEAR(w->ListViewAttachments->ColumnWidth(3), 500, 15);
    EXPECT_NEAR(w->ListViewAttachments->ColumnWidth(4), 4000 - w->ListViewAttachments->ColumnLeft(4) - 50, 15);
    EXPECT_EQ(w->ListViewAttachments->ColumnText(3), QStringLiteral("Size        "));
}

// A new window opened on a selected Inbox row writes a file of its own; a
// reply key in a window that has no file yet does nothing.
TEST_F(Keys, NewWindowNeverWritesTheSelectedMessage) {
    const QString inbox = mMail::InboxFolder + QStringLiteral("INBXbob_16122026100500_1.822");
    const QByteArray bytes = "From: a@b.c\r\nTo: d@e.f\r\nSubject: s\r\n\r\nx\r\n";
    WriteFile(inbox, bytes);
    testsupport::MsgBoxRecorder boxes;
    QPointer<fMessage> w = open(inbox, true, true);
    EXPECT_TRUE(w->sMessageFileName.isEmpty());
    w->KeyPress(QStringLiteral("MESSAGE_REPLY"));
    EXPECT_TRUE(w->isVisible());
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<fMessage*>(top) && top->isVisible();
    EXPECT_EQ(windows, 1);
    w->KeyPress(QStringLiteral("SAVE"));  // refused: no To
    QTest::keyClicks(w->txtTo, QStringLiteral("ann@x.org"));
    QTest::keyClicks(w->txtSubject, QStringLiteral("Mine"));
    w->KeyPress(QStringLiteral("SAVE"));
    EXPECT_EQ(ReadFile(inbox), bytes);
    EXPECT_TRUE(w->sMessageFileName.startsWith(mMail::OutboxFolder + QStringLiteral("SENTbob")));
    EXPECT_TRUE(QFileInfo::exists(w->sMessageFileName));
}

class Picker : public mMail::ContactsPicker {
public:
    void mShow(const QString&, const QString&) override {}
    bool bConfirm() const override { return true; }
    QString sOutputNames() const override { return QStringLiteral("Ann Lee;Bob Ray"); }
    QString sOutputAddresses() const override { return QStringLiteral("ann@x.org; bob@y.org"); }
    QList<mMail::PickedContact> sOutputContacts() const override {
        return {{QStringLiteral("Ann Lee"), {QStringLiteral("ann@x.org")}},
                {QStringLiteral("Bob Ray"), {QStringLiteral("bob@y.org")}}};
    }
};

// What a save sends to after a pick: the picked addresses while the text is
// as picked; after an edit, names still there keep theirs, typed text goes
// as typed and a removed name gets nothing.
TEST_F(Keys, PickedThenEditedRecipients) {
    mMail::ContactsPickerFactorySet([] { return std::make_unique<Picker>(); });
    testsupport::MsgBoxRecorder boxes;
    struct Case {
        const char* edit;  // "" leaves the picked text
        const char* sentTo;
    };
    const Case cases[] = {
        {"", "ann@x.org, bob@y.org"},
        {"Ann Lee; carl@z.org", "ann@x.org, carl@z.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        QPointer<fMessage> w = open(QString(), true, true);
        QTest::mouseClick(w->btnToCaption, Qt::LeftButton);
        EXPECT_EQ(w->txtTo->text(), QStringLiteral("Ann Lee;Bob Ray"));
        if (*c.edit) w->txtTo->setText(QString::fromLatin1(c.edit));
        QTest::keyClicks(w->txtSubject, QStringLiteral("Hi"));
        w->KeyPress(QStringLiteral("SAVE"));
        ASSERT_FALSE(w->sMessageFileName.isEmpty());
        const QByteArray text = ReadFile(w->sMessageFileName);
        const qsizetype at = text.indexOf("To: ");
        ASSERT_GE(at, 0);
        EXPECT_EQ(text.mid(at + 4, text.indexOf("\r\n", at) - at - 4), QByteArray(c.sentTo));
        w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    mMail::ContactsPickerFactorySet(nullptr);
}

}  // namespace
