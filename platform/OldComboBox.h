#pragma once

// A drop-down combo box that behaves like the old one: adding entries never
// selects one (the first entry added leaves the box without a selection and
// its text as it was), an optional sorted list, item data per entry, and a
// Click that fires when the user picks an entry and when code sets ListIndex,
// but not when code sets Text.

#include "Export.h"
#include "ListControl.h"

#include <QComboBox>
#include <cstdint>

class ORV_PLATFORM_API OldComboBox : public QComboBox, public ListControl {
    Q_OBJECT
public:
    explicit OldComboBox(QWidget* parent = nullptr);
    void CopyTemplate(const OldComboBox& from);

    bool Sorted() const { return m_sorted; }
    // Sorting is fixed at design time; set it before entries are added.
    void SetSorted(bool sorted) { m_sorted = sorted; }

    // Adds an entry at the end, or in order when sorted.
    void AddItem(const QString& text) override { AddItem(text, -1); }
    // Adds an entry at index (-1: as AddItem(text)).
    void AddItem(const QString& text, int index);
    // Adds entries at the end in one step, entry i with item data data[i]
    // (0 where data is shorter); in order when sorted. The selection and the
    // text stay as they were.
    void AddItems(const QStringList& texts, const QList<std::int32_t>& data);
    void RemoveItem(int index);
    void Clear() override;
    int ListCount() const override { return count(); }
    // The text of entry index; empty outside the list.
    QString List(int index) const override;
    std::int32_t ItemData(int index) const override;
    void SetItemData(int index, std::int32_t value) override;
    // The index of the entry added last, -1 before any and after a removal.
    int NewIndex() const override { return m_newIndex; }

    int ListIndex() const override { return currentIndex(); }
    // Selects an entry (-1: none) and fires Click; raises 380 outside the list.
    void SetListIndex(int index) override;
    QString Text() const { return currentText(); }
    // Sets the edit text without a Click.
    void SetText(const QString& text);

Q_SIGNALS:
    void Click();
    // The box (its text field) got the focus.
    void GotFocus();
    // A character typed into the box: its code (13 for Enter). Setting
    // KeyAscii to 0 swallows the key.
    void KeyPress(std::int16_t& KeyAscii);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_sorted = false;
    int m_newIndex = -1;
};
