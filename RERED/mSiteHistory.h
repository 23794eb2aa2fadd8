#pragma once

// The browser's address history of one main window: the entries of its
// address box, newest first, and one site record per entry.
//
// Between any two events the records hold this rule: entry i of the box has
// item data i + 1 and its record is Records()[i + 1]; element 0 is unused;
// Records() has one element more than the box has entries. Every member that
// changes the box restores it before it returns.
//
// Every lookup of a record by an entry's item data is bounds-checked: an item
// data that names no record gives an empty record, never a foreign one.
//
// The list is saved in the table FavoritesSites of "Mail.Mdb", replaced whole
// in one transaction, and loaded from it newest first.

#include "OldComboBox.h"
#include "mMail.h"

#include <QObject>
#include <QPointer>
#include <QVector>


namespace mMail {

class SiteHistory : public QObject {
    Q_OBJECT
public:
    // The history keeps no more entries than this, except kept ones.
    static constexpr int kMaxEntries = 80;

    explicit SiteHistory(OldComboBox& box, QObject* parent = nullptr);

    OldComboBox* Box() const { return m_box.data(); }
    QVector<tSiteDetails>& Records() { return m_records; }
    const QVector<tSiteDetails>& Records() const { return m_records; }
    // The record of an item data; null when the item data names none.
    tSiteDetails* Record(int itemData);

    // Puts an address at the top of the list (an entry equal to it, blanks
    // and capitals aside, moves up; past the limit the last entry not kept
    // goes, or the one at position 79 when all are kept), dates its record
    // now, and selects it. A new address gets a new record; one already
    // listed keeps its kept mark and title. busy is set while the
    // selection's Click runs.
    void HistoryAdd(const QString& address, bool& busy);
    // Rebuilds the records after an address was inserted as entry 0 (and
    // maybe another entry removed): every other entry keeps its record, entry
    // 0 gets a new one for pURL entered at pDate.
    void AddSiteDetailsItem(const QString& pURL, const QDateTime& pDate);
    // The title of the selected entry's page arrived.
    void TitleChange(const QString& text);

    // Replaces the table's rows by the list. An empty list leaves the table
    // as it is. A failure is logged (and shown unless silent); the table then
    // keeps its former rows. False on failure.
    bool Save(const QString& databasePath);
    // Fills the list from the table, newest first. Without a database file
    // the list stays as it is. A failure is logged; the list then stays as it
    // was. False on failure.
    bool Load(const QString& databasePath);

private:
    QPointer<OldComboBox> m_box;
    QVector<tSiteDetails> m_records;
};

}  // namespace mMail
