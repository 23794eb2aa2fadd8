// The mail folder views of the main window: listings of the four folders from
// stored header files, the rows and their tags, the columns, the sorts on a
// column click, the stored-header reader and the current message, the loader
// of a stored message into the preview and the HTML question.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Screenshots.h"
#include "Servers.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "ViewPictures.h"
#include "WindowDriver.h"
#include "mMailDates.h"
#include "mMailStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <map>

// The window's state and private procedures, for these tests.
struct fMailFoldersTestAccess {
    // The position counts from 1, and 0 means that no row is previewed, as after an empty listing.
    // It is handed out by reference so that a test can also move it by hand.
    static std::int32_t& ListIndex(fMail& w) { return w.iListIndex; }
    // 0 is the idle state. A test writes 1 to stand for a running receive and must set it back to
    // 0 itself.
    static std::int32_t& MailState(fMail& w) { return w.iMailState; }
    static std::int32_t& MessagesCount(fMail& w) { return w.iMessagesCount; }
    static const QString& FolderKey(fMail& w) { return w.sFolderKey; }
    // The single record that HeaderFileRead fills; each read overwrites what the read before left
    // in it.
    static tMessageHeader& Current(fMail& w) { return w.CurrentStruc; }
    static bool& MessageLoaded(fMail& w) { return w.bMessageLoaded; }
    static bool& FirstActivate(fMail& w) { return w.bFirstActivate; }
    // Nothing is returned: the result is read through Current afterwards.
    static void HeaderFileRead(fMail& w, const QString& file) { w.EMailHeaderFileRead(file); }
    static ListItem ItemAdd(fMail& w, const tMessageHeader& record, QString file, const QString& mode,
                            std::int32_t number) {
        // The row starts invalid and stays so when the window adds nothing, for example for a key
        // that is listed already. Callers therefore check IsValid before they use it.
        ListItem row;
        w.EMailMessageListItemAdd(record, file, mode, number, &row);
        return row;
    }
    static void LoadFromFile(fMail& w, const QString& file, bool deleteAttachments, const ListItem& row) {
        // The row is named by the caller and need not be the selected one; its icon is the one
        // that follows the load.
        w.EmailLoadMessageFromFile(file, deleteAttachments, row);
    }
    static void HtmlCheck(fMail& w, const QString& file) { w.EMailMessageHtmlCheck(file); }
};

using namespace mainwindowtest;
using A = fMailFoldersTestAccess;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Puts four bytes before the text: 08 00, then the length in two bytes, low byte first. A text of
// 300 bytes gets 2C 01. The length has 16 bits, so the helper suits texts up to 65535 bytes.
QByteArray prefixed(const QByteArray& text) {
    QByteArray out("\x08\x00", 2);
    out.append(static_cast<char>(text.size() & 0xFF)).append(static_cast<char>((text.size() >> 8) & 0xFF));
    return out + text;
}

// A header block as a server gives it.
QString block(const QString& from, const QString& to, const QString& subject, const QString& date,
              const QString& contentType = s("text/plain; charset=us-ascii")) {
    // Each field ends with CR LF, the last one too, but no empty line follows. The block is thus a
    // header alone, to which a writer can still append a field of its own.
    return s("From: ") + from + s("\r\nTo: ") + to + s("\r\nSubject: ") + subject + s("\r\nDate: ") + date +
           s("\r\nContent-Type: ") + contentType + s("\r\n");
}

// One part only, with the empty line between header and body, so that loading it gives a body and
// no attachment rows.
const QByteArray kPlainMessage = "From: Ann <ann@x.test>\r\nTo: bob@x.test\r\nSubject: plain\r\n"
                                 "Content-Type: text/plain; charset=us-ascii\r\n\r\nHello Bob.\r\n";

// A message of two parts, a text body and a small PDF in base64. The boundary XYZ must be the same
// in the header and in the three separator lines, and the last of those needs its closing dashes.
QByteArray multipartWithPdf() {
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    return "From: Ann <ann@x.test>\r\nTo: bob@x.test\r\nSubject: report\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
           "--XYZ\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nSee the report.\r\n"
           "--XYZ\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\n"
           "Content-Disposition: attachment; filename=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           pdf.toBase64() + "\r\n--XYZ--\r\n";
}

// Opens a main window for the user bob and gives the tests helpers that write header files
// straight into the mail folders. A test usually stores files, calls EMailFolderView and then
// reads rows, panels and widths back from the live window.
class FolderViewTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The listings pick header files by this name, so it has to match the user part of the
        // names that inbox() and the tests write.
        mMail::MailUserName = s("bob");
        UtilsMdl::gSilent = false;
        w = OpenMainWindow();
        // A fatal failure here keeps the test body from running, so no test has to check w again.
        ASSERT_NE(w, nullptr);
        list = w->ListViewMessages;
    }

    // An Inbox header file of user, as a receive writes it (marked as on the server).
    QString inboxHeader(const QString& user, const QString& stamp, int number, const QString& headerBlock,
                        qint64 size, bool onServer = true) {
        // Builds a name such as INBX_H_bob_02012024100000_11.822: user, stamp as day, month, year
        // and time, then the message number. The listing later takes the number in the row's tag
        // from this last piece.
        const QString header = mMail::InboxFolder + s("INBX_H_") + mMail::UserNameForFiles(user) + s("_") + stamp +
                               s("_") + QString::number(number) + s(".822");
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(mMail::EMailInboxHeaderWrite(header, headerBlock, size));
        // The mark is changed in the stored file, so this has to come after the write.
        if (!onServer) mMail::EMailServerMarkSet(header, mMail::MarkNotOnServer);
        return header;
    }
    QString inbox(const QString& stamp, int number, const QString& headerBlock, qint64 size, bool onServer = true) {
        return inboxHeader(s("bob"), stamp, number, headerBlock, size, onServer);
    }
    // A header file of an Outbox message (moved unchanged into Sent Items or Deleted Items).
    static QString sentHeader(const QString& folder, const QString& user, const QString& stamp, const QString& text) {
        // Unlike an Inbox name this one ends after the stamp, with no message number, and the
        // listing has to find a number elsewhere.
        const QString header = folder + s("SENT_H_") + user + s("_") + stamp + s(".822");
        mMail::FileSaveBinary(header, text);
        return header;
    }
    // Only turns the name of a header file into that of its content file, as INBX_H_bob_..._40.822
    // into INBXbob..._40.822. It creates nothing; a test that wants a stored message writes the
    // file itself.
    static QString content(const QString& header) { return mMail::EMailHeaderFileName(header, 2); }

    QString panel(const char* key) const { return w->StatusBarState->Panels().Item(key).Text(); }
    // Reads a column from top to bottom in the order shown. Column 0 is the row's own text and the
    // rest are sub-items: 1 To, 2 Subject, 3 Sent, 4 Size. Rows count from 1.
    QStringList column(int c) const {
        QStringList out;
        for (int i = 1; i <= list->Count(); ++i) out << (c == 0 ? list->Item(i).Text() : list->Item(i).SubItem(c));
        return out;
    }
    int widthOf(const char* key) const { return list->ColumnWidth(list->ColumnIndex(QLatin1String(key))); }
    // Gives the width the list reports after it was asked for this many twips. A column is a whole
    // number of pixels wide, so the value is rounded, turned into pixels and back; comparing with
    // the raw twips would fail on the remainder.
    static int shown(double twips) { return PixelsToTwips(TwipsToPixels(static_cast<int>(std::nearbyint(twips)))); }
    // Reads the whole log of this test's folder. Entries pile up over a test, so the tests count
    // separators instead of expecting a fresh file.
    QByteArray errorLog() const { return testsupport::ReadFile(folder().file(s("Errors.Txt"))); }

    fMail* w = nullptr;
    ListView* list = nullptr;
    // Records the message boxes and answers them from answerWith. The record grows over the whole
    // test, so counts are running totals.
    testsupport::MsgBoxRecorder boxes;
};

TEST_F(FolderViewTest, EachFolderKeySetsItsViewCaptionsAndColumns) {
    inbox(s("02012024100000"), 1, block(s("Ann <ann@x.test>"), s("Bob <bob@x.test>"), s("in"), s("Tue, 02 Jan 2024 10:00:00 +0000")), 10);
    // A header file the MIME control does not load counts but is not listed.
    testsupport::WriteFile(mMail::InboxFolder + s("INBX_H_bob_03012024100000_2.822"), QByteArray("\x01\x02\x03 no header"));
    sentHeader(mMail::OutboxFolder, s("bob"), s("05012024100000"), block(s("bob@x.test"), s("Cy <cy@x.test>"), s("out"), s("Fri, 05 Jan 2024 10:00:00 +0000")));
    sentHeader(mMail::SentItemsFolder, s("bob"), s("06012024100000"), block(s("bob@x.test"), s("Di <di@x.test>"), s("sent"), s("Sat, 06 Jan 2024 10:00:00 +0000")));
    sentHeader(mMail::DeletedFolder, s("bob"), s("07012024100000"), block(s("bob@x.test"), s("Ed <ed@x.test>"), s("gone"), s("Sun, 07 Jan 2024 10:00:00 +0000")));
    // An Inbox header that lies in Deleted Items. That folder has to list both kinds of name, and
    // this one, dated 8 January, has to stand above the sent one of 7 January.
    const QString deletedInbox = mMail::DeletedFolder + s("INBX_H_bob_08012024100000_4.822");
    mMail::FileSaveBinary(deletedInbox, block(s("Fay <fay@x.test>"), s("bob@x.test"), s("old"), s("Mon, 08 Jan 2024 10:00:00 +0000")));

    // Three widths that differ, so that the width found in the panel tells which button its
    // picture came from.
    const QPixmap inboxPicture(16, 16), sentPicture(17, 17), outboxPicture(18, 18);
    (*w->btnSelect)(2)->SetPicture(inboxPicture);
    (*w->btnSelect)(3)->SetPicture(sentPicture);
    (*w->btnSelect)(4)->SetPicture(outboxPicture);

    // The order of the cases matters. DELETED expects the caption and the 17 pixel picture that
    // SENT_ITEMS left, and the last case expects everything that DELETED left.
    const struct {
        const char* key;
        int status;
        const char* fromCaption;
        const char* image;
        int pictureWidth;
        const char* items;
        QStringList subjects;
    } cases[] = {
        // The header file that does not load gives no row and is not counted.
        {"INBOX", 8, "From    :", "Inbox", 16, "1 Items", {s("in")}},
        {"OUTBOX", 10, "To       :", "Outbox", 18, "1 Items", {s("out")}},
        {"SENT_ITEMS", 9, "To       :", "Sent Items", 17, "1 Items", {s("sent")}},
        // Deleted Items leaves the caption and the picture of the view before.
        {"DELETED", 12, "To       :", "Deleted Items", 17, "2 Items", {s("old"), s("gone")}},
        // Keys are exact: this one lists nothing and changes no view.
        {"inbox", 12, "To       :", "Deleted Items", 17, "0 Items", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        w->EMailFolderView(QLatin1String(c.key));
        EXPECT_EQ(w->ModuleStatus, c.status);
        // The key is taken over even when it names no view: after "inbox" it has changed while
        // ModuleStatus is still 12.
        EXPECT_EQ(A::FolderKey(*w), QLatin1String(c.key));
        EXPECT_EQ(w->lblBodyFromCaption->text(), QLatin1String(c.fromCaption));
        EXPECT_EQ(panel("IMAGE"), QLatin1String(c.image));
        EXPECT_EQ(w->StatusBarState->Panels().Item("IMAGE").Picture().width(), c.pictureWidth);
        // The caption is built from the folder's name with a space in front, for example " Inbox
        // List".
        EXPECT_EQ(w->lblListCaption->text(), s(" ") + QLatin1String(c.image) + s(" List"));
        EXPECT_EQ(panel("ITEMS"), QLatin1String(c.items));
        EXPECT_EQ(panel("ACCOUNT"), s("bob@example.test"));
        // A listing with rows ends by previewing the first one.
        if (c.subjects.isEmpty()) EXPECT_EQ(panel("TEXT"), QString());
        else EXPECT_TRUE(panel("TEXT").startsWith(s("PreView Message No. "))) << panel("TEXT").toStdString();
        // The bar has to be back at 0 once the listing is done.
        EXPECT_EQ(w->ProgressBarState->value(), 0);
        // Compares the order as well as the content: "old" of 8 January comes before "gone" of 7
        // January.
        EXPECT_EQ(column(2), c.subjects);
        EXPECT_EQ(A::MailState(*w), 0);
        EXPECT_TRUE(list->isVisible());
    }

    // Column widths of each view, for the list's width W.
    const double W = PixelsToTwips(list->width());
    // The shares are parts of a quarter of W. With W = 8000 twips, From gets 1620, Subject 3800
    // and Sent 1540, each then rounded to whole pixels by shown().
    w->EMailFolderView(s("INBOX"));
    EXPECT_EQ(widthOf("From"), shown(W * 0.81 / 4));
    EXPECT_EQ(list->Widget()->headerItem()->text(0), s("From"));
    // The Inbox hides the recipient by giving its column no width. The column itself stays, so the
    // sub-item numbers are the same in every view.
    EXPECT_EQ(widthOf("To"), 0);
    EXPECT_EQ(widthOf("Subject"), shown(W * 1.9 / 4));
    EXPECT_EQ(widthOf("Sent"), shown(W * 0.77 / 4));
    w->EMailFolderView(s("OUTBOX"));
    // Here the sender gives way: its column shrinks to a fixed strip with no heading, and To takes
    // the share that From has in the Inbox.
    EXPECT_EQ(widthOf("From"), shown(290));
    EXPECT_EQ(list->Widget()->headerItem()->text(0), QString());
    EXPECT_EQ(widthOf("To"), shown(W * 0.81 / 4));
    w->EMailFolderView(s("DELETED"));
    // Deleted Items holds received and sent messages, so its widths differ from both other
    // layouts: with W = 8000, From gets 1200 and Subject 2400.
    EXPECT_EQ(widthOf("From"), shown(W * 0.6 / 4));
    EXPECT_EQ(widthOf("Subject"), shown(W * 1.2 / 4));
    EXPECT_EQ(list->Widget()->headerItem()->text(4), s("Size        "));
    // Neither the header file that does not load nor the unknown key may bring up a message box.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FolderViewTest, SideButtonsShowTheirPicturesAndTheFolderViewsShowThemInTheImagePanel) {
    for (int i = 1; i <= 8; ++i) {
        const ThreeDCommand* button = (*w->btnSelect)(i);
        EXPECT_TRUE(button->Caption().isEmpty()) << i;
        EXPECT_FALSE(button->Picture().isNull()) << i;
        // The expected picture is looked up by the button's Tag, so the test follows the tags and
        // not a fixed order. Images are compared because two QPixmap objects cannot be compared by
        // content.
        EXPECT_EQ(button->Picture().toImage(), SideButtonPicture(button->property("Tag").toString()).toImage()) << i;
    }
    // The buttons are not numbered in the order of the keys: 2 is the Inbox, 3 Sent Items and 4
    // the Outbox.
    for (const auto& [key, button] : {std::pair{"INBOX", 2}, std::pair{"OUTBOX", 4}, std::pair{"SENT_ITEMS", 3}}) {
        w->EMailFolderView(QLatin1String(key));
        EXPECT_EQ(w->StatusBarState->Panels().Item("IMAGE").Picture().toImage(),
                  (*w->btnSelect)(button)->Picture().toImage())
            << key;
    }
}

// The name bob is the beginning of bobby, so a match on the bare beginning of the file name would
// list both. An empty user name has files of its own, which must not turn up for bob either.
TEST_F(FolderViewTest, UserNamesSelectTheirOwnHeaders) {
    inboxHeader(s("bob"), s("02012024100000"), 1, block(s("a@x.test"), s("bob@x.test"), s("for bob"), s("Tue, 02 Jan 2024 10:00:00 +0000")), 1);
    inboxHeader(s("bobby"), s("02012024110000"), 2, block(s("a@x.test"), s("bobby@x.test"), s("for bobby"), s("Tue, 02 Jan 2024 11:00:00 +0000")), 1);
    inboxHeader(s(""), s("02012024120000"), 3, block(s("a@x.test"), s("x@x.test"), s("for nobody"), s("Tue, 02 Jan 2024 12:00:00 +0000")), 1);
    // Written with NoName in the place of the user, which is where the listing looks when no user
    // name is set.
    sentHeader(mMail::SentItemsFolder, s("NoName"), s("02012024130000"), block(s("a@x.test"), s("x@x.test"), s("sent by nobody"), s("Tue, 02 Jan 2024 13:00:00 +0000")));
    sentHeader(mMail::SentItemsFolder, s("bob"), s("02012024140000"), block(s("a@x.test"), s("x@x.test"), s("sent by bob"), s("Tue, 02 Jan 2024 14:00:00 +0000")));

    w->EMailFolderView(s("INBOX"));
    EXPECT_EQ(column(2), QStringList{s("for bob")});
    EXPECT_EQ(panel("ITEMS"), s("1 Items"));
    w->EMailFolderView(s("SENT_ITEMS"));
    EXPECT_EQ(column(2), QStringList{s("sent by bob")});

    // The window stays open: the name is read anew at each listing, so clearing it takes effect
    // with the next view.
    mMail::MailUserName.clear();
    w->EMailFolderView(s("INBOX"));
    EXPECT_EQ(column(2), QStringList{s("for nobody")});
    w->EMailFolderView(s("SENT_ITEMS"));
    EXPECT_EQ(column(2), QStringList{s("sent by nobody")});
}

TEST_F(FolderViewTest, EmptyFolderListsNothingAndPreviewsNothing) {
    // Filled first, so that the checks below prove the listing clears the preview and does not
    // merely find it empty.
    w->txtBodyMessage->SetText(s("left over"));
    w->lblBodySubject->setText(s("left over"));
    w->EMailFolderView(s("OUTBOX"));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(panel("ITEMS"), s("0 Items"));
    EXPECT_EQ(panel("IMAGE"), s("Outbox"));
    EXPECT_EQ(A::ListIndex(*w), 0);
    EXPECT_FALSE(list->SelectedItem().IsValid());
    EXPECT_EQ(w->txtBodyMessage->Text(), QString());
    EXPECT_EQ(w->lblBodySubject->text(), QString());
    // With fewer than ten rows the last column takes what is left to the right of it, less 70
    // twips. From the tenth row on the allowance is 330.
    EXPECT_EQ(widthOf("Size"), shown(PixelsToTwips(list->width()) - list->ColumnLeft(5) - 70));
}

TEST_F(FolderViewTest, RowsCarryTheStoredStateOfTheirMessages) {
    // 1: on the server, content stored, ".Att" beside it although the header says text.
    const QString h1 = inbox(s("02012024100000"), 11, block(s("Ann <ann@x.test>"), s("Bob <bob@x.test>"), s("one"), s("Tue, 02 Jan 2024 10:00:00 +0000")), 5000);
    // The stored content has 1234 bytes while the header was written with 5000. The row has to
    // show the size of the file.
    testsupport::WriteFile(content(h1), QByteArray(1234, 'x'));
    testsupport::WriteFile(mMail::EMailCompanionFileName(content(h1), mMail::kAttExtension), "a");
    // 2: not on the server, multipart header, content stored without ".Att".
    const QString h2 = inbox(s("03012024100000"), 12, block(s("Cy <cy@x.test>"), s("bob@x.test"), s("two"), s("Wed, 03 Jan 2024 10:00:00 +0000"), s("multipart/mixed; boundary=\"q\"")), 2500000, false);
    // Multipart in the header, but no ".Att" file beside the content. Once content is stored, the
    // companion file decides about the attachment icon, so this row gets the plain one.
    testsupport::WriteFile(content(h2), QByteArray(2048, 'y'));
    // 3: on the server with read and archive set, no content.
    const QString h3 = inbox(s("04012024100000"), 13, block(s("Di <di@x.test>"), s("bob@x.test"), s("three"), s("Thu, 04 Jan 2024 10:00:00 +0000"), s("multipart/mixed")), 77);

    w->EMailFolderView(s("INBOX"));
    ASSERT_EQ(list->Count(), 3);
    // Newest first, the seconds gone from the dates.
    EXPECT_EQ(column(2), (QStringList{s("three"), s("two"), s("one")}));
    EXPECT_EQ(column(3), (QStringList{s("Thu, 04/01/2024 10:00"), s("Wed, 03/01/2024 10:00"), s("Tue, 02/01/2024 10:00")}));
    EXPECT_EQ(column(0), (QStringList{s("Di <di@x.test>"), s("Cy <cy@x.test>"), s("Ann <ann@x.test>")}));
    EXPECT_EQ(column(1), (QStringList{s("bob@x.test"), s("bob@x.test"), s("bob@x.test")}));
    // Rows two and one show the sizes of their content files, 2048 and 1234, not the 2500000 and
    // 5000 of their headers. Row three has no content yet and falls back to the 77 from its
    // header.
    EXPECT_EQ(column(4), (QStringList{s("77"), s("2,048"), s("1,234")}));

    // The newest message stands first, so the row numbers run against the message numbers.
    const ListItem r3 = list->Item(1), r2 = list->Item(2), r1 = list->Item(3);
    // The key is the name of the content file, not of the header file the row was read from.
    EXPECT_EQ(r1.Key(), content(h1));
    // OPEN stands for stored content and CLOSE for none. The attachment form follows the ".Att"
    // file when there is content and the multipart header when there is not.
    EXPECT_EQ(r1.SmallIcon(), s("MESSAGE_ATTACHMENT_OPEN"));
    EXPECT_EQ(r2.SmallIcon(), s("MESSAGE_OPEN"));
    EXPECT_EQ(r3.SmallIcon(), s("MESSAGE_ATTACHMENT_CLOSE"));
    // Bold marks a message whose content is not stored, which here is the third one only.
    EXPECT_FALSE(r1.Bold());
    EXPECT_FALSE(r2.Bold());
    EXPECT_TRUE(r3.Bold());
    // Grey marks a message still on the server, whether or not its content is stored; the second
    // was marked as gone from there.
    EXPECT_TRUE(r1.Ghosted());
    EXPECT_FALSE(r2.Ghosted());
    EXPECT_TRUE(r3.Ghosted());
    // Tags: listed rows, the number from the name, the counter in listing order.
    EXPECT_EQ(r1.Tag(), s("TRUE;MSG:11;ITEM:1;"));
    // The item counter is given while the files are read, oldest first, and sorting leaves it
    // alone. So the top row carries ITEM:3 and the bottom row ITEM:1.
    EXPECT_EQ(r2.Tag(), s("TRUE;MSG:12;ITEM:2;"));
    EXPECT_EQ(r3.Tag(), s("TRUE;MSG:13;ITEM:3;"));
    // The first row is selected and the window knows it as the previewed one.
    EXPECT_EQ(A::ListIndex(*w), 1);
    EXPECT_EQ(list->SelectedItem(), r3);

    // The on-server mark greys rows in the Inbox only.
    QDir().rename(h1, mMail::DeletedFolder + QFileInfo(h1).fileName());
    // Only the header file was moved. Its content stayed in the Inbox.
    w->EMailFolderView(s("DELETED"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_FALSE(list->Item(1).Ghosted());
    // No content file lies beside the header in this folder, so the row that was plain in the
    // Inbox is bold here.
    EXPECT_TRUE(list->Item(1).Bold());
}

TEST_F(FolderViewTest, OutboxNamesWithoutANumberTakeTheRowCount) {
    sentHeader(mMail::OutboxFolder, s("bob"), s("02012024100000"), block(s("bob@x.test"), s("a@x.test"), s("first"), s("Tue, 02 Jan 2024 10:00:00 +0000")));
    sentHeader(mMail::OutboxFolder, s("bob"), s("03012024100000"), block(s("bob@x.test"), s("b@x.test"), s("second"), s("Wed, 03 Jan 2024 10:00:00 +0000")));
    w->EMailFolderView(s("OUTBOX"));
    ASSERT_EQ(list->Count(), 2);
    // With no number in the name, MSG takes the count of rows at the moment of adding, so it
    // equals ITEM. The second message was added second and then sorted to the top.
    EXPECT_EQ(list->Item(1).Tag(), s("TRUE;MSG:2;ITEM:2;"));
    EXPECT_EQ(list->Item(2).Tag(), s("TRUE;MSG:1;ITEM:1;"));
    EXPECT_FALSE(list->Item(1).Ghosted());
    EXPECT_EQ(list->Item(1).SubItem(1), s("b@x.test"));
}

TEST_F(FolderViewTest, OnlyTheTenthRowNarrowsTheLastColumn) {
    w->EMailFolderView(s("INBOX"));
    // The fields are subject, sender, recipient, size, date and the attachment flag.
    const tMessageHeader record{s("s"), s("f"), s("t"), 1, s("Tue, 02/01/2024 10:00:00"), false};
    const int last = list->ColumnCount();
    // A whole number of pixels, so it comes back from the list unchanged and a difference can only
    // mean that the column was set anew.
    const int sentinel = 999 * TwipsPerPixel;
    for (int n = 1; n <= 11; ++n) {
        // Put back before each row; otherwise the change at the tenth row would still be seen at
        // the eleventh.
        list->SetColumnWidth(last, sentinel);
        // The number in the name makes each key different. With the same name the second row would
        // be refused as a duplicate.
        const ListItem row = A::ItemAdd(*w, record, mMail::InboxFolder + QStringLiteral("INBX_H_bob_02012024100000_%1.822").arg(n),
                                        s("FOLDER_VIEW"), 0);
        ASSERT_TRUE(row.IsValid());
        const bool narrowed = list->ColumnWidth(last) != sentinel;
        // The width changes at exactly the tenth row: not before, and not again at the eleventh.
        EXPECT_EQ(narrowed, n == 10) << "row " << n;
        if (n == 10)
            EXPECT_EQ(list->ColumnWidth(last), shown(PixelsToTwips(list->width()) - list->ColumnLeft(last) - 330));
    }
    // A receive's row: not yet shown, bold and greyed, the server's number.
    const ListItem received = A::ItemAdd(*w, record, mMail::InboxFolder + s("INBX_H_bob_02012024100000_40.822"), s("RECIVE"), 7);
    // The number given by the caller, 7, wins over the 40 in the file name. ITEM goes on from the
    // eleven rows added above.
    EXPECT_EQ(received.Tag(), s("FALSE;MSG:7;ITEM:12;"));
    EXPECT_TRUE(received.Bold());
    EXPECT_TRUE(received.Ghosted());
    EXPECT_EQ(received.Key(), mMail::InboxFolder + s("INBXbob02012024100000_40.822"));
    // A key listed already: logged and shown, no row handed back.
    boxes.answerWith({1});
    // The same file gives the same key a second time, which the list refuses.
    EXPECT_FALSE(A::ItemAdd(*w, record, mMail::InboxFolder + s("INBX_H_bob_02012024100000_40.822"), s("RECIVE"), 7).IsValid());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(FolderViewTest, ColumnClicksReverseTheOrderAndFollowThePreviewedRow) {
    // The subjects are in another order than the dates, so a sort by date and one by subject
    // cannot be mistaken for each other.
    inbox(s("02012024100000"), 1, block(s("a@x.test"), s("bob@x.test"), s("Bravo"), s("Tue, 02 Jan 2024 10:00:00 +0000")), 1);
    inbox(s("03012024100000"), 2, block(s("a@x.test"), s("bob@x.test"), s("Charlie"), s("Wed, 03 Jan 2024 10:00:00 +0000")), 1);
    inbox(s("04012024100000"), 3, block(s("a@x.test"), s("bob@x.test"), s("Alpha"), s("Thu, 04 Jan 2024 10:00:00 +0000")), 1);
    w->EMailFolderView(s("INBOX"));
    ASSERT_EQ(column(2), (QStringList{s("Alpha"), s("Charlie"), s("Bravo")}));

    // The row shown in the preview is "Charlie", at position 2.
    A::ListIndex(*w) = 2;
    const int sent = list->ColumnIndex(s("Sent"));
    const int subject = list->ColumnIndex(s("Subject"));

    // The listing left the rows newest first, so the first click turns the order round to oldest
    // first.
    ASSERT_TRUE(testsupport::ClickListColumn(*list, sent));
    EXPECT_EQ(column(2), (QStringList{s("Bravo"), s("Charlie"), s("Alpha")}));
    // The middle one of three rows stays at position 2 when the order is reversed. The check looks
    // up the row through ListIndex, so it holds wherever the row goes.
    EXPECT_EQ(list->Item(A::ListIndex(*w)).SubItem(2), s("Charlie"));

    ASSERT_TRUE(testsupport::ClickListColumn(*list, sent));
    EXPECT_EQ(column(2), (QStringList{s("Alpha"), s("Charlie"), s("Bravo")}));

    // Descending was the last order: the subject sort goes ascending.
    ASSERT_TRUE(testsupport::ClickListColumn(*list, subject));
    EXPECT_EQ(column(2), (QStringList{s("Alpha"), s("Bravo"), s("Charlie")}));
    // The previewed row moved from position 2 to 3, and the index had to move with it.
    EXPECT_EQ(A::ListIndex(*w), 3);
    // The dates follow their subjects, which shows that whole rows were sorted and not one column.
    EXPECT_EQ(column(3), (QStringList{s("Thu, 04/01/2024 10:00"), s("Tue, 02/01/2024 10:00"), s("Wed, 03/01/2024 10:00")}));
}

TEST_F(FolderViewTest, TagPiecesAreReadAndABadFlagRaises) {
    const QString tag = s("TRUE;MSG:12;ITEM:3;");
    // Piece 1 is the flag as a boolean, piece 2 the message number and piece 3 the item counter.
    // Any other index gives an invalid value and raises nothing.
    EXPECT_EQ(w->EmailMessageGetItem(tag, 1), QVariant(true));
    EXPECT_EQ(w->EmailMessageGetItem(tag, 2).toDouble(), 12.0);
    EXPECT_EQ(w->EmailMessageGetItem(tag, 3).toDouble(), 3.0);
    EXPECT_FALSE(w->EmailMessageGetItem(tag, 4).isValid());
    EXPECT_FALSE(w->EmailMessageGetItem(tag, 0).isValid());
    EXPECT_EQ(w->EmailMessageGetItem(s("FALSE;MSG:40000;ITEM:70000;"), 1), QVariant(false));
    // 40000 and 70000 lie beyond what a signed and an unsigned 16-bit number can hold, so the
    // pieces must not be squeezed into one.
    EXPECT_EQ(w->EmailMessageGetItem(s("FALSE;MSG:40000;ITEM:70000;"), 3).toDouble(), 70000.0);
    // A flag that is neither TRUE nor FALSE raises an error instead of counting as false.
    EXPECT_NE(testsupport::ErrorNumber([&] { w->EmailMessageGetItem(s("X;MSG:1;ITEM:1;"), 1); }), 0);
    // A caller's trap holds it.
    bool trapped = false;
    try {
        w->EmailMessageGetItem(s("X;MSG:1;ITEM:1;"), 1);
    } catch (const RuntimeError&) {
        trapped = true;
    }
    EXPECT_TRUE(trapped);
}

TEST_F(FolderViewTest, StoredHeaderReaderFillsTheCurrentMessageAfresh) {
    // The full header comes first and the sparse ones after it, all read into the same record, so
    // a value left behind would show. A missing text field reads as one space, not as empty, and a
    // missing size as 0. To loses the display name while From keeps it.
    const struct {
        const char* name;
        QByteArray text;
        const char* subject;
        const char* from;
        const char* to;
        qint64 size;
        const char* date;
        bool attachments;
    } cases[] = {
        {"full", "Subject: Hi\r\nFrom: Ann <a@x.test>\r\nTo: Bob <b@x.test>\r\nDate: Tue, 02 Jan 2024 10:00:00 +0000\r\n"
                 "Content-Type: multipart/mixed\r\n\r\nSize: 4321",
         "Hi", "Ann <a@x.test>", "b@x.test", 4321, "Tue, 02/01/2024 10:00:00", true},
        // Nothing of the message before stays.
        {"no fields but a date", "Date: Wed, 03 Jan 2024 11:00:00 +0000\r\n", " ", " ", " ", 0, "Wed, 03/01/2024 11:00:00", false},
        {"subject on the next line", "Subject: \r\nnext\r\nDate: Wed, 03 Jan 2024 11:00:00 +0000\r\n", "next", " ", " ", 0, "Wed, 03/01/2024 11:00:00", false},
        {"reply-to first", "Reply-To: r@x.test\r\nTo: t@x.test\r\nDate: Wed, 03 Jan 2024 11:00:00 +0000\r\n", " ", " ", "t@x.test", 0, "Wed, 03/01/2024 11:00:00", false},
        {"size without line end", "Date: Wed, 03 Jan 2024 11:00:00 +0000\r\nSize: 99", " ", " ", " ", 99, "Wed, 03/01/2024 11:00:00", false},
        {"plain text type", "Date: Wed, 03 Jan 2024 11:00:00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n", " ", " ", " ", 0, "Wed, 03/01/2024 11:00:00", false},
    };
    int n = 0;
    for (const auto& c : cases)
        for (const bool withPrefix : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withPrefix ? " (prefixed)" : ""));
            // Each reading gets a file of its own: six cases, plain and prefixed, give h1.822 to
            // h12.822.
            const QString file = mMail::InboxFolder + QStringLiteral("h%1.822").arg(++n);
            // Both forms have to give the same record, so the four bytes in front must not leak
            // into the first field.
            testsupport::WriteFile(file, withPrefix ? prefixed(c.text) : c.text);
            A::HeaderFileRead(*w, file);
            const tMessageHeader& r = A::Current(*w);
            EXPECT_EQ(r.Subject, QLatin1String(c.subject));
            EXPECT_EQ(r.From, QLatin1String(c.from));
            EXPECT_EQ(r.To, QLatin1String(c.to));
            EXPECT_EQ(r.Size, c.size);
            EXPECT_EQ(r.Date, QLatin1String(c.date));
            EXPECT_EQ(r.HasAttachments, c.attachments);
        }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(FolderViewTest, UnreadableDatesKeepTheirTextWithOneQuietLogEntry) {
    const char* dates[] = {"Tuesday, 2-Jan-24 10:00:00 GMT", "Tue 2 Jan 2024 10:00:00", "2 jan 2024 10:00"};
    int n = 0;
    for (const char* date : dates) {
        ++n;
        // The date text is used as the subject too, so each row carries the original wording to
        // compare its Sent column with.
        inbox(QStringLiteral("0%1").arg(n) + s("012024100000"), n, block(s("a@x.test"), s("bob@x.test"), QString::fromLatin1(date), QString::fromLatin1(date)), 1);
    }
    inbox(s("09012024100000"), 9, block(s("a@x.test"), s("bob@x.test"), s("good"), s("Tue, 09 Jan 2024 10:00:00 +0000")), 1);

    w->EMailFolderView(s("INBOX"));
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_EQ(list->Count(), 4);
    // The subject holds the date as written. Dates the list's sort cannot
    // read either stand as written; the sort shows those it reads in its form.
    for (int i = 1; i <= 4; ++i) {
        const ListItem row = list->Item(i);
        // This one spelling is refused while listing and so counts in the log, but the sort can
        // read it and rewrites it. Each row has to be judged by its subject because the order
        // depends on what was readable.
        if (row.SubItem(2) == s("good")) EXPECT_EQ(row.SubItem(3), s("Tue, 09/01/2024 10:00"));
        else if (row.SubItem(2) == s("Tue 2 Jan 2024 10:00:00")) EXPECT_EQ(row.SubItem(3), s("Tue, 02/01/2024 10:00"));
        else EXPECT_EQ(row.SubItem(3), row.SubItem(2));
    }
    const QByteArray log = errorLog();
    // Three dates fail, yet the listing writes one entry with the count and a sample instead of
    // one entry for each message.
    EXPECT_EQ(log.count("**------------------------------------------**"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("3 message date")) << log.toStdString();
    EXPECT_TRUE(log.contains("Tuesday, 2-Jan-24")) << log.toStdString();

    // A second listing writes its own entry.
    w->EMailFolderView(s("INBOX"));
    // The log is added to, not replaced, so the second listing brings the total to two.
    EXPECT_EQ(errorLog().count("**------------------------------------------**"), 2);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FolderViewTest, ALargeFolderListsInItsOrderPastFilesThatDoNotLoadOrAreGone) {
    // Enough header files for the listing to read them on several threads.
    // Three messages a minute (the list shows no seconds), two sent at the
    // same second, some with a date that does not read, some names whose
    // file is gone (a dangling link) or does not load.
    constexpr int kFiles = 700;
    const QDateTime start(QDate(2024, 1, 2), QTime(10, 0));
    // Messages are 20 seconds apart, except that number 401 takes the time of 400. These two have
    // equal sort keys and show whether the sort keeps folder order.
    const auto sentAt = [&](int n) { return start.addSecs(20LL * (n == 401 ? 400 : n)); };
    // Hits 97, 194 and so on up to 679, seven names. No number falls under two of these three
    // rules, so the groups never overlap.
    const auto gone = [](int n) { return n % 97 == 0; };
    const auto noLoad = [](int n) { return n % 89 == 0; };
    // Hits 25, 75 and so on up to 675, fourteen messages. With the seven gone and the seven that
    // do not load, 686 of the 700 names give a row.
    const auto badDate = [](int n) { return n % 50 == 25; };
    std::vector<int> undated, dated;
    // The item counter expected for each message. Files that do not load use up no count: 88 gets
    // 88, 89 is skipped and 90 gets 89.
    std::map<int, int> itemOf;
    int loaded = 0;
    for (int n = 1; n <= kFiles; ++n) {
        // The stamps are one second apart within a single day, so the order of the names is the
        // order of the numbers.
        const QString stamp = FormatDate(start.addSecs(n), s("ddMMyyyyHHmmss"));
        const QString header = mMail::InboxFolder + s("INBX_H_bob_") + stamp + s("_") + QString::number(n) + s(".822");
        if (gone(n)) {
            // The target is never created, so the folder shows the name but opening it fails, as
            // with a file removed while the listing runs.
            ASSERT_TRUE(QFile::link(header + s(".gone"), header));
            continue;
        }
        if (noLoad(n)) {
            testsupport::WriteFile(header, prefixed(" \x01\x02"));
            continue;
        }
        const QString date = badDate(n) ? s("someday") : FormatDate(sentAt(n), s("ddd, dd MMM yyyy HH:mm:ss")) + s(" +0000");
        inbox(stamp, n, block(s("a@x.test"), s("bob@x.test"), QString::number(n), date), 1);
        // Counted only for files that should load, in the same order in which the listing meets
        // them.
        itemOf[n] = ++loaded;
        (badDate(n) ? undated : dated).push_back(n);
    }
    // Dates that do not read stand first (their text sorts after the digits),
    // in folder order; then newest first, the two of one second in folder order.
    std::sort(dated.begin(), dated.end(), [&](int a, int b) {
        // Equal times fall back to the number, which is folder order. Here that puts 400 before
        // 401.
        return sentAt(a) != sentAt(b) ? sentAt(a) > sentAt(b) : a < b;
    });
    // The undated ones were collected in ascending number and are left in that order.
    std::vector<int> expected = undated;
    expected.insert(expected.end(), dated.begin(), dated.end());

    w->EMailFolderView(s("INBOX"));
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_EQ(list->Count(), static_cast<int>(expected.size()));
    for (int i = 1; i <= list->Count(); ++i) {
        const int n = expected[static_cast<size_t>(i - 1)];
        const ListItem row = list->Item(i);
        // ASSERT, because once one row is out of place all the following ones would fail too.
        ASSERT_EQ(row.SubItem(2), QString::number(n)) << "row " << i;
        EXPECT_EQ(row.Tag(), QStringLiteral("TRUE;MSG:%1;ITEM:%2;").arg(n).arg(itemOf[n])) << "row " << i;
        EXPECT_EQ(row.SubItem(3), badDate(n) ? s("someday") : FormatDate(sentAt(n), s("ddd, dd/MM/yyyy HH:mm"))) << "row " << i;
    }
    const QByteArray log = errorLog();
    // One entry for the whole folder, even when its files are read on several threads.
    EXPECT_EQ(log.count("**------------------------------------------**"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QByteArray::number(static_cast<int>(undated.size())) + " message date(s) could not be read"))
        << log.toStdString();
}

TEST_F(FolderViewTest, RowsAreAlikeWhicheverWayTheirDatesRead) {
    // The same folder twice: first with Date lines in the usual form, then
    // each followed by a comment, which only the general date reader takes,
    // and a leftover file.
    // Every row, its look, its order and what the window keeps afterwards
    // must come out the same.
    constexpr int kFiles = 300;
    // Two minutes before midnight, so that the dates of the folder spread over two days.
    const QDateTime start(QDate(2024, 3, 30), QTime(23, 58));
    // The times do not follow the names, and some are equal: 7 and 294 both come to 259 seconds,
    // as both divide by 7 and leave 7 when divided by 41. Both runs have to settle such ties in
    // the same way.
    const auto sentAt = [&](int n) { return start.addSecs(37LL * (n % 41) + (n % 7 == 0 ? 0 : n)); };
    const auto write = [&](const QString& dateTail) {
        QDir inboxFolder(mMail::InboxFolder);
        // Content and companion files of the first run go as well, or rows of the second run could
        // take their state from them.
        for (const QString& name : inboxFolder.entryList(QDir::Files)) ASSERT_TRUE(inboxFolder.remove(name));
        for (int n = 1; n <= kFiles; ++n) {
            const QString stamp = FormatDate(start.addSecs(n), s("ddMMyyyyHHmmss"));
            // Every thirteenth message has an empty date in both runs, so the tail is left off
            // there too.
            const QString date = n % 13 == 0 ? QString()
                                             : FormatDate(sentAt(n), s("ddd, dd MMM yyyy HH:mm:ss")) + s(" +0100") + dateTail;
            const QString type = n % 3 == 0 ? s("multipart/mixed; boundary=\"q\"") : s("text/plain; charset=us-ascii");
            const QString subject = n % 5 == 0 ? s("=?UTF-8?B?w6ljaG8=?= ") + QString::number(n) : s("Re: ") + QString::number(n);
            // The different divisors mix type, subject form, server mark, content and companion
            // files, so that the rows cover many combinations of icon, bold and grey.
            const QString header = inbox(stamp, n, block(s("Sender %1 <s%1@x.test>").arg(n % 17), s("bob@x.test"), subject, date, type),
                                         1000LL * n, n % 4 != 0);
            if (n % 2 == 0) testsupport::WriteFile(content(header), QByteArray(100 + n, 'c'));
            // A number that divides by 6 is also even, so a companion file is written only where
            // content was stored just before.
            if (n % 6 == 0) testsupport::WriteFile(mMail::EMailCompanionFileName(content(header), mMail::kAttExtension), "a");
        }
    };
    struct Listed {
        QStringList rows;
        QString current;
        QString items, text;
        bool loaded = false;
        int progress = -1;
    };
    // Lists the folder and takes a copy of everything to compare as plain strings, because the
    // next listing replaces the rows.
    const auto listing = [&] {
        w->EMailFolderView(s("INBOX"));
        Listed out;
        for (int i = 1; i <= list->Count(); ++i) {
            const ListItem row = list->Item(i);
            QStringList cells{row.Key(), row.Text(), row.Tag(), row.SmallIcon(), row.Bold() ? s("bold") : s("-"),
                              row.Ghosted() ? s("grey") : s("-")};
            // Starts at 1, since the text of column 0 is already among the cells above.
            for (int c = 1; c < list->ColumnCount(); ++c) cells << row.SubItem(c);
            out.rows << cells.join(QLatin1Char('|'));
        }
        // The current message is the first row's, previewed after the listing.
        const tMessageHeader& current = A::Current(*w);
        out.current = QStringList{current.From, current.To, current.Subject, current.Date, QString::number(current.Size),
                                  current.HasAttachments ? s("att") : s("-")}.join(QLatin1Char('|'));
        out.items = panel("ITEMS");
        out.text = panel("TEXT");
        out.loaded = A::MessageLoaded(*w);
        out.progress = w->ProgressBarState->value();
        return out;
    };

    write(QString());
    const Listed usual = listing();
    // Without this check, two listings that are both empty would pass as alike.
    ASSERT_EQ(usual.rows.size(), kFiles);
    EXPECT_TRUE(usual.rows.first().contains(s("|TRUE;MSG:")));
    EXPECT_EQ(usual.items, s("300 Items"));
    // This time a cut-off write left a file behind, which the listing clears
    // before it reads the folder.
    write(s(" (CET)"));
    const QString leftover = mMail::InboxFolder + s(".orvane-INBX_H_bob_1.822.a1b2c3.part");
    // Written after write(), so that the listing itself is what has to remove it.
    testsupport::WriteFile(leftover, "cut");
    const Listed other = listing();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    // Stops at the shorter list so that a missing row is not read past the end; the lengths are
    // compared on their own below.
    for (qsizetype i = 0; i < std::min(usual.rows.size(), other.rows.size()); ++i)
        EXPECT_EQ(other.rows.at(i), usual.rows.at(i)) << "row " << i + 1;
    EXPECT_EQ(other.rows.size(), usual.rows.size());
    EXPECT_EQ(other.current, usual.current);
    EXPECT_EQ(other.items, usual.items);
    EXPECT_EQ(other.text, usual.text);
    EXPECT_EQ(other.loaded, usual.loaded);
    EXPECT_EQ(other.progress, usual.progress);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FolderViewTest, ListingLeavesOtherWorkAloneAndIgnoresASecondListing) {
    inbox(s("02012024100000"), 1, block(s("a@x.test"), s("bob@x.test"), s("in"), s("Tue, 02 Jan 2024 10:00:00 +0000")), 1);
    sentHeader(mMail::OutboxFolder, s("bob"), s("02012024100000"), block(s("bob@x.test"), s("a@x.test"), s("out"), s("Tue, 02 Jan 2024 10:00:00 +0000")));

    // A listing asked for by a click while one runs does nothing.
    int nested = 0;
    // The timer can fire only when the listing lets events run, which is also how a user's click
    // would get in between.
    QTimer::singleShot(0, w, [&] {
        ++nested;
        w->EMailFolderView(s("OUTBOX"));
    });
    w->EMailFolderView(s("INBOX"));
    // Proves that the second call was really made during the first. Without it the checks below
    // would pass even if the timer had never fired.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(A::FolderKey(*w), s("INBOX"));
    EXPECT_EQ(column(2), QStringList{s("in")});
    EXPECT_EQ(w->ModuleStatus, 8);

    // A receive's busy state found at the start is put back.
    A::MailState(*w) = 1;
    w->EMailFolderView(s("OUTBOX"));
    // The listing needs the state for itself while it runs, so it has to restore what it found and
    // not simply set 0.
    EXPECT_EQ(A::MailState(*w), 1);
    EXPECT_EQ(column(2), QStringList{s("out")});
    A::MailState(*w) = 0;

    // A toolbar without its bands (a missing layout database) lists all the same.
    w->TrovToolBarMain->RemoveItem(s("BROWSE"));
    // The listing touches the toolbar on its way, so a missing band must not stop it or bring up a
    // box.
    w->EMailFolderView(s("INBOX"));
    EXPECT_EQ(column(2), QStringList{s("in")});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FolderViewTest, StoredMessageLoadsIntoThePreviewForTheGivenRow) {
    const QString h1 = inbox(s("02012024100000"), 1, block(s("a@x.test"), s("bob@x.test"), s("plain"), s("Tue, 02 Jan 2024 10:00:00 +0000")), 1);
    const QString h2 = inbox(s("03012024100000"), 2, block(s("a@x.test"), s("bob@x.test"), s("report"), s("Wed, 03 Jan 2024 10:00:00 +0000")), 1);
    w->EMailFolderView(s("INBOX"));
    ASSERT_EQ(list->Count(), 2);
    const ListItem reportRow = list->Item(1), plainRow = list->Item(2);
    // Written after the listing, so both rows start with the closed icon and any change comes from
    // the load.
    testsupport::WriteFile(content(h1), kPlainMessage);
    testsupport::WriteFile(content(h2), multipartWithPdf());
    // The attachment list's columns (name, date, size, type), where the window
    // has not made them yet.
    if (w->ListViewAttachments->ColumnCount() == 0)
        for (const char* key : {"Name", "Date", "Size", "Type"}) w->ListViewAttachments->AddColumn(QLatin1String(key), QLatin1String(key));

    // The multipart message: body, one attachment row, the icon on the given row
    // (not on the selected one).
    list->SetSelectedItem(plainRow);
    // The stored header called this message plain text. The icon turns into the attachment form
    // only because the load finds a PDF.
    A::LoadFromFile(*w, content(h2), false, reportRow);
    EXPECT_TRUE(A::MessageLoaded(*w));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("See the report.")));
    ASSERT_EQ(w->ListViewAttachments->Count(), 1);
    EXPECT_EQ(w->ListViewAttachments->Item(1).Text(), s("report.pdf"));
    EXPECT_EQ(reportRow.SmallIcon(), s("MESSAGE_ATTACHMENT_OPEN"));
    // The selected row keeps its icon; a load that used the selection would have changed it.
    EXPECT_EQ(plainRow.SmallIcon(), s("MESSAGE_CLOSE"));

    // Garbage after it: nothing of the multipart message stays.
    const QString garbage = mMail::InboxFolder + s("INBXbob04012024100000_3.822");
    // The length is given because the first byte is zero, at which a plain C string would end.
    testsupport::WriteFile(garbage, QByteArray("\x00\x01\x02", 3));
    A::LoadFromFile(*w, garbage, false, plainRow);
    // A file that does not load clears the flag, the body and the attachment list, unlike a file
    // that is missing, which leaves them as they are.
    EXPECT_FALSE(A::MessageLoaded(*w));
    EXPECT_EQ(w->ListViewAttachments->Count(), 0);
    EXPECT_EQ(w->txtBodyMessage->Text(), QString());
    EXPECT_EQ(plainRow.SmallIcon(), s("MESSAGE_CLOSE"));

    // The plain message, with its attachments removed again afterwards.
    A::LoadFromFile(*w, content(h1), true, plainRow);
    EXPECT_TRUE(A::MessageLoaded(*w));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Hello Bob.")));
    EXPECT_EQ(w->ListViewAttachments->Count(), 0);
    EXPECT_EQ(plainRow.SmallIcon(), s("MESSAGE_CLOSE"));

    // A missing file changes nothing.
    A::MessageLoaded(*w) = true;
    // The flag is set by hand beforehand so that a load which cleared it would be noticed.
    A::LoadFromFile(*w, mMail::InboxFolder + s("none.822"), false, plainRow);
    EXPECT_TRUE(A::MessageLoaded(*w));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("Hello Bob.")));
    // Reports the text of each unexpected box, which says more than a wrong count.
    for (const auto& b : boxes.shown()) ADD_FAILURE() << b.prompt.toStdString();
}

TEST_F(FolderViewTest, HtmlQuestionAndTheHtmlCopy) {
    const QString message = mMail::InboxFolder + s("INBXbob02012024100000_1.822");
    // The copy lies beside the message, under the same name with another extension.
    const QString htm = mMail::InboxFolder + s("INBXbob02012024100000_1.Htm");
    // Hebrew letters and an accented one, so that a copy written in a single-byte encoding would
    // not read back equal.
    const QString hebrew = s("<html><body>\u05e9\u05dc\u05d5\u05dd caf\u00e9</body></html>");

    // Before the first activation nothing happens.
    A::FirstActivate(*w) = true;
    // The body already has the tag, so only the activation flag can be what holds the question
    // back.
    w->txtBodyMessage->SetText(hebrew);
    A::HtmlCheck(*w, message);
    EXPECT_TRUE(boxes.shown().empty());
    A::FirstActivate(*w) = false;

    // No: nothing is written.
    boxes.answerWith({7});
    A::HtmlCheck(*w, message);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, s("Do you want show HTML Page"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_FALSE(QFileInfo::exists(htm));

    // Yes: the copy is UTF-8 with a byte-order mark and reads back equal.
    boxes.answerWith({6});
    A::HtmlCheck(*w, message);
    const QByteArray bytes = testsupport::ReadFile(htm);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the byte-order mark before comparing.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), w->txtBodyMessage->Text());
    const QDateTime written = QFileInfo(htm).lastModified();

    // A second check shows the copy as it is.
    QFile::setPermissions(htm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile f(htm);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Moves the time back by a minute, so that a rewrite would show even where file times are
    // coarse. Qt can set it only on an open file.
    ASSERT_TRUE(f.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    boxes.answerWith({6});
    // The tag is in capitals and still brings the question. The changed text must not reach the
    // copy that exists already.
    w->txtBodyMessage->SetText(s("<HTML>changed</HTML>"));
    A::HtmlCheck(*w, message);
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(QFileInfo(htm).lastModified(), written.addSecs(-60));
    EXPECT_EQ(testsupport::ReadFile(htm), bytes);

    // A body without the tag never asks, and shows the body again.
    w->txtBodyMessage->hide();
    w->txtBodyMessage->SetText(s("plain words, no tag"));
    A::HtmlCheck(*w, message);
    EXPECT_EQ(boxes.shown().size(), 3u);
    // isHidden reports the state of the widget itself; isVisible would also depend on the windows
    // around it.
    EXPECT_FALSE(w->txtBodyMessage->isHidden());
}

// ---- A picture of an Inbox listing ---------------------------------------------------------------

constexpr char kShowVar[] = "ORV_FOLDERS_SHOW_UNTIL";

// Runs only in the child started below: an Inbox of a few messages shown on
// the parent's display until the picture is taken.
TEST_F(FolderViewTest, InboxShownOnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    const char* people[] = {"Ann Archer <ann@x.test>", "Cy Cole <cy@x.test>", "Di Dean <di@x.test>",
                            "Ed Eve <ed@x.test>", "Fay Fox <fay@x.test>"};
    for (int i = 0; i < 5; ++i) {
        // Stamps and dates run from 10 to 14 January, so the last person in the table is listed on
        // top.
        const QString h = inbox(QString::number(10 + i) + s("012024100000"), i + 1,
                                block(QString::fromLatin1(people[i]), s("Bob <bob@x.test>"),
                                      QStringLiteral("Quarterly report, part %1").arg(i + 1),
                                      QStringLiteral("%1 Jan 2024 1%2:0%3:00 +0000").arg(10 + i).arg(i).arg(i),
                                      i % 2 ? s("multipart/mixed") : s("text/plain")),
                                1000 * (i + 1) + 17, i == 4);
        // The first three get stored content and show as plain rows; the last two stay bold, so
        // the picture has both looks. Only the last one is marked as on the server and thus grey.
        if (i < 3) testsupport::WriteFile(content(h), kPlainMessage);
    }
    w->EMailFolderView(s("INBOX"));
    w->activateWindow();
    // Lets pending events run first, so that the window is laid out before the repaint below.
    pump();
    // The status bar paints its last texts now rather than on its throttle.
    w->StatusBarState->repaint();
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("inbox"));
}

TEST(FolderViewPicture, InboxListingUnderXvfb) {
    // The child runs from the same test program, so without this skip it could start a child of
    // its own.
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    // The child is started by the full name of the test above and the picture by the name "inbox"
    // it reports. Renaming either one means changing it in both places.
    testsupport::ScreenshotsOfChild(kShowVar, QStringLiteral("FolderViewTest.InboxShownOnTheDisplayOfTheParent"),
                                    {{QStringLiteral("inbox"), QStringLiteral("inbox-listing")}});
}

}  // namespace
