#pragma once

// The options dialog: the store folders and the new-mail sound, the dial-up
// connection, the download type, the time-outs, the automatic mail check and
// three switches. OK checks the folders, takes the controls into the settings
// record, pushes the dial-up settings, switches the main window's check-mail
// timer and stores every setting; Cancel and the close box change nothing.
//
// One instance serves every opening; each opening fills it again from the
// settings record.

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

class CommonDialog;
class OldComboBox;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class fProps : public QDialog {
    Q_OBJECT
public:
    // The process-wide instance, created on first use.
    static fProps* Instance();
    ~fProps() override;

    // Takes the controls into the settings record, pushes the dial-up
    // settings and switches the main window's check-mail timer.
    void FormToObject();

    QGroupBox* frameFolders = nullptr;
    QGroupBox* frameDialUp = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* frameGeneral = nullptr;
    QLineEdit* txtFolderInbox = nullptr;
    QLineEdit* txtFolderSentItems = nullptr;
    QLineEdit* txtFolderOutbox = nullptr;
    QLineEdit* txtFolderDeletedItems = nullptr;
    QLineEdit* txtFolderAttachments = nullptr;
    QLineEdit* txtFolderDownloads = nullptr;
    QLineEdit* txtSoundFileEmailCome = nullptr;
    // btnPathBrowse(1..7); element 0 is unused.
    std::array<QPushButton*, 8> btnPathBrowse{};
    OldComboBox* cmbPhoneEntries = nullptr;
    QLineEdit* txtDialupUserName = nullptr;
    QLineEdit* txtDialupPassword = nullptr;
    QLineEdit* txtDialupPhoneNumber = nullptr;
    QLineEdit* txtProfileName = nullptr;
    QButtonGroup* optDialupSource = nullptr;
    QCheckBox* chkDialUpAutoConnect = nullptr;
    QButtonGroup* optDownloadType = nullptr;
    QLineEdit* txtTimeOutMails = nullptr;
    QScrollBar* ScrollTimeOutMails = nullptr;
    QLineEdit* txtTimeOutFTP = nullptr;
    QScrollBar* ScrollTimeOutFTP = nullptr;
    QLineEdit* txtCheckMailInterval = nullptr;
    QScrollBar* ScrollCheckMailInterval = nullptr;
    QCheckBox* chkSilent = nullptr;
    QCheckBox* chkServerDelete = nullptr;
    QCheckBox* chkSendImmediately = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // The open-file box of the sound-file row.
    std::unique_ptr<CommonDialog> CmnFiles;

protected:
    void showEvent(QShowEvent* event) override;

private:
    fProps();
    void Form_Load();
    void ObjectToForm();
    void PhoneEntriesLoad();
    void PathBrowse(int index);
    bool FoldersValidate();
    void btnOK_Click();

    struct PathField {
        QString caption;
        QLineEdit* box = nullptr;
    };
    std::array<PathField, 8> aPathFields{};

    static QPointer<fProps> s_instance;
};
