#pragma once

// The folder list: one list of a folder's parents, from "/" down to the
// folder itself, and then its sub-folders (hidden ones left out), sorted by
// name without regard to letter case. The rows count as the old control
// counted them: the folder itself is -1, its parent -2 and so on up to "/";
// the sub-folders are 0 to ListCount() - 1. List(index) is a row's full path.
//
// A click on a row makes it the current row (ListIndex) and raises Click; a
// double click opens the row's folder (Path), which raises Change. Setting
// Path from code also raises Change when the path differs. The list is read
// again by Refresh and by every change of Path, filled in one batch.

#include "Export.h"

#include <QStringList>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

class ORV_PLATFORM_API DirListBox : public QWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    // The folder shown, absolute and without a final "/" (except "/").
    QString Path() const { return m_path; }
    // Shows the folder (a relative path counts from the current directory).
    // Raises RuntimeError 76 "Path not found" when it is not a folder.
    void SetPath(const QString& path);
    // Reads the folder shown again.
    void Refresh();

    // The number of sub-folders.
    int ListCount() const;
    // The full path of a row (see above); "" outside the list.
    QString List(int index) const;
    // The current row; -1 (the folder itself) after every change of Path.
    int ListIndex() const { return m_listIndex; }
    // Makes a row current without raising Click. Raises RuntimeError 380 for
    // an index outside the list.
    void SetListIndex(int index);

    QListWidget* Widget() const { return m_list; }
    // The row of an index, for tests that click it.
    QListWidgetItem* Row(int index) const;

Q_SIGNALS:
    void Change();
    void Click();

private:
    void fill();
    int indexOfRow(int row) const { return row - m_parents; }

    QListWidget* m_list = nullptr;
    QString m_path;
    QStringList m_rows;  // every row's full path, top to bottom
    int m_parents = 0;   // rows for "/" down to the folder itself
    int m_listIndex = -1;
};
