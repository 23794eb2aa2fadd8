#pragma once

// Rows for the list stand-ins and the helpers that work on them: filling a
// list box or a report list, and reading back its keys.

#include "ListBox.h"
#include "ListView.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace testsupport {

// Adds each entry's text with its item data.
inline void FillListBox(ListBox& list, const std::vector<std::pair<const char*, int>>& entries) {
    for (const auto& [text, data] : entries) {
        list.AddItem(QString::fromUtf8(text));
        list.SetItemData(list.NewIndex(), data);
    }
}

// Records each Click of a list box with the current index at that moment.
struct ClickLog {
    explicit ClickLog(ListBox& list) {
        QObject::connect(&list, &ListBox::Click, [this, &list] { indexes.push_back(list.ListIndex()); });
    }
    std::vector<int> indexes;
};

// Five rows keyed by their texts, with two sub-items (address, subject) and tags.
inline void FillFindList(ListView& list) {
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    list.AddColumn(s("Name"), s("Name"));
    list.AddColumn(s("Address"), s("Address"));
    list.AddColumn(s("Subject"), s("Subject"));
    const char* rows[][4] = {
        {"Ann", "ann@example.org", "Lunch", "T1"},
        {"Bob", "bob@example.org", "Annual report", "Ann"},
        {"Carl", "carl@example.org", "Minutes", "Annex"},
        {"Dana", "Ann", "Plans", ""},
        {"Eve", "eve@example.org", "Budget", ""},
    };
    for (const auto& r : rows) {
        ListItem row = list.Add(s(r[0]), s(r[0]));
        row.SetSubItem(1, s(r[1]));
        row.SetSubItem(2, s(r[2]));
        row.SetTag(s(r[3]));
    }
}

// The keys of the rows, top to bottom; of the selected rows only.
inline QStringList RowKeys(const ListView& list, bool selectedOnly = false) {
    QStringList out;
    for (int i = 1; i <= list.Count(); ++i)
        if (!selectedOnly || list.Item(i).Selected()) out << list.Item(i).Key();
    return out;
}

}  // namespace testsupport
