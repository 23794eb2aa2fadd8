#pragma once

// The list box control: a QListWidget addressed by index like the old list
// box, with a whole number (item data) kept beside each entry and a Click
// signal for every change of the current entry (single selection) or of the
// selection (multiple selection), by the user or by code. A Click raised by
// code runs before the setter returns.

#include "Export.h"
#include "ListControl.h"

#include <QListWidget>
#include <QPair>
#include <cstdint>

class ORV_PLATFORM_API ListBox : public QListWidget, public ListControl {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void Clear() override;
    void AddItem(const QString& text) override;
    int NewIndex() const override { return m_newIndex; }
    int ListCount() const override;
    QString List(int index) const override;
    std::int32_t ItemData(int index) const override;
    void SetItemData(int index, std::int32_t value) override;
    // The current entry. With one-entry selection: the selected entry, -1
    // when none is (taking the focus may make an entry current without
    // selecting it).
    int ListIndex() const override;
    void SetListIndex(int index) override;
    // Adds many entries at once, each with its item data (in the list's order
    // when it sorts; then the current entry and the selection are cleared).
    // No Click runs; NewIndex() is -1 afterwards.
    void AddItems(const QList<QPair<QString, std::int32_t>>& entries);
    // Removes one entry. Raises RuntimeError 5 for an index outside the list.
    void RemoveItem(int index);

    // Selection of several entries: MultiSelectNone (one entry, the current
    // one), MultiSelectSimple (a click toggles an entry) or MultiSelectExtended
    // (Shift and Ctrl extend the selection).
    enum MultiSelectKind { MultiSelectNone = 0, MultiSelectSimple = 1, MultiSelectExtended = 2 };
    int MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(int kind);
    // Whether an entry is selected. Raises RuntimeError 381 for an index
    // outside the list.
    bool Selected(int index) const;
    // Selects or unselects an entry and runs Click when that changed the
    // selection. With MultiSelectNone, selecting makes the entry current and
    // unselecting the selected entry leaves no entry current.
    void SetSelected(int index, bool selected);
    // The number of selected entries.
    int SelCount() const;
    // A sorted list puts each new entry at its place in alphabetical order
    // (letter case ignored); switching it on sorts the entries there are.
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);

Q_SIGNALS:
    // The current entry was changed by a click, a key, or SetListIndex.
    void Click();
    // A key went down while the list had the focus, before the list acts on
    // it: the desktop's key code (46 Delete, ...) and the shift code
    // (1 Shift, 2 Ctrl, 4 Alt).
    void KeyDown(std::int16_t KeyCode, std::int16_t Shift);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The row a new entry goes to (the end of the list).
    virtual int rowForNewItem(const QString& text) const;

private:
    void onCurrentRowChanged(int row);
    void onSelectionChanged();
    // One-entry selection: Click when the selected entry changed.
    void reportSelectedEntry();
    QListWidgetItem* itemAt(int index) const;

    int m_newIndex = -1;
    int m_multiSelect = MultiSelectNone;
    bool m_sorted = false;
    // Set while the list changes its entries or current entry from code, so
    // that only a change by the user is reported from the view's own signal.
    bool m_changingFromCode = false;
    // The entry the last Click of a one-entry list reported.
    int m_reportedIndex = -1;
};
