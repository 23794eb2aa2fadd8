#pragma once

// "FTP - Download Files": asks for the local folder that the remote files
// selected in the main window's FTP list are downloaded into. Browse offers
// the folder picker, starting at the configured download folder. Receive
// takes only an existing folder (a relative one counts from the current
// directory and is made absolute), hands it to the main window's download
// and unloads the window; without a main window it only unloads.

#include "FtpPrepareWindow.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

class fFTPRecive : public FtpPrepareWindow {
    Q_OBJECT
public:
    // The process-wide window, loaded on first use (not shown).
    static fFTPRecive* Instance();
    // The process-wide window while it is loaded; null otherwise.
    static fFTPRecive* Existing();
    ~fFTPRecive() override;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtDownloadFolder = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnRecive = nullptr;
    QPushButton* btnExit = nullptr;

private:
    fFTPRecive();
    void btnBrowse_Click();
    void btnRecive_Click();

    static QPointer<fFTPRecive> s_instance;
};
