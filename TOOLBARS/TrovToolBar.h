#pragma once

// The toolbar control: named toolbars shown as bands of a band container,
// each band a picture box carrying 3-D buttons, combo boxes, check boxes and
// separators; layouts kept in "Toolbars.Mdb"; a right-click menu to show and
// hide toolbars. Hosts dispatch commands by item key from its events.

#include "ControlArray.h"
#include "CoolBar.h"
#include "ImageList.h"
#include "KeyedCollection.h"
#include "LineControl.h"
#include "OldCheckBox.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "ThreeDCommand.h"
#include "ToolBarsExport.h"
#include "tControlsTypes.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class cButton;
class cToolBar;
class QMenu;

Q_DECLARE_METATYPE(ListImage*)
Q_DECLARE_METATYPE(CoolBand*)
Q_DECLARE_METATYPE(CoolBands*)

// The file name of the layout database.
inline constexpr const char kToolbarsDatabaseName[] = "Toolbars.Mdb";

class TROV_TOOLBARS_API TrovToolBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(short ToolBarsCount MEMBER ToolBarsCount)
    Q_PROPERTY(short ButtonsCount MEMBER ButtonsCount)
    Q_PROPERTY(short CombosCount MEMBER CombosCount)
    Q_PROPERTY(short ChecksCount MEMBER ChecksCount)
    Q_PROPERTY(short SeperatorCount MEMBER SeperatorCount)
    Q_PROPERTY(QObject* ImageList READ imageListObject WRITE setImageListObject)
    Q_PROPERTY(QString DataBaseFileName MEMBER DataBaseFileName)
    Q_PROPERTY(QString PictureFilesFolder MEMBER PictureFilesFolder)
    Q_PROPERTY(QString SQLWhere READ SQLWhere WRITE SetSQLWhere)
    Q_PROPERTY(QVariant ItemData MEMBER ItemData)
    Q_PROPERTY(QWidget* ActiveControl READ ActiveControl)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(short BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(int ButtonsStyle READ ButtonsStyle WRITE SetButtonsStyle)

public:
    explicit TrovToolBar(QWidget* parent = nullptr);
    ~TrovToolBar() override;

    // ---- Public fields
    std::int16_t ToolBarsCount = 0;
    std::int16_t ButtonsCount = 0;
    std::int16_t CombosCount = 0;
    std::int16_t ChecksCount = 0;
    std::int16_t SeperatorCount = 0;
    QString DataBaseFileName;
    QString PictureFilesFolder;
    QVariant ItemData;

    ::ImageList* ImageList() const { return m_hostImageList; }
    void SetImageList(::ImageList* list) { m_hostImageList = list; }
    QObject* imageListObject() const { return m_hostImageList; }
    void setImageListObject(QObject* list) { m_hostImageList = qobject_cast<::ImageList*>(list); }
    // The filter of the last load as text: empty, or WHERE (Key='k' OR ...).
    QString SQLWhere() const { return m_sqlWhere; }
    void SetSQLWhere(const QString& where);

    // ---- Methods of the interface
    Q_INVOKABLE cToolBar* AddToolbar(const QString& pKey = QString(), const QString& pCaption = QString());
    // The item whose key equals Index as text (exact), in any toolbar; nullptr when none.
    Q_INVOKABLE cButton* ButtonObject(const QVariant& Index) const;
    Q_INVOKABLE QWidget* ButtonControl(const QVariant& Index) const;
    // Toolbar by key or by position (from 1); raises when absent.
    Q_INVOKABLE cToolBar* Item(const QVariant& Index) const;
    // Takes the toolbar out of the collection; its band and controls stay.
    Q_INVOKABLE cToolBar* RemoveItem(const QVariant& Index);
    Q_INVOKABLE QVariant ToolBarsLoad(const QString& pDataBaseFileName = QString(),
                                      const QString& pToolbarToLoad = QString());
    Q_INVOKABLE QObject* ImageListMainControl() const { return m_imageListMain; }
    ::ImageList* ImageListMain() const { return m_imageListMain; }
    Q_INVOKABLE ListImage* ListImageItemGet(const QVariant& Index) const;
    Q_INVOKABLE QPixmap PictureGet(const QVariant& Index) const;
    Q_INVOKABLE CoolBands* Bands() const;
    Q_INVOKABLE CoolBar* CoolBarControl() const { return m_coolBar; }
    Q_INVOKABLE short BandHeight(const QVariant& Index) const;
    QWidget* ActiveControl() const;
    int BorderColor() const { return static_cast<int>(m_borderColor); }
    void SetBorderColor(int color);
    short BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(short width);
    Q_INVOKABLE void PopupMenu(const QVariant& Menu = QVariant(), const QVariant& Flags = QVariant(),
                               const QVariant& X = QVariant(), const QVariant& Y = QVariant(),
                               const QVariant& DefaultMenu = QVariant());
    Q_INVOKABLE float TextHeight(const QString& Str) const;
    Q_INVOKABLE float TextWidth(const QString& Str) const;
    Q_INVOKABLE void Properties();
    Q_INVOKABLE CoolBand* ReIndex(short pOldIndex, short pNewIndex);
    Q_INVOKABLE short Count() const { return static_cast<short>(m_toolBars.Count()); }
    Q_INVOKABLE QVariant Clear();
    int ButtonsStyle() const;
    void SetButtonsStyle(int style);

    // The toolbars in order.
    std::vector<cToolBar*> ToolBars() const;

    // ---- Library-internal operations (used by cToolBar and cButton)
    PictureBox* ToolBarBandAdd(cToolBar* toolbar);
    cToolBar* ToolBarCollectionAdd(cToolBar* toolbar, std::int16_t position);
    std::shared_ptr<cToolBar> TakeToolBar(const QVariant& index);
    ThreeDCommand* ButtonControlLoad(const QVariant& toolbarKey, std::int16_t& index);
    OldComboBox* ComboControlLoad(const QVariant& toolbarKey, std::int16_t sorted, std::int16_t left);
    OldCheckBox* CheckControlLoad(const QVariant& toolbarKey, std::int16_t left);
    void SeperatorLinesLoad(const QVariant& toolbarKey, std::int16_t& x);
    void UnloadItemControl(QWidget* control);
    void UnloadSeparatorLine(LineControl* line);
    void UnloadPictureBox(PictureBox* box);

    // ---- Persisted properties and life cycle
    void UserControl_InitProperties();
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // ---- The toolbars menu
    struct MenuItem {
        QString Caption;
        bool Visible = true;
        bool Checked = false;
        bool Enabled = true;
    };
    const std::vector<MenuItem>& MenuItems() const { return m_menu; }
    void ToolBarsMenuBuild();
    // The user chose item Index of the menu.
    void mnuSubToolbars_Click(int Index);
    // A menu widget of the current items (what a right-click shows).
    QMenu* CreatePopupMenuWidget(QWidget* parent) const;
    std::int16_t MenuToolBar() const { return m_menuToolBar; }
    bool AllHidden() const { return m_allHidden; }
    bool BandAdding() const { return m_bandAdding; }

    // Shows the menu and returns the chosen item index, or -1 (tests replace it).
    using MenuPresenter = std::function<int(TrovToolBar& control, const QPoint& globalPos)>;
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);
    // The toolbars designer: shown modally on toolbar position toolbarIndex,
    // returns true when closed with OK. The designer window by default;
    // SetDesigner puts another in its place (an empty one opens nothing).
    using DesignerShow = std::function<bool(TrovToolBar& control, int toolbarIndex)>;
    static DesignerShow SetDesigner(DesignerShow designer);

    // The template elements of the item arrays.
    ThreeDCommand* ButtonTemplate() const { return btnMain.Template(); }

    // The interface's dispatch ids and event numbers.
    struct DispatchEntry {
        const char* name;
        std::uint32_t id;
    };
    static const std::vector<DispatchEntry>& DispatchTable();
    static const std::vector<DispatchEntry>& EventTable();
    static std::uint32_t DispatchIdOf(const QString& name);

Q_SIGNALS:
    void ButtonClick(cButton* Button, short Index);
    void ComboClick(QWidget* pComboBoxControl, cButton* pButtonObject, short Index);
    void CheckClick(QWidget* pCheckBoxControl, cButton* pButtonObject, short Index);
    // The item object, the button's array index, then the mouse button.
    void ButtonMouseMove(cButton* Button, short Index, short MouseButton, short Shift, float X, float Y);
    void ButtonMouseDown(cButton* Button, short Index, short MouseButton, short Shift, float X, float Y);
    void ButtonMouseUp(cButton* Button, short Index, short MouseButton, short Shift, float X, float Y);
    void DblClick();
    void HeightChanged(float NewHeight);
    void InitProperties();
    void MouseUp(short Button, short Shift, float X, float Y);
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void Resize();
    void Show();
    void Click();
    // A persisted property was set.
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    static void comboTemplateSetup(OldComboBox* combo, bool sorted);
    friend class cToolBar;
    friend class cButton;

    void wireArrays();
    void coolBarHeightChanged(float newHeight);
    void pictureMouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y);
    void coolBarMouseDown(std::int16_t button, std::int16_t shift, float x, float y);
    cButton* itemFromControl(const QObject* control) const;
    void fitHeightToContainer();
    void toolBarsSave();
    void ToolBarsMenuClear();
    MenuItem& ToolBarsMenuItemLoad(int index);
    void loadStockImages();
    void clearToolBar(cToolBar* toolbar);
    // What the designer works on: the toolbars in order with their fields and
    // items, kept while it is open and put back when it is left without OK.
    struct KeptLayout;
    KeptLayout keepLayout() const;
    void restoreLayout(const KeptLayout& kept);

    // Constituent controls.
    CoolBar* m_coolBar = nullptr;
    ControlArray<PictureBox> picMain;
    ControlArray<ThreeDCommand> btnMain;
    ControlArray<OldComboBox> cmbMain;
    ControlArray<OldComboBox> cmbMainSorted;
    ControlArray<OldCheckBox> chkMain;
    ControlArray<LineControl> LineMain1;
    ControlArray<LineControl> LineMain2;
    ::ImageList* m_imageListMain = nullptr;
    std::vector<MenuItem> m_menu;

    // Private state.
    KeyedCollection<cToolBar> m_toolBars;
    std::vector<std::shared_ptr<cToolBar>> m_detached;
    QPointer<::ImageList> m_hostImageList;
    std::int16_t m_menuToolBar = 0;
    bool m_bandAdding = false;
    bool m_allHidden = false;
    std::uint32_t m_borderColor = 0;
    std::int16_t m_borderWidth = 0;

    // The filter of the last load: its text and the keys it stands for.
    QString m_sqlWhere;
    QStringList m_filterKeys;
    bool m_filterValid = true;
    // The layout file's reader while ToolBarsLoad runs: button pictures are
    // read through it, every picture file name of the catalogue in one query.
    class LayoutReader* m_loading = nullptr;
    mutable QHash<QString, QVariant> m_loadingPictures;  // ASCII-upper-case key -> PictureFileName
    mutable bool m_loadingPicturesRead = false;
    // The toolbar keys read by loads (the rows this control answers for).
    QStringList m_loadedKeys;
};
