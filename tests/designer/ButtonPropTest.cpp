// The button properties window: its fields from the item and its catalogue
// row, the live preview, the required caption and key, and the catalogue rows
// it saves, adds and deletes.

#include "DesignerFixture.h"

#include "CommonDialog.h"
#include "MsgBox.h"
#include "TestSupport.h"
#include "TrovUtilsMdl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using designertest::LoadedControl;

namespace {

// The rows compared below follow this column order, joined by "|".
// "1|CONNECT|Connect|1|Connect.png|0|3|0|0" reads as ID 1, its key and caption, bevel 1, the
// picture file, auto-size 0, style 3, no outline, square corners. A change of order here breaks
// those strings.
const QString kRowOf = QStringLiteral(
    "SELECT ID, \"Key\", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners FROM TV_Buttons WHERE \"Key\"=?");

// Opens the window without a modal loop, so a test can go on line by line with it on screen. The
// toolbar has to be set before Prepare, and the LoadedControl has to outlive this object, which
// keeps a reference to it and pointers into it.
struct Window {
    explicit Window(LoadedControl& c, const QString& key = QStringLiteral("CONNECT")) : control(c) {
        w = new fButtonProp;
        w->oToolBar = c.bar.Item(1);  // MESSAGES
        item = c.bar.Item(1)->Item(key);
        w->Prepare(item->ID, key);
        w->show();
    }
    // If the window has already destroyed itself, the pointer is null and the delete does nothing.
    ~Window() { delete w.data(); }
    LoadedControl& control;
    QPointer<fButtonProp> w;
    cButton* item;
};

// Compares by the value stored with the entry and not by its place in the list; -1 means that
// nothing is selected.
int selectedData(const OldComboBox* box) { return box->ListIndex() < 0 ? -1 : box->ItemData(box->ListIndex()); }

TEST(ButtonProperties, OpensWithTheItemsFieldsAndPreview) {
    LoadedControl c;
    Window x(c);
    fButtonProp* w = x.w;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Button properties"));
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Cnacel"));
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("CONNECT"));
    // The item holds no caption or file name of its own: its catalogue row does.
    EXPECT_EQ(w->txtCaption->text(), QStringLiteral("Connect"));
    EXPECT_EQ(w->txtPictureFile->text(), QStringLiteral("Connect.png"));
    EXPECT_EQ(w->txtBevelWidth->text(), QStringLiteral("1"));
    // The item wins over the catalogue for the look. CONNECT's row holds auto-size 0 and round
    // corners 0, yet the window shows 1 for both.
    EXPECT_EQ(selectedData(w->cmbAutoSize), 1);
    EXPECT_EQ(selectedData(w->cmbStyle), x.item->Style());
    EXPECT_EQ(w->chkOutLine->Value(), 0);
    EXPECT_EQ(w->chkRoundCorners->Value(), 1);
    EXPECT_EQ(ControlTag(w->btnPicture), QStringLiteral("1;"));
    EXPECT_FALSE(w->btnPicture->Picture().isNull());
    // Equal cache keys mean that the preview shows the item's own picture and not a second one
    // loaded from the file.
    EXPECT_EQ(w->btnPicture->Picture().cacheKey(), x.item->Picture().cacheKey());
    EXPECT_EQ(w->btnPicture->BevelWidth(), 1);
    EXPECT_TRUE(w->btnPicture->RoundedCorners());
    EXPECT_FALSE(w->btnPicture->Outline());
    EXPECT_EQ(w->btnPicture->AutoSize(), 1);
    EXPECT_TRUE(w->btnApply->isEnabled());
    // Mode 2 edits an existing catalogue row; 1 stands for a row still to be added.
    EXPECT_EQ(w->iEditMode, 2);
    EXPECT_EQ(w->CurrentRow().value(QStringLiteral("Key")).toString(), QStringLiteral("CONNECT"));
}

TEST(ButtonProperties, TheLookEditsChangeOnlyThePreviewAndEnableApply) {
    LoadedControl c;
    Window x(c);
    fButtonProp* w = x.w;
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> preview;
    };
    // The cases run in this order on one window and build on each other: 70000 is refused, and the
    // 4 that remains comes from the case before it. Caption and picture file have no preview to
    // check, so theirs just return true.
    const Case cases[] = {
        {"bevel 4", [&] { w->txtBevelWidth->setText(QStringLiteral("4")); }, [&] { return w->btnPicture->BevelWidth() == 4; }},
        {"bevel out of range keeps 4", [&] { w->txtBevelWidth->setText(QStringLiteral("70000")); }, [&] { return w->btnPicture->BevelWidth() == 4; }},
        {"outline", [&] { w->chkOutLine->SetValue(1); }, [&] { return w->btnPicture->Outline(); }},
        {"square corners", [&] { w->chkRoundCorners->SetValue(0); }, [&] { return !w->btnPicture->RoundedCorners(); }},
        {"auto-size", [&] { w->cmbAutoSize->SetListIndex(2); }, [&] { return w->btnPicture->AutoSize() == 2; }},
        {"caption", [&] { w->txtCaption->setText(QStringLiteral("Other")); }, [] { return true; }},
        {"picture file", [&] { w->txtPictureFile->setText(QStringLiteral("x.png")); }, [] { return true; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Switched off before each edit, so that finding it enabled afterwards proves that this
        // edit did it.
        w->btnApply->setEnabled(false);
        k.edit();
        EXPECT_TRUE(k.preview());
        EXPECT_TRUE(w->btnApply->isEnabled());
    }
    // The item is not touched.
    EXPECT_EQ(x.item->OutLine, 0);
    // The preview has gone to bevel 4 by now, while the button on the toolbar still has 1.
    EXPECT_EQ(qobject_cast<ThreeDCommand*>(x.item->Control)->BevelWidth(), 1);
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("CONNECT")}), QStringList{"1|CONNECT|Connect|1|Connect.png|0|3|0|0"});
}

TEST(ButtonProperties, CaptionAndKeyAreRequired) {
    LoadedControl c;
    testsupport::MsgBoxRecorder boxes;
    Window x(c);
    fButtonProp* w = x.w;
    const QStringList before = c.file.rows(QStringLiteral("SELECT * FROM TV_Buttons ORDER BY ID"));
    // Blanks alone count as no caption.
    w->txtCaption->setText(QStringLiteral("   "));
    w->btnApply->click();
    // The caption is put back so that the second click can fail on the key alone.
    w->txtCaption->setText(QStringLiteral("Connect"));
    w->txtKey->setText(QStringLiteral("  "));
    w->btnApply->click();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Must Enter Caption"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("Must Enter Key"));
    EXPECT_EQ(c.file.rows(QStringLiteral("SELECT * FROM TV_Buttons ORDER BY ID")), before);
}

TEST(ButtonProperties, AKeyAnotherButtonHoldsIsRefusedAndNothingIsWritten) {
    LoadedControl c;
    testsupport::MsgBoxRecorder boxes;
    const QString all = QStringLiteral("SELECT * FROM TV_Buttons ORDER BY ID");
    // One string for the whole table, so that a change to any row shows up in the comparison.
    const auto table = [&] { return c.file.rows(all).join(QLatin1Char('\n')).toStdString(); };
    const std::string before = table();
    // Reply All's button in the designer, its properties through the window's button.
    auto designer = designertest::OpenDesigner(c.bar, 1);
    int replyAll = 0;
    // Bar buttons count from 1, and a place may have no item, hence the null test before the key
    // is read.
    for (int i = 1; i <= designer->BarButtonsCount(); ++i)
        if (designer->ItemOfBarButton(i) && designer->ItemOfBarButton(i)->Key() == QStringLiteral("MESSAGE_REPLY_ALL")) replyAll = i;
    ASSERT_GT(replyAll, 0);
    // Selects the button, so that the properties button clicked further down opens the window for
    // Reply All.
    designertest::press(designer->btnBarButton(replyAll));

    struct Case {
        const char* what;
        bool add;
        const char* key;
        // A pointer to member, because the window does not exist yet when the table of cases is
        // built.
        QPushButton* fButtonProp::*button;
    };
    // Keys compare as the layout file compares them: letter case ignored;
    // and trimmed of blanks, as the check for an empty key trims.
    const Case cases[] = {
        {"another button's key", false, "CONNECT", &fButtonProp::btnApply},
        {"in other letter case", false, "connect", &fButtonProp::btnApply},
        {"with a blank after it", false, "CONNECT ", &fButtonProp::btnApply},
        {"with blanks before it", false, "  Connect", &fButtonProp::btnApply},
        {"a new row with a held key", true, "Stop", &fButtonProp::btnApply},
        {"a new row, blanks around", true, " STOP  ", &fButtonProp::btnApply},
        {"OK closes all the same", false, "BACK ", &fButtonProp::btnOK},
    };
    // Armed before the click that opens the window. The cases run inside the window's own event
    // loop, while that click is still waiting to return.
    auto shown = designertest::WhenShown([] { return static_cast<QWidget*>(fButtonProp::Current()); }, [&](QWidget* window) {
        // The OK case closes the window, which may destroy it, so it is tested again before each
        // case and before the final Cancel. That case has to stay last in the table.
        const QPointer<fButtonProp> b = static_cast<fButtonProp*>(window);
        EXPECT_EQ(b->txtKey->text(), QStringLiteral("MESSAGE_REPLY_ALL"));
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            if (!b || !b->isVisible()) break;
            const size_t boxesBefore = boxes.shown().size();
            // Add turns the next save into a new row and clears the caption, which is why the
            // caption is set after it.
            if (k.add) QTest::mouseClick(b->btnAdd, Qt::LeftButton);
            // With a caption present, the one box that appears can only be about the key.
            b->txtCaption->setText(QStringLiteral("Reply to all"));
            b->txtKey->setText(QString::fromLatin1(k.key));
            QTest::mouseClick(b->*k.button, Qt::LeftButton);
            EXPECT_EQ(boxes.shown().size(), boxesBefore + 1);
            // Guards back(), which must not be called on an empty list when no box came up.
            if (boxes.shown().size() > boxesBefore)
                EXPECT_TRUE(boxes.shown().back().prompt.contains(QString::fromLatin1(k.key))) << boxes.shown().back().prompt.toStdString();
            EXPECT_EQ(table(), before);
        }
        // Ends the modal loop if the window is still open; otherwise the click below would not
        // return.
        if (b && b->isVisible()) b->btnCancel->click();
    });
    designer->btnButonProp->click();
    EXPECT_TRUE(*shown);
    // The window goes away through the event queue, so Current() may still give it right after the
    // click returns.
    EXPECT_TRUE(testsupport::WaitFor([] { return fButtonProp::Current() == nullptr; }));
    EXPECT_EQ(table(), before);

    // After a restart both toolbars that hold Reply All draw it with its picture.
    TrovToolBar again;
    // A second control loads the same file, so what it draws comes from the stored rows and not
    // from the first control's memory.
    again.PictureFilesFolder = QStringLiteral(ORV_BIN_DIR);
    again.ToolBarsLoad(c.file.path(), QStringLiteral("MESSAGES;MESSAGE_GNR;"));
    ASSERT_EQ(again.Count(), 2);
    for (cToolBar* t : again.ToolBars()) {
        SCOPED_TRACE(t->Key().toStdString());
        cButton* item = t->Item(QStringLiteral("MESSAGE_REPLY_ALL"));
        auto* button = qobject_cast<ThreeDCommand*>(item->Control);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->Picture().isNull());
    }
}

TEST(ButtonProperties, OKWithoutACaptionSaysSoAndClosesAllTheSame) {
    LoadedControl c;
    testsupport::MsgBoxRecorder boxes;
    fButtonProp* w = fButtonProp::Instance();
    w->oToolBar = c.bar.Item(1);
    // mShow does not return before the window closes, so the edits and the click on OK are left to
    // this callback.
    auto shown = designertest::WhenShown([] { return static_cast<QWidget*>(fButtonProp::Current()); }, [](QWidget* window) {
        auto* b = static_cast<fButtonProp*>(window);
        b->txtCaption->clear();
        b->btnOK->click();
    });
    std::int16_t id = 2;
    w->mShow(id, QStringLiteral("DISCONNECT"));
    // Tells a window that was answered from one that WhenShown closed after its time ran out.
    EXPECT_TRUE(*shown);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Must Enter Caption"));
    EXPECT_TRUE(testsupport::WaitFor([] { return fButtonProp::Current() == nullptr; }));
    // The row is as it was: OK closes the window without saving the emptied caption.
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("DISCONNECT")}), QStringList{"2|DISCONNECT|Disconnect|1|Disconnect.png|0|3|0|0"});
}

TEST(ButtonProperties, ApplyWritesTheItemsCatalogueRow) {
    LoadedControl c;
    Window x(c);
    fButtonProp* w = x.w;
    w->txtCaption->setText(QStringLiteral("Connect now"));
    w->txtBevelWidth->setText(QStringLiteral("3"));
    w->chkOutLine->SetValue(1);
    w->cmbStyle->SetListIndex(1);
    w->btnApply->click();
    // The save writes all the window's fields, not just the edited ones. Auto-size and round
    // corners were 0 in the row and become 1, because the window had taken both from the item.
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("CONNECT")}), QStringList{"1|CONNECT|Connect now|3|Connect.png|1|1|1|1"});
    EXPECT_EQ(w->iEditMode, 2);
    // Still 35 rows, so the save changed the row and did not add one.
    EXPECT_EQ(c.file.rows(QStringLiteral("SELECT COUNT(*) FROM TV_Buttons")), QStringList{"35"});
}

TEST(ButtonProperties, AnItemWithoutACatalogueRowGetsOneOnSave) {
    LoadedControl c;
    // The row goes after the toolbars are loaded, so the item still exists in memory with nothing
    // in the catalogue behind it.
    c.file.exec(QStringLiteral("DELETE FROM TV_Buttons WHERE \"Key\"='STOP'"));
    Window x(c, QStringLiteral("STOP"));
    fButtonProp* w = x.w;
    EXPECT_EQ(w->txtCaption->text(), QString());
    EXPECT_EQ(w->iEditMode, 1);
    w->txtCaption->setText(QStringLiteral("Stop it"));
    w->btnApply->click();
    // The new row gets ID 36 in a catalogue that started with 35. The picture file is empty, and
    // auto-size 1, style 3, outline 0 and round corners 1 come from the window's fields.
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("STOP")}), QStringList{"36|STOP|Stop it|1||1|3|0|1"});
    EXPECT_EQ(w->iEditMode, 2);
    // A second save edits that row.
    w->txtCaption->setText(QStringLiteral("Stop"));
    w->btnApply->click();
    // The same ID 36 shows that the first save left the window editing the row it had made.
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("STOP")}), QStringList{"36|STOP|Stop|1||1|3|0|1"});
}

TEST(ButtonProperties, RowButtonsMoveThroughTheCatalogueAndSaveTheRowShown) {
    LoadedControl c;
    Window x(c);
    fButtonProp* w = x.w;
    w->btnRecordNext->click();  // "<<"
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("DISCONNECT"));
    EXPECT_EQ(w->txtCaption->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(w->txtPictureFile->text(), QStringLiteral("Disconnect.png"));
    // After a move the fields come from the catalogue row, where the corners are square, and no
    // longer from the item.
    EXPECT_EQ(w->chkRoundCorners->Value(), 0);
    // Filling the fields by a move must not count as an edit, so Apply stays off until the caption
    // changes.
    EXPECT_FALSE(w->btnApply->isEnabled());
    w->txtCaption->setText(QStringLiteral("Hang up"));
    w->btnApply->click();
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("DISCONNECT")}), QStringList{"2|DISCONNECT|Hang up|1|Disconnect.png|0|3|0|0"});
    // The item's own row keeps its caption, since the save went to the row on display.
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("CONNECT")}), QStringList{"1|CONNECT|Connect|1|Connect.png|0|3|0|0"});
    w->btnRecordPrevious->click();  // ">>": back on the item's row
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("CONNECT"));
    w->btnRecordPrevious->click();  // nothing before the first row
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("CONNECT"));
    // 40 steps are more than the 35 rows, so the surplus clicks have to stay on the last one.
    for (int i = 0; i < 40; ++i) w->btnRecordNext->click();
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("COLORS"));
}

TEST(ButtonProperties, AddClearsTheFieldsAndSavesANewRow) {
    LoadedControl c;
    Window x(c);
    fButtonProp* w = x.w;
    // Sets the outline first, so that the 0 found after Add proves a reset and not just an
    // untouched field.
    w->chkOutLine->SetValue(1);
    w->btnAdd->click();
    EXPECT_EQ(w->iEditMode, 1);
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("CONNECT"));  // the key stays
    EXPECT_EQ(w->txtCaption->text(), QString());
    EXPECT_EQ(w->txtPictureFile->text(), QString());
    EXPECT_EQ(w->txtBevelWidth->text(), QStringLiteral("1"));
    EXPECT_EQ(w->cmbAutoSize->ListIndex(), 0);
    EXPECT_EQ(w->cmbStyle->ListIndex(), 3);
    EXPECT_EQ(w->chkOutLine->Value(), 0);
    EXPECT_EQ(w->chkRoundCorners->Value(), 1);
    EXPECT_EQ(w->btnPicture->AutoSize(), 0);
    // Sizes are in twips, 1440 to the inch. With no caption or picture the preview has this fixed
    // size.
    EXPECT_EQ(Twips::Width(w->btnPicture), 380);
    EXPECT_EQ(Twips::Height(w->btnPicture), 370);
    // The key that stayed belongs to CONNECT and would be refused, so the new row needs another.
    w->txtKey->setText(QStringLiteral("NEW_ONE"));
    w->txtCaption->setText(QStringLiteral("New one"));
    w->btnApply->click();
    // The defaults checked above land in the row: bevel 1, no picture file, auto-size 0, style 3,
    // no outline, round corners.
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("NEW_ONE")}), QStringList{"36|NEW_ONE|New one|1||0|3|0|1"});
    EXPECT_EQ(c.file.rows(kRowOf, {QStringLiteral("CONNECT")}), QStringList{"1|CONNECT|Connect|1|Connect.png|0|3|0|0"});
}

TEST(ButtonProperties, DeleteAsksAndRemovesTheRowShown) {
    LoadedControl c;
    testsupport::MsgBoxRecorder boxes;
    Window x(c);
    fButtonProp* w = x.w;
    // Scripts one answer only. The second delete finds the list empty and gets the recorder's
    // default, which for style 36 is Yes (36 & 7 = 4, so 6).
    boxes.answerWith({MsgBoxResult::No});
    w->btnDel->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Are you sure you want to delete the button?"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    // After No the count is still 35, and the second click takes it to 34.
    EXPECT_EQ(c.file.rows(QStringLiteral("SELECT COUNT(*) FROM TV_Buttons")), QStringList{"35"});
    w->btnDel->click();
    EXPECT_EQ(c.file.rows(QStringLiteral("SELECT COUNT(*) FROM TV_Buttons")), QStringList{"34"});
    EXPECT_TRUE(c.file.rows(kRowOf, {QStringLiteral("CONNECT")}).isEmpty());
    // The last row is shown.
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("COLORS"));
}

TEST(ButtonProperties, BrowseOffersThePictureTypesAndShowsTheChosenFile) {
    LoadedControl c;
    Window x(c);
    fButtonProp* w = x.w;
    // The handler returns this variable by reference to the test's scope, so changing it between
    // clicks changes what the dialog answers. An empty optional stands for Cancel.
    std::optional<QString> answer = QStringLiteral(ORV_BIN_DIR "/Stop.png");
    QString title, filter, initDir, fileName;
    // The handler is process-wide and uses locals of this test, so the one it replaces is kept and
    // put back at the end. The checks in between are EXPECTs, which carry on after a failure and
    // so still reach that line.
    auto previous = SetOpenDialogHandler([&](const CommonDialog& d) {
        title = d.DialogTitle;
        filter = d.Filter;
        initDir = d.InitDir;
        fileName = d.FileName;
        return answer;
    });
    const qint64 before = w->btnPicture->Picture().cacheKey();
    w->btnPictureDir->click();
    EXPECT_EQ(title, QStringLiteral("Picture Select"));
    EXPECT_EQ(filter, QStringLiteral("BitMaps|*.Bmp;*.Dib|MetaFiles|*.Wmf|Icons|*.ico;*.Cur|All Files|*.*|All Files (*.*)|*.*"));
    EXPECT_EQ(initDir, TrovToolBars::UtilsMdl::LibraryFolder());
    EXPECT_EQ(fileName, QStringLiteral("*.Bmp;*.Wmf;*.Ico;*.Dib;*.Cur"));
    // A file of the picture folder is kept by its name; the preview shows it.
    EXPECT_EQ(w->txtPictureFile->text(), QStringLiteral("Stop.png"));
    // A new cache key shows that the picture was really replaced, which a test for null alone
    // would not.
    EXPECT_NE(w->btnPicture->Picture().cacheKey(), before);
    EXPECT_FALSE(w->btnPicture->Picture().isNull());

    // Cancel leaves the field and the preview as they were.
    answer.reset();
    // Both later parts compare with this key: after Cancel and after a missing file the preview
    // has to be the very same picture.
    const qint64 shown = w->btnPicture->Picture().cacheKey();
    w->btnPictureDir->click();
    EXPECT_EQ(w->txtPictureFile->text(), QStringLiteral("Stop.png"));
    EXPECT_EQ(w->btnPicture->Picture().cacheKey(), shown);

    // A file elsewhere keeps its whole path; one that does not exist leaves the preview.
    answer = c.file.folder() + QStringLiteral("/none.png");
    w->btnPictureDir->click();
    // The field takes the path even though no picture could be loaded from it.
    EXPECT_EQ(w->txtPictureFile->text(), c.file.folder() + QStringLiteral("/none.png"));
    EXPECT_EQ(w->btnPicture->Picture().cacheKey(), shown);
    SetOpenDialogHandler(previous);
}

}  // namespace
