#pragma once

// The toolbars designer: the toolbars of one toolbar control in a list, the
// chosen toolbar's fields and its items as a row of buttons on a preview
// panel, and a catalogue of every known button. Items move and resize with
// the keyboard, buttons are dragged between catalogue and preview, and the
// button properties window opens for one item. The designer changes the
// control's live toolbar and item objects; the control saves them when the
// designer is closed with OK.

#include "ControlArray.h"
#include "ListBox.h"
#include "OldCheckBox.h"
#include "PictureBox.h"
#include "ThreeDCommand.h"
#include "ToolBarsExport.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <map>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TrovToolBar;

class TROV_TOOLBARS_API fToolBarProp : public QDialog {
    Q_OBJECT
public:
    explicit fToolBarProp(QWidget* parent = nullptr);
    ~fToolBarProp() override;

    // Set by the control before the window is shown, read by it afterwards.
    bool bOK = false;
    QPointer<TrovToolBar> oToolBarControl;
    std::int16_t iToolBarIndex = 0;

    // The catalogue, from the rows of the button table.
    void FillButtuns();
    // The preview panel, from the items of the current toolbar.
    void FillToolBarsButtons(std::int16_t& toolbarID);

    // Shows the designer modally for a control on its toolbar position
    // toolbarIndex; true when it was closed with OK. The control's Properties
    // calls this.
    static bool ShowDesigner(TrovToolBar& control, int toolbarIndex);
    // The window's shared instance while one exists.
    static fToolBarProp* Instance();

    // Window events (the window runs them itself; tests may call them too).
    void Form_Load();
    void lstToolBars_Click();
    void btnAdd_Click();
    void btnDel_Click();
    void btnOK_Click();
    void btnCancel_Click();
    void btnButonProp_Click();
    void chkOutLine_Click();
    void txtTop_Change();
    void txtHeight_Change();
    void pnlToolBar_DblClick();
    void pnlToolBar_DragDrop(QWidget* source, float X, float Y);
    void frmButtons_DblClick();
    void frmButtons_DragDrop(QWidget* source, float X, float Y);
    void btnBarButton_Click(int Index);
    void btnBarButton_GotFocus(int Index);
    void btnBarButton_MouseDown(int Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void btnBarButton_MouseUp(int Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void btnBarButton_DragOver(int Index, QWidget* source, float X, float Y, int State);
    void btnBarButton_KeyDown(int Index, std::int16_t KeyCode, std::int16_t Shift);
    void btnButton_MouseDown(int Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void btnButton_MouseUp(int Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void btnButton_DragOver(int Index, QWidget* source, float X, float Y, int State);

    // State the window keeps (read by tests).
    cToolBar* CurrentToolBar() const { return oCurrentToolBar; }
    cButton* CurrentButton() const { return oCurrentButton; }
    std::int16_t SelectedButtonID() const { return iSelectedButtonID; }
    std::int16_t BarButtonsCount() const { return iBarButtonsCount; }
    int GrabX() const { return iGrabX; }
    int GrabY() const { return iGrabY; }
    // The item a preview button stands for (null for a button dropped from
    // the catalogue, or one whose item has gone).
    cButton* ItemOfBarButton(int index) const;

    // Controls.
    ListBox* lstToolBars;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    PictureBox* pnlToolBar;
    QGroupBox* frmButtons;
    QPushButton* btnButonProp;
    QLabel* lblProp[4];
    QLineEdit* txtCaption;
    QLineEdit* txtKey;
    QLineEdit* txtTop;
    QLineEdit* txtHeight;
    OldCheckBox* chkOutLine;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    ControlArray<ThreeDCommand> btnBarButton;
    ControlArray<ThreeDCommand> btnButton;

    // Sizes the window keeps, in twips: its height, and the least width at
    // which its fixed parts still fit (the client area).
    static constexpr int kClientHeight = 5580;
    static constexpr int kMinClientWidth = 8040;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a preview button stands for.
    struct BarEntry {
        QString itemKey;           // empty for a button dropped from the catalogue
        QPointer<cButton> item;
    };

    void Form_Resize();
    void ToolBarShow();
    void ToolBarAdd();
    void BarButtonRemove(int index);
    void selectBarButton(int index);
    void unloadBarButtons();
    void onDragOver(QWidget* target, QWidget* source, float X, float Y, int State);
    void onDragDrop(QWidget* target, QWidget* source, float X, float Y);
    template <class F>
    void guarded(const char* procedure, F&& body);

    QPointer<cToolBar> oCurrentToolBar;
    QPointer<cButton> oCurrentButton;
    std::int16_t iSelectedButtonID = 0;
    int m_selectedBarButton = 0;
    std::int16_t iBarButtonsCount = 0;
    int iGrabX = 0;
    int iGrabY = 0;
    std::int16_t iBarDragMode = 0;
    std::int16_t iCatalogueDragMode = 0;
    std::map<int, BarEntry> m_bar;
    bool m_loaded = false;
};
