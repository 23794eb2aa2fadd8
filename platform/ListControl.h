#pragma once

// What list-like controls (list boxes, combo boxes) have in common: numbered
// entries (from 0), each with a text and a whole number kept beside it (its
// item data), and a current entry. Helpers that fill or search a list take
// this interface, so they work on every such control.

#include "Export.h"

#include <QString>
#include <cstdint>

class ORV_PLATFORM_API ListControl {
public:
    virtual ~ListControl() = default;

    // Removes every entry; nothing is current afterwards.
    virtual void Clear() = 0;
    // Adds an entry; NewIndex() then gives the index it was given.
    virtual void AddItem(const QString& text) = 0;
    // The index of the entry added last; -1 after Clear or a removal.
    virtual int NewIndex() const = 0;
    virtual int ListCount() const = 0;
    // The text of an entry; an empty text for an index outside the list.
    virtual QString List(int index) const = 0;
    // The number kept beside an entry. Raises RuntimeError 381 for an index
    // outside the list.
    virtual std::int32_t ItemData(int index) const = 0;
    virtual void SetItemData(int index, std::int32_t value) = 0;
    // The current entry, -1 when there is none.
    virtual int ListIndex() const = 0;
    // Makes an entry current (-1: none) and runs the control's click handling
    // as a click by the user does. Raises RuntimeError 380 for an index
    // outside -1 .. ListCount() - 1.
    virtual void SetListIndex(int index) = 0;
};
