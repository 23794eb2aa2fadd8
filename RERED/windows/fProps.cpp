/*
 * Lays out the settings dialog and carries values between its controls and the globals in mMail
 * and UtilsMdl. The constructor only creates and wires controls; showing the window runs
 * Form_Load, which reads the globals, fills the phone list and sets up aPathFields, the table that
 * browsing and folder checking index by row number. OK runs FoldersValidate, FormToObject,
 * GlobalsSave and accept in that order, and a failed check stops it before any setting changes.
 * The three number boxes and their scroll bars update each other through signals.
 */
#include "fProps.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "DialogLayout.h"
#include "MsgBox.h"
#include "OldComboBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "FolderPicker.h"
#include "fMail.h"
#include "mMail.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

QPointer<fProps> fProps::s_instance;

namespace {

constexpr int kScrollTop = 32767;

QLabel* newLabel(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    auto* l = new QLabel(caption, parent);
    Twips::Move(l, left, top, width, height);
    return l;
}

QLineEdit* newBox(QWidget* parent, const char* name, int left, int top, int width, int height) {
    QLineEdit* b = Twips::NewTextBox(parent, QString(), left, top, width, height);
    b->setObjectName(QLatin1String(name));
    return b;
}

template <class T>
T* named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A vertical bar whose top end is 32767 and bottom end 0: the upper arrow
// raises the number.
QScrollBar* newNumberBar(QWidget* parent, const char* name, int left, int top) {
    auto* bar = named(new QScrollBar(Qt::Vertical, parent), name);
    bar->setRange(0, kScrollTop);
    bar->setInvertedAppearance(true);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    // The arrows and the track follow the picture: upwards is more.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar](int action) {
        // Qt raises this signal after working out its own new position but before copying it into
        // the value, so the position set below is the one that takes effect. At 59 the upper arrow
        // sends SliderSingleStepSub, delta is 1 and the bar goes to 60; a page up from 32760 is
        // held at 32767. Other actions, such as dragging, return early and keep Qt's position.
        int delta = 0;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: delta = bar->singleStep(); break;
            case QAbstractSlider::SliderSingleStepAdd: delta = -bar->singleStep(); break;
            case QAbstractSlider::SliderPageStepSub: delta = bar->pageStep(); break;
            case QAbstractSlider::SliderPageStepAdd: delta = -bar->pageStep(); break;
            default: return;
        }
        // The value is still the one before the action.
        bar->setSliderPosition(qBound(bar->minimum(), bar->value() + delta, bar->maximum()));
    });
    Twips::Move(bar, left, top, 245, 300);
    return bar;
}

// The number a box holds, to the nearest whole number; None when it cannot
// be taken as a setting.
std::int32_t boxNumber(const QLineEdit* box) { return Vb::CLng(Vb::Val(box->text())); }

}  // namespace

fProps* fProps::Instance() {
    // QPointer turns null when the dialog is destroyed, so the next call builds a fresh one
    // instead of returning a dangling pointer.
    if (!s_instance) s_instance = new fProps();
    return s_instance;
}

// Defined here, where CommonDialog is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
fProps::~fProps() = default;

// Creates the controls once and connects their signals. Positions are twips relative to the
// enclosing group box or dialog. No setting is read here, so the controls hold no stored values
// until Form_Load runs.
fProps::fProps() : CmnFiles(std::make_unique<CommonDialog>(this)) {
    setObjectName(QStringLiteral("fProps"));
    setWindowTitle(QStringLiteral("Properties"));
    setFixedSize(TwipsToPixels(5340), TwipsToPixels(8625));

    frameFolders = named(new QGroupBox(QStringLiteral(" Folders"), this), "frameFolders");
    Twips::Move(frameFolders, 240, 60, 4845, 3000);
    frameDialUp = named(new QGroupBox(QStringLiteral(" Connection"), this), "frameDialUp");
    Twips::Move(frameDialUp, 240, 3120, 4845, 2850);
    Frame1 = named(new QGroupBox(QStringLiteral(" Download Type"), this), "Frame1");
    Twips::Move(Frame1, 240, 6045, 1815, 1890);
    frameGeneral = named(new QGroupBox(QStringLiteral(" General"), this), "frameGeneral");
    Twips::Move(frameGeneral, 2200, 6045, 2895, 1890);

    // Folders: label, box and Browse button per row.
    const struct {
        // Address of the member to fill, because the members are still null when this table is
        // built; the loop below stores each new box through it.
        QLineEdit** box;
        const char* name;
        const char* label;
        const char* word;
        int labelTop, boxTop, buttonTop;
    } rows[] = {
        {&txtFolderInbox, "txtFolderInbox", "Inbox", "Inbox", 420, 360, 375},
        {&txtFolderSentItems, "txtFolderSentItems", "Sent Items", "Sent Items", 795, 720, 735},
        {&txtFolderOutbox, "txtFolderOutbox", "Outbox", "Outbox", 1155, 1080, 1095},
        {&txtFolderDeletedItems, "txtFolderDeletedItems", "Deleted Items", "Deleted Items", 1515, 1440, 1455},
        {&txtFolderAttachments, "txtFolderAttachments", "Attachments", "Attachments", 1875, 1800, 1815},
        {&txtFolderDownloads, "txtFolderDownloads", "Downloads", "FTP Files Download", 2235, 2160, 2175},
        {&txtSoundFileEmailCome, "txtSoundFileEmailCome", "Email Sound", "", 2595, 2520, 2535},
    };
    // Rows count from 0 but the buttons, PathBrowse and aPathFields count from 1: row 2, the
    // Outbox, gets btnPathBrowse3 and calls PathBrowse(3).
    for (int i = 0; i < 7; ++i) {
        const auto& r = rows[i];
        newLabel(frameFolders, QLatin1String(r.label), 225, r.labelTop, 975, 270);
        *r.box = newBox(frameFolders, r.name, 1215, r.boxTop, 2700, 340);
        QPushButton* b = Twips::NewButton(frameFolders, QStringLiteral("Browse"), 3980, r.buttonTop, 700, 330);
        b->setObjectName(QStringLiteral("btnPathBrowse%1").arg(i + 1));
        btnPathBrowse[static_cast<size_t>(i + 1)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { PathBrowse(i + 1); });
    }

    // Connection.
    newLabel(frameDialUp, QStringLiteral("Phone Entry"), 240, 480, 975, 270);
    cmbPhoneEntries = named(new OldComboBox(frameDialUp), "cmbPhoneEntries");
    cmbPhoneEntries->setEditable(false);
    Twips::Move(cmbPhoneEntries, 1220, 430, 3430, 315);
    newLabel(frameDialUp, QStringLiteral("User Name"), 225, 825, 975, 270);
    txtDialupUserName = newBox(frameDialUp, "txtDialupUserName", 1215, 765, 3420, 340);
    newLabel(frameDialUp, QStringLiteral("Password"), 225, 1185, 975, 270);
    txtDialupPassword = newBox(frameDialUp, "txtDialupPassword", 1215, 1125, 3420, 340);
    txtDialupPassword->setEchoMode(QLineEdit::Password);
    txtDialupPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    newLabel(frameDialUp, QStringLiteral("Phone Num."), 225, 1540, 975, 270);
    txtDialupPhoneNumber = newBox(frameDialUp, "txtDialupPhoneNumber", 1215, 1485, 3420, 340);
    newLabel(frameDialUp, QStringLiteral("Profile Name"), 225, 1910, 975, 270);
    txtProfileName = newBox(frameDialUp, "txtProfileName", 1215, 1845, 3420, 340);
    newLabel(frameDialUp, QStringLiteral("Device"), 225, 2220, 975, 270);
    // The button ids are the values stored in DialUpSource: 1 for Modem, 2 for Network.
    optDialupSource = new QButtonGroup(this);
    auto* modem = named(new QRadioButton(QStringLiteral("Modem"), frameDialUp), "optDialupSource1");
    Twips::Move(modem, 1200, 2240, 1140, 255);
    auto* network = named(new QRadioButton(QStringLiteral("Network"), frameDialUp), "optDialupSource2");
    Twips::Move(network, 2760, 2240, 1095, 255);
    optDialupSource->addButton(modem, 1);
    optDialupSource->addButton(network, 2);
    chkDialUpAutoConnect = named(new QCheckBox(QStringLiteral("Connect"), frameDialUp), "chkDialUpAutoConnect");
    Twips::Move(chkDialUpAutoConnect, 190, 2500, 1220, 220);
    newLabel(frameDialUp, QStringLiteral("Automatically"), 1605, 2510, 975, 270);

    // Download type.
    optDownloadType = new QButtonGroup(this);
    // The order fixes the stored number: the id is the position plus one, so With Confirm is saved
    // as DownloadMessageType 3. Reordering these captions would change the meaning of settings
    // already saved.
    const char* types[] = {"All Items", "On Click", "With Confirm", "Header Only"};
    for (int i = 0; i < 4; ++i) {
        auto* o = new QRadioButton(QLatin1String(types[i]), Frame1);
        o->setObjectName(QStringLiteral("optDownloadType%1").arg(i + 1));
        Twips::Move(o, 140, 380 + 300 * i, 1455, 255);
        optDownloadType->addButton(o, i + 1);
    }
    // Only code selects no option (a stored value without an option).
    optDownloadType->setExclusive(true);

    // General.
    newLabel(frameGeneral, QStringLiteral("Time out Mails"), 120, 240, 1320, 270);
    txtTimeOutMails = newBox(frameGeneral, "txtTimeOutMails", 1515, 190, 540, 300);
    ScrollTimeOutMails = newNumberBar(frameGeneral, "ScrollTimeOutMails", 2070, 205);
    newLabel(frameGeneral, QStringLiteral("sec."), 2400, 240, 345, 270);
    newLabel(frameGeneral, QStringLiteral("Time out FTP"), 150, 540, 1200, 270);
    txtTimeOutFTP = newBox(frameGeneral, "txtTimeOutFTP", 1515, 505, 540, 300);
    ScrollTimeOutFTP = newNumberBar(frameGeneral, "ScrollTimeOutFTP", 2070, 515);
    newLabel(frameGeneral, QStringLiteral("sec."), 2400, 535, 345, 270);
    QLabel* checkEvery = newLabel(frameGeneral, QStringLiteral("Check every"), 150, 870, 1425, 270);
    txtCheckMailInterval = newBox(frameGeneral, "txtCheckMailInterval", 1515, 820, 540, 300);
    ScrollCheckMailInterval = newNumberBar(frameGeneral, "ScrollCheckMailInterval", 2070, 825);
    QLabel* minutes = newLabel(frameGeneral, QStringLiteral("min."), 2400, 870, 345, 270);
    for (QWidget* w : std::initializer_list<QWidget*>{checkEvery, txtCheckMailInterval, minutes})
        w->setToolTip(QStringLiteral("Check Emails Interval"));
    chkSilent = named(new QCheckBox(QStringLiteral("Silent"), frameGeneral), "chkSilent");
    Twips::Move(chkSilent, 120, 1150, 1600, 220);
    chkServerDelete = named(new QCheckBox(QStringLiteral("Message Delete"), frameGeneral), "chkServerDelete");
    Twips::Move(chkServerDelete, 120, 1390, 1600, 220);
    chkSendImmediately = named(new QCheckBox(QStringLiteral("Send Immediately"), frameGeneral), "chkSendImmediately");
    Twips::Move(chkSendImmediately, 120, 1620, 1600, 220);

    btnCancel = Twips::NewButton(this, QStringLiteral("&Cancel"), 1750, 8100, 830, 370);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = Twips::NewButton(this, QStringLiteral("&OK"), 2800, 8100, 830, 370);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    // Tab order as designed: the folder rows, the connection, the download
    // type, the general switches, OK and Cancel; the sound row after them.
    QList<QWidget*> order;
    for (int i = 1; i <= 6; ++i) order << rows[i - 1].box[0] << btnPathBrowse[static_cast<size_t>(i)];
    order << cmbPhoneEntries << txtDialupUserName << txtDialupPassword << txtDialupPhoneNumber << txtProfileName
          << chkDialUpAutoConnect;
    for (int i = 1; i <= 4; ++i) order << optDownloadType->button(i);
    order << txtTimeOutMails << txtTimeOutFTP << txtCheckMailInterval << chkSilent << chkServerDelete
          << chkSendImmediately << btnOK << btnCancel << modem << network << btnPathBrowse[7] << txtSoundFileEmailCome;
    // setTabOrder places the second widget right after the first, so the pairs must be linked from
    // front to back to form one chain.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // Ties a box and a bar in both directions. Qt sends textChanged and valueChanged only on a
    // real change, so the exchange ends once the two agree. The lambdas copy the two pointers, so
    // they do not depend on the parameters of this call.
    const auto sync = [this](QLineEdit* box, QScrollBar* bar) {
        connect(box, &QLineEdit::textChanged, this, [box, bar] { UtilsMdl::ScrollTextSync(*box, *bar, UtilsMdl::SyncFromText); });
        connect(bar, &QScrollBar::valueChanged, this,
                [box, bar] { UtilsMdl::ScrollTextSync(*box, *bar, UtilsMdl::SyncFromScrollBar); });
    };
    sync(txtTimeOutMails, ScrollTimeOutMails);
    sync(txtTimeOutFTP, ScrollTimeOutFTP);
    sync(txtCheckMailInterval, ScrollCheckMailInterval);

    connect(btnOK, &QPushButton::clicked, this, &fProps::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    DialogLayout::WidenToFitCaptions(this);
}

void fProps::showEvent(QShowEvent* event) {
    // Every opening shows the settings as they are now.
    Form_Load();
    QDialog::showEvent(event);
}

// Centres the dialog, then loads it in a fixed order: the phone list has to be filled before the
// stored entry can be looked up in it. On a screen 1920 pixels wide, a dialog 400 wide is placed
// 760 from the left edge.
void fProps::Form_Load() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    ObjectToForm();
    PhoneEntriesLoad();
    // DialUpPhoneEntryIndex is stored one higher than the entry's Number, which is what the items
    // carry as data. A stored 4 is therefore searched as 3; FormToObject adds the 1 back.
    if (cmbPhoneEntries->ListCount() > 0)
        UtilsMdl::ListItemFind(*cmbPhoneEntries, QVariant(static_cast<int>(mMail::DialUpPhoneEntryIndex) - 1),
                               UtilsMdl::ListFind::MatchExact, true, UtilsMdl::ListFind::ResultIndex,
                               UtilsMdl::ListFind::SearchItemData);
    // Element 0 is a placeholder so that the indexes match btnPathBrowse, 1 to 7. The folder
    // captions complete the picker's title in PathBrowse.
    const std::pair<const char*, QLineEdit*> paths[] = {
        {"", nullptr},
        {"Inbox", txtFolderInbox},
        {"Sent Items", txtFolderSentItems},
        {"Outbox", txtFolderOutbox},
        {"Deleted Items", txtFolderDeletedItems},
        {"Attachments", txtFolderAttachments},
        {"FTP Files Download", txtFolderDownloads},
        {"", txtSoundFileEmailCome},
    };
    for (size_t i = 0; i < aPathFields.size(); ++i) aPathFields[i] = {QLatin1String(paths[i].first), paths[i].second};
}

// The reverse of FormToObject: a setting added to one needs its line in the other, or OK would not
// store what was shown.
void fProps::ObjectToForm() {
    txtFolderInbox->setText(mMail::InboxFolder);
    txtFolderSentItems->setText(mMail::SentItemsFolder);
    txtFolderOutbox->setText(mMail::OutboxFolder);
    txtFolderDeletedItems->setText(mMail::DeletedFolder);
    txtFolderAttachments->setText(mMail::AttachmentsFolder);
    txtFolderDownloads->setText(mMail::DownloadFolder);
    chkSilent->setChecked(UtilsMdl::gSilent);
    // Changing the text also moves the scroll bar, through the textChanged connection made in the
    // constructor.
    txtTimeOutMails->setText(QString::number(mMail::TimeOutMails));
    txtTimeOutFTP->setText(QString::number(mMail::TimeOutFTP));
    chkServerDelete->setChecked(mMail::ServerDeleteMessageDefault);
    chkSendImmediately->setChecked(mMail::SendImmediately);
    txtDialupUserName->setText(mMail::DialUpUserName);
    txtDialupPassword->setText(mMail::DialUpPassword);
    txtDialupPhoneNumber->setText(mMail::DialUpPhoneNumber);
    txtProfileName->setText(mMail::ProfileName);
    chkDialUpAutoConnect->setChecked(mMail::DialUpAutoConnect);
    // A value without an option selects none.
    const auto selectOption = [](QButtonGroup* group, int id) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // each button is set. With a stored 7 no id matches and all buttons end up unchecked;
        // turning exclusivity back on does not pick one.
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == id);
        group->setExclusive(true);
    };
    selectOption(optDownloadType, mMail::DownloadMessageType);
    selectOption(optDialupSource, mMail::DialUpSource);
    txtCheckMailInterval->setText(QString::number(mMail::CheckMailInterval));
    txtSoundFileEmailCome->setText(mMail::SoundFileEmailCome);
}

// With no dial-up object the list stays empty. Form_Load then skips the lookup, and FormToObject
// has no selected entry to store.
void fProps::PhoneEntriesLoad() {
    cmbPhoneEntries->Clear();
    if (!mMail::gDialUp) return;
    const PhoneEntryList entries = mMail::gDialUp->PhoneEntries();
    for (int i = 0; i < entries.Count(); ++i) {
        cmbPhoneEntries->AddItem(entries.Item(i).Name);
        cmbPhoneEntries->SetItemData(cmbPhoneEntries->NewIndex(), entries.Item(i).Number);
    }
}

// index is 1 to 7, as in btnPathBrowse. Rows 1 to 6 open the folder picker, with a title such as
// "Set the Outbox Folder" for 3; row 7 opens the file dialog. Either way the result goes only into
// the text box, and reaches the settings when OK is pressed.
void fProps::PathBrowse(int index) {
    QLineEdit* box = aPathFields[static_cast<size_t>(index)].box;
    if (!box) return;
    if (index < 7) {
        box->setText(FolderPicker::Show(box->text(),
                                        QStringLiteral("Set the ") + aPathFields[static_cast<size_t>(index)].caption +
                                            QStringLiteral(" Folder"),
                                        QStringLiteral("Folder Choose"), 0, 0));
        return;
    }
    QString filter = QStringLiteral("Sound Files (WAV)|*.Wav|");
    std::int32_t flags = 0;
    box->setText(UtilsMdl::FileOpenDialogShow(*CmnFiles, filter, box->text(), flags,
                                              QStringLiteral("Sound file when Email recived")));
}

// Checks rows 1 to 7 in order and stops at the first that fails, leaving later rows untouched. A
// missing slash is written back into the box, so /home/mail becomes /home/mail/ and stays so even
// when the check then fails. An empty folder gets no slash: it would turn into /, an existing
// directory, and pass. Needs the table set up by Form_Load, as the boxes are used without a null
// check.
bool fProps::FoldersValidate() {
    for (int i = 1; i <= 7; ++i) {
        QLineEdit* box = aPathFields[static_cast<size_t>(i)].box;
        // A store folder is a folder name ending with "/"; the sound file is
        // optional and must be a file.
        if (i <= 6 && !box->text().isEmpty() && !box->text().endsWith(QLatin1Char('/')))
            box->setText(box->text() + QLatin1Char('/'));
        const QString text = box->text();
        // Stays false if the check breaks off with an error, so such a row counts as failed.
        bool ok = false;
        PassOver([&] {
            const QFileInfo info(text);
            ok = i <= 6 ? (!text.isEmpty() && info.isDir()) : (text.isEmpty() || (info.exists() && !info.isDir()));
        });
        if (!ok) {
            UtilsMdl::MsgBoxShow(QStringLiteral("The folder '") + text + QStringLiteral("' not exist on disk"),
                                 MsgBoxStyle::Information);
            return false;
        }
    }
    return true;
}

// Does not check the folders itself; btnOK_Click calls FoldersValidate first. DialUpConfigure and
// the timer switch come at the end, once the new values are in place.
void fProps::FormToObject() {
    mMail::InboxFolder = txtFolderInbox->text();
    mMail::OutboxFolder = txtFolderOutbox->text();
    mMail::DeletedFolder = txtFolderDeletedItems->text();
    mMail::SentItemsFolder = txtFolderSentItems->text();
    mMail::DownloadFolder = txtFolderDownloads->text();
    mMail::AttachmentsFolder = txtFolderAttachments->text();
    UtilsMdl::gSilent = chkSilent->isChecked();
    // An emptied time-out keeps the present one: 0 would mean "give up at
    // once" to the mail session and "wait for ever" to the FTP session.
    if (!txtTimeOutMails->text().isEmpty()) PassOver([&] { mMail::TimeOutMails = boxNumber(txtTimeOutMails); });
    if (!txtTimeOutFTP->text().isEmpty()) PassOver([&] { mMail::TimeOutFTP = boxNumber(txtTimeOutFTP); });
    mMail::ServerDeleteMessageDefault = chkServerDelete->isChecked();
    mMail::SendImmediately = chkSendImmediately->isChecked();
    mMail::DialUpUserName = txtDialupUserName->text();
    mMail::DialUpPassword = txtDialupPassword->text();
    mMail::DialUpPhoneNumber = txtDialupPhoneNumber->text();
    mMail::DialUpAutoConnect = chkDialUpAutoConnect->isChecked();
    // checkedId is -1 when neither button is selected, so everything but Modem is stored as 2.
    mMail::DialUpSource = optDialupSource->checkedId() == 1 ? 1 : 2;
    // Without a selected entry the stored index is kept. Otherwise the entry's Number plus 1 is
    // stored: Number 3 becomes 4, which Form_Load turns back into 3.
    if (cmbPhoneEntries->ListIndex() >= 0)
        PassOver([&] {
            mMail::DialUpPhoneEntryIndex = Vb::CInt(QVariant(cmbPhoneEntries->ItemData(cmbPhoneEntries->ListIndex()) + 1));
        });
    mMail::ProfileName = txtProfileName->text();
    // Unlike the time-outs, an emptied box is not skipped here; a result of 0 or less stops the
    // timer below.
    PassOver([&] { mMail::CheckMailInterval = boxNumber(txtCheckMailInterval); });
    mMail::SoundFileEmailCome = txtSoundFileEmailCome->text();
    // With no option checked the loop ends without an assignment, so a stored value that has no
    // option survives OK.
    for (int i = 1; i <= 4; ++i)
        if (optDownloadType->button(i)->isChecked()) {
            mMail::DownloadMessageType = i;
            break;
        }

    mMail::DialUpConfigure();
    // The main window may be gone; then there is no timer to switch.
    if (fMail* main = fMail::Existing()) {
        // The timer runs at the fixed kCheckMailTick, not at the chosen interval; here the
        // interval only decides whether it runs. Starting a timer that is already running restarts
        // its current period.
        if (mMail::CheckMailInterval > 0)
            main->TimerCheckMailInterval->start(fMail::kCheckMailTick);
        else
            main->TimerCheckMailInterval->stop();
    }
}

// The order matters: a failed check returns with the dialog open and no setting changed, and
// GlobalsSave must follow FormToObject to write the new values. If saving throws, accept is not
// reached.
void fProps::btnOK_Click() {
    if (!FoldersValidate()) return;
    FormToObject();
    mMail::GlobalsSave(QString());
    accept();
}
