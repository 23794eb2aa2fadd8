#pragma once

// The favourites manager: the site records of one main window's address
// history, one row each, in the order of its address box. The user marks
// sites to keep (the row's check box), deletes rows with the Delete key and
// sorts by a column; OK writes the rows back as the new history, Cancel
// leaves it as it was. The opener passes its own history; when that window
// has closed meanwhile, OK only closes.

#include "mSiteHistory.h"

#include <QDialog>
#include <QPointer>
#include <cstdint>

class ColumnHeader;
class ListView;
class QPushButton;

class fFavorites : public QDialog {
    Q_OBJECT
public:
    explicit fFavorites(QWidget* parent = nullptr);

    // Shows the dialog modally on a history; returns when it has closed.
    void mShow(mMail::SiteHistory* pHistory);

    ListView* ListViewFavorites = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void btnOK_Click();
    void btnCancel_Click();
    void ListViewFavorites_ColumnClick(const ColumnHeader& column);
    void ListViewFavorites_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    void ColumnsCreate();
    void ColumnsResize();
    void SelectedItemsRemove();
    void FavoritesApply();

    QPointer<mMail::SiteHistory> m_history;
    bool bSkipResize = false;
    bool m_activated = false;
};
