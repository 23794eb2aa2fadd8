#pragma once

// The one-line prompt: a prompt, a text line and, when asked for, a Browse
// button that fills the line from the Open box. mShow fills it, shows it
// modally and returns the line when the user pressed OK in this call, else
// "" (Cancel, Escape, the close box). OK on an empty line also gives "".
//
// One instance serves every prompt: it is created on first use and never
// released; every mShow sets it up again and clears the last answer first.

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

class CommonDialog;
class QLabel;
class QLineEdit;
class QPushButton;

class fGetFile : public QDialog {
    Q_OBJECT
public:
    // The process-wide instance, created on first use.
    static fGetFile* Instance();
    ~fGetFile() override;

    // Shows the prompt pCaption under the title pTitle with the line set to
    // pDefaultValue; Browse shows only with pBrowse and offers pDefaultFilter.
    // pLeft and pTop (twips), when given, place the window.
    QString mShow(const QString& pCaption, const QString& pTitle, const QString& pDefaultValue, bool pBrowse,
                  const QString& pDefaultFilter, std::optional<int> pLeft = std::nullopt,
                  std::optional<int> pTop = std::nullopt);

    // True when the running (or last) mShow was closed with OK.
    bool bConfirm = false;
    // The line as it stood when OK was pressed, blanks kept.
    QString sReturnString;

    QLabel* lblPrompt = nullptr;
    QLineEdit* txtReturnString = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    std::unique_ptr<CommonDialog> CmnDlgBrowse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    fGetFile();
    void btnOK_Click();
    void btnCancel_Click();
    void btnBrowse_Click();
    void txtReturnString_GotFocus();

    QString m_filter;  // the file type Browse offers
    static QPointer<fGetFile> s_instance;
};
