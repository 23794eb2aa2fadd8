#pragma once

// The automatic-signature editor: a piece of formatted text that the message
// window adds to new messages, to replies and forwarded messages, to both or
// to none. The user formats it with the font box and the bullets switch.
//
// OK writes the whole text into "AutoSignature.Rtf" in the program folder
// (also when it is empty or unchanged) and then the choice of the two check
// boxes into the setting AutoSignatureMode; when the file cannot be written
// the dialog says why and stays open, and nothing is stored. Cancel and the
// close box store nothing. Escape does not close the dialog and Enter types a
// line break: no button is the default one.

#include <QDialog>
#include <memory>

class CommonDialog;
class QCheckBox;
class QPushButton;
class RichTextBox;

class fAutoSignature : public QDialog {
    Q_OBJECT
public:
    explicit fAutoSignature(QWidget* parent = nullptr);
    ~fAutoSignature() override;

    // Loads the stored signature and setting, shows the dialog modally and
    // returns when it has closed.
    void mShow();

    // True once OK has stored the signature.
    bool bConfirm = false;

    // The signature file's path in the program folder.
    static QString SignatureFilePath();

    RichTextBox* txtSignatureText = nullptr;
    QPushButton* fbtnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkAddToNew = nullptr;
    QCheckBox* chkAddToForward = nullptr;
    QPushButton* btnFonts = nullptr;
    QPushButton* btnBullets = nullptr;
    std::unique_ptr<CommonDialog> cmnDlgFonts;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void btnFonts_Click();
    void btnBullets_Click();
    void fbtnOK_Click();
    void btnCancel_Click();
};
