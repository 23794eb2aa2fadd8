#pragma once

// The find window: searches the rows of the main window's message list for a
// text and selects what it finds. Modeless; the opener sets
// oListViewControl and shows it. Every Find Next searches the list as it is
// at that moment, from its first row; a list that is gone makes it do
// nothing. The first row found becomes the list's current row and is handed
// to the opener through Found, so that it shows that row as a click on it
// would.

#include "ListView.h"  // ListItem, carried by Found

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class fMessageFind : public QDialog {
    Q_OBJECT
public:
    explicit fMessageFind(QWidget* parent = nullptr);

    // The list to search, set by the opener.
    QPointer<ListView> oListViewControl;

    // The options of " Where", by their number (1 All .. 6 Message Number).
    enum Where { WhereAll = 1, WhereFirstColumn = 2, WhereSubject = 3, WhereDate = 4, WhereSize = 5, WhereMessageNumber = 6 };

    QLabel* Label1 = nullptr;
    QLineEdit* txtFind = nullptr;
    QGroupBox* frmFind = nullptr;
    QButtonGroup* optWhere = nullptr;
    QCheckBox* chkWhole = nullptr;
    QCheckBox* chkCase = nullptr;
    QCheckBox* chkMultiSelect = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnExit = nullptr;

    // The option button of a number of optWhere.
    QRadioButton* WhereOption(int index) const;

    // The rows a search for the window's present settings hits, first to
    // last (1-based indexes); the list is only read.
    QList<int> Hits() const;

Q_SIGNALS:
    // After a Find Next that hit: the first row found, now current and selected.
    void Found(const ListItem& first);

private:
    void btnFindNext_Click();
    bool Matches(const ListItem& row, const QString& text, int where) const;
};
