#pragma once

// The folder picker: a folder list with the folder's parents and
// sub-folders, a drive list, a line for the path and a button that makes a
// new folder. mShow returns the folder chosen with OK, always absolute and
// ending with "/", or the caller's default path exactly as given when the
// window was left any other way.
//
// The folder the picker shows is made the process's current directory, and
// stays so after the window closes. A path typed relative counts from that
// folder. OK and New take only a directory as an existing folder: a file of
// that name counts as missing.
//
// One instance serves every call: created on first use and never released;
// every mShow puts it back in its design place and size and sets it up
// again. The window is sizable down to a minimum; its controls follow.

#include <QDialog>
#include <QPointer>

class DirListBox;
class DriveListBox;
class QLabel;
class QLineEdit;
class QPushButton;

class fGetPath : public QDialog {
    Q_OBJECT
public:
    // The process-wide instance, created on first use.
    static fGetPath* Instance();
    ~fGetPath() override;

    // Shows the picker at pTop and pLeft (twips; 0 keeps the design place)
    // with the prompt pCaption and the title pTitle, starting at
    // pDefaultPath. An empty prompt or title is replaced by its default, an
    // empty default path by the current directory and a missing one by the
    // program's folder, each also in the caller's variable.
    QString mShow(QString& pDefaultPath, QString& pCaption, QString& pTitle, int& pTop, int& pLeft);
    // The same for callers whose values stay as they are (the folder-picker
    // registration).
    static QString Show(QString pDefaultPath, QString pCaption, QString pTitle, int pTop, int pLeft);

    // The window's place, size and limits, in twips.
    static constexpr int kDesignLeft = 1560;
    static constexpr int kDesignTop = 2340;
    static constexpr int kDesignWidth = 4515;
    static constexpr int kDesignHeight = 5205;
    static constexpr int kMinWidth = 4560;
    static constexpr int kMinHeight = 5415;

    QLabel* lblCaption = nullptr;
    QLineEdit* txtPath = nullptr;
    DirListBox* DirPaths = nullptr;
    DriveListBox* DriveList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnNew = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    fGetPath();
    void btnOK_Click();
    void btnCancel_Click();
    void FolderCreate();
    void DriveList_Change();
    void DirPaths_Change();
    void DirPaths_Click();
    void Form_Resize();

    QString m_result;
    static QPointer<fGetPath> s_instance;
};
