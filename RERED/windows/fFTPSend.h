#pragma once

// "FTP - Send Files": the upload list. Browse adds one local file at a time
// (the same file may be added more than once), the Delete key removes the
// focused row, the target folder is the remote folder the files go to. Send
// queues every listed file, selected or not, in a new transfer window and
// unloads this one. The list lives only as long as the window.
//
// The target folder proposed is the folder selected in the main window's
// FTP tree when the tree is shown, else the account's start folder.

#include "FtpPrepareWindow.h"

#include <QPointer>
#include <memory>

class CommonDialog;
class ListView;
class QLabel;
class QLineEdit;
class QPushButton;

class fFTPSend : public FtpPrepareWindow {
    Q_OBJECT
public:
    // The process-wide window, loaded on first use (not shown).
    static fFTPSend* Instance();
    // The process-wide window while it is loaded; null otherwise.
    static fFTPSend* Existing();
    ~fFTPSend() override;

    QLabel* ImageView = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblSourceCaption = nullptr;
    ListView* ListViewFiles = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLabel* lblTargetCaption = nullptr;
    QLineEdit* txtTargetFolder = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnExit = nullptr;
    std::unique_ptr<CommonDialog> CmnDlgFiles;

private:
    fFTPSend();
    void Form_Load();
    void FilesListInit();
    void btnBrowse_Click();
    void btnSend_Click();
    void ListViewFiles_KeyDown(int KeyCode, int Shift);

    static QPointer<fFTPSend> s_instance;
};
