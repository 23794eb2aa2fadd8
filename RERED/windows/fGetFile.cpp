/*
 * Asks the user for one line of text in a single shared modal dialog. The prompt method resets the
 * answer, fills the controls and blocks in exec; OK stores the line and sets the confirm flag
 * before it closes the dialog, and the flag decides whether the line or an empty string goes back.
 * Browse only replaces the text in the line, so a chosen file still needs OK. An event filter
 * selects the text when the line gets the focus.
 */
#include "fGetFile.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "DialogLayout.h"
#include "Runtime.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "WindowGuards.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSource = QStringLiteral("fGetFile");
}  // namespace

QPointer<fGetFile> fGetFile::s_instance;

// The instance has no parent, so no window takes it along when it closes. Should it be destroyed
// all the same, the QPointer turns null and the next call builds a new one.
fGetFile* fGetFile::Instance() {
    if (!s_instance) s_instance = new fGetFile();
    return s_instance;
}

// Defined here because the unique_ptr member needs the complete CommonDialog type to delete it,
// and the header only declares that class.
fGetFile::~fGetFile() = default;

fGetFile::fGetFile() : CmnDlgBrowse(std::make_unique<CommonDialog>(this)) {
    setObjectName(QStringLiteral("fGetFile"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(6345), TwipsToPixels(1290));
    setModal(true);

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setTextFormat(Qt::PlainText);
    Twips::Move(lblPrompt, 240, 405, 3855, 255);
    txtReturnString = Twips::NewTextBox(this, QString(), 240, 720, 3855, 350);
    txtReturnString->setObjectName(QStringLiteral("txtReturnString"));
    btnBrowse = Twips::NewButton(this, QStringLiteral("&Browse"), 4150, 720, 705, 360);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // The access key is each caption's first letter.
    btnOK = Twips::NewButton(this, QStringLiteral("&אישור"), 5220, 240, 950, 360);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = Twips::NewButton(this, QStringLiteral("&ביטול"), 5220, 705, 950, 360);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    setTabOrder(btnCancel, btnOK);
    setTabOrder(btnOK, txtReturnString);
    setTabOrder(txtReturnString, btnBrowse);
    txtReturnString->installEventFilter(this);
    DialogLayout::WidenToFitCaptions(this);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { HandlerTrap(kSource, QStringLiteral("btnOK_Click"), [&] { btnOK_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this,
            [this] { HandlerTrap(kSource, QStringLiteral("btnCancel_Click"), [&] { btnCancel_Click(); }); });
    connect(btnBrowse, &QPushButton::clicked, this,
            [this] { HandlerTrap(kSource, QStringLiteral("btnBrowse_Click"), [&] { btnBrowse_Click(); }); });
}

QString fGetFile::mShow(const QString& pCaption, const QString& pTitle, const QString& pDefaultValue, bool pBrowse,
                        const QString& pDefaultFilter, std::optional<int> pLeft, std::optional<int> pTop) {
    // Only an OK of this call counts.
    bConfirm = false;
    sReturnString.clear();
    lblPrompt->setText(pCaption);
    setWindowTitle(pTitle);
    txtReturnString->setText(pDefaultValue);
    btnBrowse->setVisible(pBrowse);
    m_filter = pDefaultFilter;
    // The optional tells "not given" from 0, so 0 is a real position. When left out, the shared
    // window stays where the last prompt had it.
    if (pLeft) Twips::SetLeft(this, *pLeft);
    if (pTop) Twips::SetTop(this, *pTop);
    // Focus on the line makes eventFilter select the default value, so typing replaces it.
    txtReturnString->setFocus();
    exec();
    return bConfirm ? sReturnString : QString();
}

void fGetFile::btnOK_Click() {
    // The text is stored as typed, with no trimming and no check that it names a file.
    sReturnString = txtReturnString->text();
    bConfirm = true;
    accept();
}

void fGetFile::btnCancel_Click() {
    bConfirm = false;
    reject();
}

void fGetFile::btnBrowse_Click() {
    // Local copies are handed over, so whatever the call does with them, m_filter stays as mShow
    // set it.
    QString filter = m_filter;
    std::int32_t flags = 0;
    const QString chosen = UtilsMdl::FileOpenDialogShow(*CmnDlgBrowse, filter, txtReturnString->text(), flags, QString());
    if (!chosen.isEmpty()) txtReturnString->setText(chosen);
}

void fGetFile::txtReturnString_GotFocus() {
    // The selection is as long as the trimmed text: "abc" followed by two blanks selects 3
    // characters and leaves the blanks out.
    txtReturnString->setSelection(0, static_cast<int>(Vb::Trim(txtReturnString->text()).size()));
}

bool fGetFile::eventFilter(QObject* watched, QEvent* event) {
    // The line handles the event by a direct call, which does not pass through this filter again.
    // Returning true then stops the normal delivery; otherwise the line would handle the event a
    // second time and could replace the selection just made.
    if (watched == txtReturnString && event->type() == QEvent::FocusIn) {
        // The line's own focus handling runs first, then ours replaces its selection.
        static_cast<QObject*>(txtReturnString)->event(event);
        HandlerTrap(kSource, QStringLiteral("txtReturnString_GotFocus"), [&] { txtReturnString_GotFocus(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
