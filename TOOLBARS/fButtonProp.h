#pragma once

// The button properties window: one toolbar item's key, caption, picture file
// and look, with a live preview on a 3-D button. The fields edit the row of
// the button catalogue whose key is the item's key; Add, Delete and the two
// row buttons work on the catalogue's rows.

#include "CommonDialog.h"
#include "OldCheckBox.h"
#include "OldComboBox.h"
#include "ThreeDCommand.h"
#include "ToolBarsExport.h"
#include "cToolBar.h"

#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

class TROV_TOOLBARS_API fButtonProp : public QDialog {
    Q_OBJECT
public:
    explicit fButtonProp(QWidget* parent = nullptr);
    ~fButtonProp() override;

    // 2 editing the current row, 1 adding a row.
    std::int16_t iEditMode = 2;
    // The toolbar whose item is shown; set before mShow.
    QPointer<cToolBar> oToolBar;
    // The ID of the item shown.
    std::int16_t iButtonID = 0;

    // Shows the item with the given ID and key modally.
    void mShow(std::int16_t& ID, const QString& key);
    // The same without showing the window (the fields, preview and rows).
    void Prepare(std::int16_t ID, const QString& key);

    // The window's shared instance, made on first use.
    static fButtonProp* Instance(QWidget* parent = nullptr);
    // The shared instance while one exists (null otherwise).
    static fButtonProp* Current();

    // Window events.
    void Form_Load();
    void btnOK_Click();
    void btnApply_Click();
    void btnCancel_Click();
    void btnAdd_Click();
    void btnDel_Click();
    void btnRecordNext_Click();
    void btnRecordPrevious_Click();
    void btnPictureDir_Click();
    void txtCaption_Change();
    void txtBevelWidth_Change();
    void txtPictureFile_Change();
    void chkOutLine_Click();
    void chkRoundCorners_Click();
    void cmbAutoSize_Click();

    // The catalogue row being edited: its values by column, empty when none.
    QVariantMap CurrentRow() const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    // Controls.
    QLabel* lblbutton;
    QLineEdit* txtKey;
    QLabel* lblButtton[5];
    QLineEdit* txtCaption;
    OldComboBox* cmbStyle;
    QLineEdit* txtBevelWidth;
    QLineEdit* txtPictureFile;
    QPushButton* btnPictureDir;
    OldComboBox* cmbAutoSize;
    OldCheckBox* chkOutLine;
    OldCheckBox* chkRoundCorners;
    ThreeDCommand* btnPicture;
    QPushButton* btnRecordPrevious;
    QPushButton* btnRecordNext;
    QPushButton* btnDel;
    QPushButton* btnAdd;
    QPushButton* btnApply;
    QPushButton* btnCancel;
    QPushButton* btnOK;
    CommonDialog dlgPicture;

private:
    void FieldsFill();
    void FieldsClear();
    void ButtonApply();
    void ButtonRecordSave();
    void fillFromRow(const QVariantMap& row);
    bool loadRows();
    QString databasePath() const;
    QString pictureFolder() const;
    QString picturePath(const QString& text) const;
    void showPictureFile();
    template <class F>
    void guarded(const char* procedure, F&& body);

    std::vector<QVariantMap> m_rows;
    int m_row = -1;
    QString m_itemKey;
};
