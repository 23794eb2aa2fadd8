/*
 * Tests the two files kept beside a stored message, ".Att" for the rows of the attachment list and
 * ".RTF" for the body, along with the steps that fill that list and delete extracted copies.
 * CompanionTest holds one content path, one body box and one list with its columns, and the save,
 * load and delete calls work on these and on real files in the test's folders. ExtractTest starts
 * one step earlier: it writes raw mail text to the content path, loads it with a MimeMessage and
 * lets the extraction fill the same box and list.
 */
#include "StoreFixture.h"

#include "FileSystemAccess.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "mMailStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

using namespace mMail;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The order matters: Name is the row's text, and Date, Size and Type are read back as SubItem 1, 2
// and 3 throughout these tests.
void addColumns(ListView& list) {
    list.AddColumn(s("Name"), s("Name"), 2400);
    list.AddColumn(s("Date"), s("Date"), 1800);
    list.AddColumn(s("Size"), s("Size"), 900, Qt::AlignRight);
    list.AddColumn(s("Type"), s("Type"), 1500);
}

// Adds a row with an empty key, so its text alone says which file it means. The returned item
// refers to the row in the list, which is why setting the sub-items here shows up in what is
// saved.
ListItem addRow(ListView& list, const QString& text, const QString& date, const QString& size, const QString& type) {
    ListItem row = list.Add(QString(), text, s("FILE"));
    row.SetSubItem(1, date);
    row.SetSubItem(2, size);
    row.SetSubItem(3, type);
    return row;
}

// Joins the four columns with "|" so that one string comparison covers a whole row and shows
// blanks, as in "x|Tue, 15/12/2026 09:10| | ". List positions count from 1.
QStringList rowTexts(const ListView& list) {
    QStringList out;
    for (int i = 1; i <= list.Count(); ++i) {
        const ListItem r = list.Item(i);
        out << r.Text() + s("|") + r.SubItem(1) + s("|") + r.SubItem(2) + s("|") + r.SubItem(3);
    }
    return out;
}

}  // namespace

class CompanionTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // With the clock fixed at 16/12/2026 08:30, a date filled in by the save can be compared
        // exactly.
        SetClockForTesting([] { return QDateTime(QDate(2026, 12, 16), QTime(8, 30, 0)); });
        // The companions take this path with ".822" replaced, so the tests look for
        // "INBXbob16122026101502_3.Att" and "INBXbob16122026101502_3.RTF" in the same folder.
        content = InboxFolder + s("INBXbob16122026101502_3.822");
        AttachmentDir = AttachmentsFolder;
        addColumns(list);
    }
    void TearDown() override {
        // Takes the fixed clock out again so that later tests do not run with it.
        SetClockForTesting({});
        StoreTest::TearDown();
    }
    QString content;
    RichTextBox box;
    ListView list;
    // A copy of the folder name, so that a test can clear it for the parser while
    // AttachmentsFolder itself stays as it is.
    QString AttachmentDir;
};

// Each row covers a different source for the saved values: an extracted file, a file elsewhere, a
// missing file, an unreadable size, no name, and semicolons in the text.
TEST_F(CompanionTest, SaveWritesOneAttLinePerRowAndDeletesTheCopies) {
    QTemporaryDir outside;
    write(AttachmentsFolder + s("report.pdf"), QByteArray(2048, 'p'));
    write(outside.filePath(s("notes.txt")), "twelve bytes");
    write(AttachmentsFolder + s("notes.txt"), "a file the user keeps there");
    // Records report.pdf as written by the parser. Without this the save would leave it in the
    // folder, as it leaves notes.txt, which is not recorded.
    FileSystemAccess::NoteExtractedFile(AttachmentsFolder + s("report.pdf"));
    addRow(list, s("report.pdf"), s("Tue, 15/12/2026 09:10"), s("2,048"), s("whatever"));
    // The empty date and the wrong size and type are deliberate: the saved line must show the
    // clock's date, the 12 bytes found on disk and the file's own type.
    addRow(list, outside.filePath(s("notes.txt")), QString(), s("1"), s("x"));
    // No such file exists, so the columns are the only source. The date loses its weekday and
    // "1,234,567" is saved as 1234567.
    addRow(list, s("gone.doc"), s("Mon, 14/12/2026 18:00"), s("1,234,567"), s("Word document"));
    addRow(list, s("odd.bin"), s("Mon, 14/12/2026 18:00"), s("many"), QString());
    addRow(list, QString(), s("Mon, 14/12/2026 18:00"), s("1"), s("skipped"));
    // A semicolon separates the fields of a line, so one inside a value would shift those after
    // it. It becomes "_" in the name and a blank in the type.
    addRow(list, s("a;b.pdf"), s("Mon, 14/12/2026 18:00"), s(" "), s("has;semicolon"));

    EMailCompanionFilesSave(content, box, list);
    const QString a = AttachmentsFolder;
    const QString type = gFileSystem->GetFile(outside.filePath(s("notes.txt"))).TypeText();
    const QByteArray att = bytes(InboxFolder + s("INBXbob16122026101502_3.Att"));
    const QList<QByteArray> lines = att.split('\n');
    // Six rows went in and the one without a name is skipped. Splitting at the line feed gives
    // five lines, each keeping its "\r", and an empty piece after the last line end.
    ASSERT_EQ(lines.size(), 6) << att.toStdString();  // five lines and the end
    // The comparison stops before the type, which is left open for this row.
    EXPECT_TRUE(lines[0].startsWith((a + s("report.pdf;15/12/2026 09:10;2048;")).toUtf8())) << lines[0].toStdString();
    // The path names the attachments folder although the row pointed outside it.
    EXPECT_EQ(lines[1], (a + s("notes.txt;16/12/2026 08:30;12;") + type + s(";\r")).toUtf8());
    EXPECT_EQ(lines[2], (a + s("gone.doc;14/12/2026 18:00;1234567;Word document;\r")).toUtf8());
    EXPECT_EQ(lines[3], (a + s("odd.bin;14/12/2026 18:00; ;;\r")).toUtf8());
    EXPECT_EQ(lines[4], (a + s("a_b.pdf;14/12/2026 18:00; ;has semicolon;\r")).toUtf8());
    // The parser's copy is gone; a same-named file it never wrote stays, and
    // so does the user's own file.
    EXPECT_EQ(QDir(AttachmentsFolder).entryList(QDir::Files), QStringList{s("notes.txt")});
    EXPECT_EQ(bytes(AttachmentsFolder + s("notes.txt")), QByteArray("a file the user keeps there"));
    EXPECT_TRUE(exists(outside.filePath(s("notes.txt"))));
    // An empty body leaves no ".RTF".
    EXPECT_FALSE(exists(InboxFolder + s("INBXbob16122026101502_3.RTF")));
}

// With nothing to save, the call neither empties nor removes companions that are already there.
TEST_F(CompanionTest, EmptyListAndEmptyBodyKeepEarlierCompanions) {
    write(InboxFolder + s("INBXbob16122026101502_3.Att"), "earlier");
    write(InboxFolder + s("INBXbob16122026101502_3.RTF"), "{\\rtf1 earlier}");
    EMailCompanionFilesSave(content, box, list);
    EXPECT_EQ(bytes(InboxFolder + s("INBXbob16122026101502_3.Att")), QByteArray("earlier"));
    EXPECT_EQ(bytes(InboxFolder + s("INBXbob16122026101502_3.RTF")), QByteArray("{\\rtf1 earlier}"));
}

TEST_F(CompanionTest, BodyAndListRoundTrip) {
    box.SetText(s("Dear Bob,\nsee the figures.\n"));
    write(AttachmentsFolder + s("report.pdf"), QByteArray(48213, 'p'));
    addRow(list, s("report.pdf"), s("Tue, 15/12/2026 09:10"), s("48,213"), QString());
    // A row with neither size nor type and with a one-letter name, to see what the load makes of
    // the gaps.
    addRow(list, s("x"), s("Tue, 15/12/2026 09:10"), QString(), QString());
    EMailCompanionFilesSave(content, box, list);
    EXPECT_TRUE(bytes(InboxFolder + s("INBXbob16122026101502_3.RTF")).startsWith("{\\rtf"));

    RichTextBox loadedBox;
    ListView loaded;
    addColumns(loaded);
    // This row must be gone after the load, which replaces the list's content instead of adding to
    // it; the count of 2 below checks that.
    loaded.Add(s("stale"), s("stale row"));
    EMailCompanionFilesLoad(content, loadedBox, loaded);
    EXPECT_EQ(loadedBox.Text(), box.Text());
    // The box turns each single line feed into "\r\n", so the text is compared in that form.
    EXPECT_TRUE(loadedBox.Text().startsWith(s("Dear Bob,\r\nsee the figures.")));
    const QStringList rows = rowTexts(loaded);
    ASSERT_EQ(rows.size(), 2);
    // The size travels as 48213 in the file and gets its thousands separator back on loading.
    EXPECT_TRUE(rows[0].startsWith(s("report.pdf|Tue, 15/12/2026 09:10|48,213|"))) << rows[0].toStdString();
    // A name of fewer than three characters without a type: logged, one blank.
    EXPECT_EQ(rows[1], s("x|Tue, 15/12/2026 09:10| | "));
    // Loaded rows have no key; the full path from the file is cut down to the bare name in the
    // row's text.
    EXPECT_TRUE(loaded.Item(1).Key().isEmpty());
    EXPECT_EQ(loaded.Item(1).SmallIcon(), s("FILE"));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(errorLog().contains("Invalid procedure call"));
}

TEST_F(CompanionTest, AttLinesAreShownAsRows) {
    // The first two lines are UTF-8 and the last one holds single Latin-1 bytes, where \xe9 is an
    // é. Both kinds in one file must be read correctly. The last line also has a folder that is
    // not the attachments folder.
    write(InboxFolder + s("INBXbob16122026101502_3.Att"),
          (AttachmentsFolder + s("report.pdf;15/12/2026 09:10;1234567;;\r\n") + AttachmentsFolder +
           s("caf\u00e9.txt;; ;Text;\r\n"))
              .toUtf8() +
              "/old/r\xe9sum\xe9.doc;01/02/2025 07:05;12;Word;\r\n");
    box.SetText(s("kept"));
    EMailCompanionFilesLoad(content, box, list);
    EXPECT_EQ(box.Text(), s("kept"));  // no ".RTF": the box keeps its content
    // The load adds the weekday and the separators: 15/12/2026 becomes "Tue, 15/12/2026" and
    // 1234567 becomes "1,234,567". An empty type is made from the extension, "Pdf" here, and an
    // empty date or size shows as one blank.
    EXPECT_EQ(rowTexts(list).join(s("\n")).toStdString(), (QStringList{s("report.pdf|Tue, 15/12/2026 09:10|1,234,567|Pdf"), s("caf\u00e9.txt| | |Text"),
                                           s("r\u00e9sum\u00e9.doc|Sat, 01/02/2025 07:05|12|Word")}).join(s("\n")).toStdString());
    EXPECT_TRUE(boxes.shown().empty());
    // An empty name does nothing at all.
    EMailCompanionFilesLoad(QString(), box, list);
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(CompanionTest, AttachmentsDeleteStaysInsideTheAttachmentsFolder) {
    QTemporaryDir outside;
    write(outside.filePath(s("precious")), "keep");
    write(AttachmentsFolder + s("a.pdf"), "a");
    write(InboxFolder + s("b.pdf"), "b");
    write(AttachmentsFolder + s("b.pdf"), "copy of b");
    write(AttachmentsFolder + s("picked.pdf"), "picked there by the user");
    // A link inside the folder to a file outside it: deleting must remove the link and leave its
    // target.
    ASSERT_TRUE(QFile::link(outside.filePath(s("precious")), AttachmentsFolder + s("link")));
    // All three are recorded as extracted, so what decides about them is how the row's text is
    // turned into a path. picked.pdf is left out on purpose.
    for (const char* made : {"a.pdf", "b.pdf", "link"}) FileSystemAccess::NoteExtractedFile(AttachmentsFolder + s(made));
    gFileSystem->GetFile(AttachmentsFolder + s("a.pdf")).SetAttributes(1);
    // For "../Inbox/b.pdf" only the last part of the name counts: the copy in the attachments
    // folder goes and the file in the inbox stays. The texts "..", "missing.pdf" and "" must
    // delete nothing.
    for (const char* text : {"a.pdf", "../Inbox/b.pdf", "..", "link", "missing.pdf", ""}) list.Add(QString(), s(text));
    list.Add(QString(), outside.filePath(s("precious")));
    list.Add(QString(), AttachmentsFolder + s("picked.pdf"));
    EMailAttachmentsDelete(list);
    // Only what the parser wrote goes; a file picked in the folder stays.
    EXPECT_EQ(QDir(AttachmentsFolder).entryList(QDir::Files | QDir::System), QStringList{s("picked.pdf")});
    EXPECT_TRUE(exists(InboxFolder + s("b.pdf")));
    EXPECT_EQ(bytes(outside.filePath(s("precious"))), QByteArray("keep"));
    EXPECT_TRUE(exists(folder("Inbox")));
}

class ExtractTest : public CompanionTest {
protected:
    // Runs the whole path from raw bytes to the filled box and list and returns whether the
    // message has an attachment. A test may call it repeatedly, since the same MimeMessage, box
    // and list are used again.
    bool extract(const QByteArray& message) {
        write(content, message);
        mime.SetAttachmentDir(AttachmentDir);
        mime.SetOverwrite(true);
        // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return
        // void.
        EXPECT_TRUE(mime.Load(content));
        return EMailExtractMessageParts(mime, box, list);
    }
    // Stops after the last header field without the blank line, so that a caller can add more
    // fields. The "\r\n" that ends the header has to come from the caller.
    static QByteArray head(const QByteArray& type) {
        return "From: a@x\r\nTo: b@x\r\nSubject: s\r\nMIME-Version: 1.0\r\n" +
               (type.isEmpty() ? QByteArray() : "Content-Type: " + type + "\r\n");
    }
    MimeMessage mime;
};

// The old row must disappear even when the message brings no file of its own.
TEST_F(ExtractTest, PlainAndHtmlBodiesHaveNoAttachment) {
    list.Add(s("old"), s("old row"));
    EXPECT_FALSE(extract(head("") + "\r\nHello Bob\r\n"));
    EXPECT_EQ(box.Text(), s("Hello Bob\r\n"));
    EXPECT_EQ(list.Count(), 0);
    // A single HTML part is the body, not a file.
    EXPECT_FALSE(extract(head("text/html; charset=utf-8") + "\r\n<HTML><p>caf\xc3\xa9</p></HTML>\r\n"));
    EXPECT_EQ(box.Text(), s("<HTML><p>caf\u00e9</p></HTML>\r\n"));
}

TEST_F(ExtractTest, MixedMessageListsItsFiles) {
    const QByteArray message = head("multipart/mixed; boundary=\"b\"") +
                               "\r\n--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
                               "--b\r\nContent-Type: text/html\r\n\r\n<p>see</p>\r\n"
                               "--b\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                               QByteArray("%PDF-1.4 data").toBase64() + "\r\n--b--\r\n";
    EXPECT_TRUE(extract(message));
    // Both text parts go into the box in message order, each on its own line, and the HTML is
    // shown as source.
    EXPECT_EQ(box.Text(), s("see attached\r\n<p>see</p>\r\n"));
    ASSERT_EQ(list.Count(), 1);
    const ListItem row = list.Item(1);
    EXPECT_EQ(row.Key(), AttachmentsFolder + s("r.pdf"));
    EXPECT_EQ(row.Text(), s("r.pdf"));
    EXPECT_EQ(row.SubItem(1), FormatDate(QFileInfo(row.Key()).lastModified(), s("ddd, dd/MM/yyyy HH:mm")));
    // The size of the decoded content: "%PDF-1.4 data" has 13 bytes, fewer than its base64 form.
    EXPECT_EQ(row.SubItem(2), s("13"));
    EXPECT_EQ(row.SubItem(3), FileEntry(row.Key()).TypeText());
    EXPECT_EQ(row.SmallIcon(), s("FILE"));
}

TEST_F(ExtractTest, SinglePartFile) {
    const QByteArray message = head("application/pdf; name=\"solo.pdf\"") +
                               "Content-Transfer-Encoding: base64\r\n\r\n" + QByteArray("%PDF solo").toBase64() + "\r\n";
    EXPECT_TRUE(extract(message));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1).Key(), AttachmentsFolder + s("solo.pdf"));
    EXPECT_TRUE(box.Text().isEmpty());
    // Not written (no attachment folder): found all the same, no row.
    AttachmentDir.clear();
    // Removes the copy from the first run, so that no file of that name is there when the message
    // is extracted without a folder.
    QFile::remove(AttachmentsFolder + s("solo.pdf"));
    EXPECT_TRUE(extract(message));
    EXPECT_EQ(list.Count(), 0);
}

// The part is declared as plain text; it is the leading "{\rtf" of the content that makes the box
// take it as RTF.
TEST_F(ExtractTest, RtfBodyGoesInAsRtf) {
    EXPECT_FALSE(extract(head("text/plain") + "\r\n{\\rtf1\\ansi plain words}\r\n"));
    EXPECT_TRUE(box.TextRTF().startsWith("{\\rtf"));
    EXPECT_FALSE(box.Text().contains(s("\\rtf")));
    EXPECT_TRUE(box.Text().contains(s("plain words")));
}

// A text file that is the whole message counts as the body, so the result is false, yet it is
// still written to the attachments folder.
TEST_F(ExtractTest, SingleNamedTextFileShowsItsText) {
    const QByteArray message = head("text/plain; name=\"notes.txt\"") + "Content-Disposition: attachment\r\n\r\nthe notes\r\n";
    EXPECT_FALSE(extract(message));
    EXPECT_EQ(box.Text(), s("the notes\r\n"));
    EXPECT_EQ(bytes(AttachmentsFolder + s("notes.txt")), QByteArray("the notes\r\n"));
}

// Messages that would cost without limit: many parts of one name load with
// every name given once; past 10,000 parts or 100 levels of nesting the
// parts before the cap load and the text says that the rest were not shown.
TEST_F(ExtractTest, ManyPartsAndDeepNestingLoadWhatIsBeforeTheCapAndSaySo) {
    // Builds a flat message of count parts. The part function gets the number from 1 and supplies
    // the part's own header, blank line and content, so each part can be recognised by its number.
    const auto multipart = [](int count, const std::function<QByteArray(int)>& part) {
        QByteArray m = head("multipart/mixed; boundary=\"b\"") + "\r\n";
        for (int i = 1; i <= count; ++i) m += "--b\r\n" + part(i) + "\r\n";
        return m + "--b--\r\n";
    };
    const QString note = s("were not shown.]");

    // 2,000 attachments of one name: each under its own name, in order.
    EXPECT_TRUE(extract(multipart(2000, [](int i) {
        return "Content-Type: application/octet-stream; name=\"same.txt\"\r\n\r\n" + QByteArray::number(i);
    })));
    ASSERT_EQ(mime.Parts().Count(), 2000);
    EXPECT_FALSE(mime.PartsCut());
    EXPECT_EQ(mime.Parts().Item(1).ContentFile(), AttachmentsFolder + s("same.txt"));
    EXPECT_EQ(mime.Parts().Item(2).ContentFile(), AttachmentsFolder + s("same (2).txt"));
    EXPECT_EQ(mime.Parts().Item(2000).ContentFile(), AttachmentsFolder + s("same (2000).txt"));
    EXPECT_EQ(bytes(AttachmentsFolder + s("same (2000).txt")), QByteArray("2000"));
    EXPECT_EQ(list.Count(), 2000);
    EXPECT_FALSE(box.Text().contains(note));

    // 20,000 parts: the first 10,000 load.
    EXPECT_FALSE(extract(multipart(20000, [](int i) { return "Content-Type: text/plain\r\n\r\np" + QByteArray::number(i); })));
    ASSERT_EQ(mime.Parts().Count(), 10000);
    EXPECT_EQ(mime.Parts().Item(10000).ContentData(), s("p10000"));
    EXPECT_TRUE(mime.PartsCut());
    EXPECT_EQ(mime.PartsLeftOut(), 10000);
    EXPECT_TRUE(box.Text().contains(s("p10000\r\n"))) << box.Text().right(100).toStdString();
    EXPECT_FALSE(box.Text().contains(s("p10001")));
    EXPECT_TRUE(box.Text().contains(s("[10000 more parts of this message were not shown.]")));

    // Nested 2,000 deep, with a part beside the first level and one at the
    // bottom: what lies within 100 levels loads.
    QByteArray deep = head("multipart/mixed; boundary=\"b0\"") + "\r\n--b0\r\nContent-Type: text/plain\r\n\r\nshallow\r\n";
    // Each round opens boundary b(i) inside b(i-1), so round 1 puts b1 into b0 and the last one
    // opens b1999.
    for (int i = 1; i < 2000; ++i) deep += "--b" + QByteArray::number(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n";
    deep += "--b1999\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
    // The boundaries are closed from the innermost outwards, so the message is well formed and
    // only its depth is at issue.
    for (int i = 1999; i >= 0; --i) deep += "--b" + QByteArray::number(i) + "--\r\n";
    EXPECT_FALSE(extract(deep));
    ASSERT_EQ(mime.Parts().Count(), 1);
    EXPECT_EQ(mime.Parts().Item(1).ContentData(), s("shallow"));
    EXPECT_TRUE(mime.PartsCut());
    EXPECT_TRUE(box.Text().startsWith(s("shallow\r\n")));
    EXPECT_TRUE(box.Text().contains(note)) << box.Text().toStdString();

    // A message within the caps says nothing of the kind.
    EXPECT_FALSE(extract(multipart(3, [](int i) { return "Content-Type: text/plain\r\n\r\nq" + QByteArray::number(i); })));
    EXPECT_FALSE(mime.PartsCut());
    EXPECT_EQ(mime.PartsLeftOut(), 0);
    EXPECT_FALSE(box.Text().contains(note));
}
