#pragma once

// A drop-down combo box that behaves like the old one: adding entries never
// selects one (the first entry added leaves the box without a selection and
// its text as it was), an optional sorted list, item data per entry, and a
// Click that fires when the user picks an entry and when code sets ListIndex,
// but not when code sets Text.

#include "Export.h"

#include <QComboBox>
#include <cstdint>

class ORV_PLATFORM_API OldComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit OldComboBox(QWidget* parent = nullptr);
    void CopyTemplate(const OldComboBox& from);

    bool Sorted() const { return m_sorted; }
    // Sorting is fixed at design time; set it before entries are added.
    void SetSorted(bool sorted) { m_sorted = sorted; }

    // Adds an entry at index (-1: at the end, or in order when sorted).
    void AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    // The text of entry index; raises 381 outside the list.
    QString List(int index) const;
    std::int32_t ItemData(int index) const;
    void SetItemData(int index, std::int32_t value);
    // The index of the entry added last, -1 before any.
    int NewIndex() const { return m_newIndex; }

    int ListIndex() const { return currentIndex(); }
    // Selects an entry (-1: none) and fires Click; raises 380 outside the list.
    void SetListIndex(int index);
    QString Text() const { return currentText(); }
    // Sets the edit text without a Click.
    void SetText(const QString& text);

Q_SIGNALS:
    void Click();

private:
    bool m_sorted = false;
    int m_newIndex = -1;
};
