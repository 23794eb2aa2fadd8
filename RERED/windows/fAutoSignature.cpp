#include "fAutoSignature.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "DialogLayout.h"
#include "MsgBox.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "WindowGuards.h"
#include "mMail.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>

namespace {

const QString kSource = QStringLiteral("fAutoSignature");

// Design sizes in twips: a fixed client area.
constexpr int kClientWidth = 7620;
constexpr int kClientHeight = 3120;
constexpr int kBulletIndent = 210;

// The mode bits: 1 new messages, 2 replies and forwarded messages.
constexpr int kToNew = 1;
constexpr int kToForward = 2;

QPushButton* plainButton(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                         const char* name) {
    QPushButton* button = Twips::NewButton(parent, caption, left, top, width, height);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                    const char* name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    Twips::Move(box, left, top, width, height);
    return box;
}

}  // namespace

fAutoSignature::fAutoSignature(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fAutoSignature"));
    setWindowTitle(QStringLiteral("Auto Signature"));
    setModal(true);
    txtSignatureText = new RichTextBox(this);
    txtSignatureText->setObjectName(QStringLiteral("txtSignatureText"));
    Twips::Move(txtSignatureText, 150, 240, 7335, 1695);
    fbtnOK = plainButton(this, QStringLiteral("&OK"), 2760, 2640, 855, 350, "fbtnOK");
    btnCancel = plainButton(this, QStringLiteral("&Cancel"), 3840, 2640, 855, 350, "btnCancel");
    chkAddToNew = checkBox(this, QStringLiteral("Add this message to the end of new messages"), 180, 2280, 3855, 240,
                           "chkAddToNew");
    chkAddToForward = checkBox(this, QStringLiteral("Add this message to replies and forwarded messages"), 180, 2040,
                               4335, 240, "chkAddToForward");
    btnFonts = plainButton(this, QStringLiteral("&Fonts"), 5800, 2040, 765, 350, "btnFonts");
    btnBullets = plainButton(this, QStringLiteral("&Bullets"), 6700, 2040, 765, 350, "btnBullets");
    cmnDlgFonts = std::make_unique<CommonDialog>(this);
    setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    DialogLayout::WidenToFitCaptions(this);

    QWidget* order[] = {txtSignatureText->editor(), fbtnOK, btnCancel, chkAddToNew, chkAddToForward, btnFonts,
                        btnBullets};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    const auto wire = [this](QPushButton* button, const QString& procedure, void (fAutoSignature::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, procedure, handler] { HandlerTrap(kSource, procedure, [&] { (this->*handler)(); }); });
    };
    wire(btnFonts, QStringLiteral("btnFonts_Click"), &fAutoSignature::btnFonts_Click);
    wire(btnBullets, QStringLiteral("btnBullets_Click"), &fAutoSignature::btnBullets_Click);
    wire(fbtnOK, QStringLiteral("fbtnOK_Click"), &fAutoSignature::fbtnOK_Click);
    wire(btnCancel, QStringLiteral("btnCancel_Click"), &fAutoSignature::btnCancel_Click);
}

fAutoSignature::~fAutoSignature() = default;

QString fAutoSignature::SignatureFilePath() {
    return AppPath() + QStringLiteral("/AutoSignature.Rtf");
}

void fAutoSignature::mShow() {
    Form_Load();
    exec();
}

// The stored signature when it is an ordinary file (bytes that are no RTF
// come in as text; a file that cannot be read leaves the box empty), and the
// check boxes from the setting.
void fAutoSignature::Form_Load() {
    txtSignatureText->SetBulletIndent(kBulletIndent);
    const QString file = SignatureFilePath();
    if (QFileInfo(file).isFile()) PassOver([&] { txtSignatureText->LoadFile(file); });
    const int mode = mMail::AutoSignatureMode;
    const bool known = mode >= 0 && mode <= 3;
    chkAddToNew->setChecked(known && (mode & kToNew));
    chkAddToForward->setChecked(known && (mode & kToForward));
    txtSignatureText->setFocus();
}

// Escape leaves the dialog open; every other key goes its usual way.
void fAutoSignature::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The font box starts from the attributes the whole selection shares; OK
// gives the selection all seven of the box's attributes, Cancel or a failure
// changes nothing.
void fAutoSignature::btnFonts_Click() {
    CommonDialog& box = *cmnDlgFonts;
    RichTextBox& text = *txtSignatureText;
    PassOver([&] {
        box.CancelError = true;
        const SelectionFormat now = text.SelFormat();
        if (now.bold) box.FontBold = *now.bold;
        if (now.italic) box.FontItalic = *now.italic;
        if (now.fontName) box.FontName = *now.fontName;
        if (now.fontSize) box.FontSize = *now.fontSize;
        if (now.underline) box.FontUnderline = *now.underline;
        if (now.strikeThru) box.FontStrikethru = *now.strikeThru;
        if (now.color) box.Color = *now.color;
        box.Flags = CommonDialogFlags::ScreenFonts | CommonDialogFlags::PrinterFonts | CommonDialogFlags::Effects;
        box.ShowFont();
        text.SetSelFontName(box.FontName);
        text.SetSelBold(box.FontBold);
        text.SetSelItalic(box.FontItalic);
        text.SetSelFontSize(box.FontSize);
        text.SetSelStrikeThru(box.FontStrikethru);
        text.SetSelUnderline(box.FontUnderline);
        if (box.Color.isValid()) text.SetSelColor(box.Color);
    });
    text.setFocus();
}

// Bulleted paragraphs lose the bullet and plain ones get it; a selection of
// both gets bullets throughout.
void fAutoSignature::btnBullets_Click() {
    PassOver([&] {
        const std::optional<bool> bullet = txtSignatureText->SelBullet();
        txtSignatureText->SetSelBullet(bullet ? !*bullet : true);
    });
    txtSignatureText->setFocus();
}

// The file first: the setting is stored only once the signature it promises
// is written.
void fAutoSignature::fbtnOK_Click() {
    try {
        txtSignatureText->SaveFile(SignatureFilePath());
    } catch (const RuntimeError& e) {
        UtilsMdl::MsgBoxShow(e.Description(), MsgBoxStyle::Information);
        return;
    }
    mMail::AutoSignatureMode = static_cast<std::uint8_t>((chkAddToNew->isChecked() ? kToNew : 0) |
                                                         (chkAddToForward->isChecked() ? kToForward : 0));
    PassOver([] { mMail::GlobalsSave(QString()); });
    bConfirm = true;
    accept();
}

void fAutoSignature::btnCancel_Click() { reject(); }
