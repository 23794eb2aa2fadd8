#pragma once

// The list box control: a QListWidget addressed by index like the old list
// box, with a whole number (item data) kept beside each entry and a Click
// signal for every change of the current entry, by the user or by code.

#include "Export.h"
#include "ListControl.h"

#include <QListWidget>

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
    int ListIndex() const override;
    void SetListIndex(int index) override;
    // Removes one entry. Raises RuntimeError 5 for an index outside the list.
    void RemoveItem(int index);

Q_SIGNALS:
    // The current entry was changed by a click, a key, or SetListIndex.
    void Click();

protected:
    // The row a new entry goes to (the end of the list).
    virtual int rowForNewItem(const QString& text) const;

private:
    void onCurrentRowChanged(int row);
    QListWidgetItem* itemAt(int index) const;

    int m_newIndex = -1;
    // Set while the list changes its entries or current entry from code, so
    // that only a change by the user is reported from the view's own signal.
    bool m_changingFromCode = false;
};
