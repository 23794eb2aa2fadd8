/*
 * Keeps an address box and a parallel vector of site records in step as addresses are visited, and
 * carries both to and from a database table. A visit changes the box first, then rebuilds the
 * records from the item data the entries still carry, and only then selects the entry, so a Click
 * handler finds matching records. Saving replaces the rows inside a transaction; loading reads all
 * rows before it touches the box. The box is held weakly, and members that use it return early
 * once it is gone.
 */
#include "mSiteHistory.h"

#include "Database.h"
#include "OldComboBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace mMail {

SiteHistory::SiteHistory(OldComboBox& box, QObject* parent) : QObject(parent), m_box(&box), m_records(1) {}

// The pointer leads into m_records, so it must not be used after AddSiteDetailsItem or Load has
// put a new vector there.
tSiteDetails* SiteHistory::Record(int itemData) {
    if (itemData < 1 || itemData >= m_records.size()) return nullptr;
    return &m_records[itemData];
}

void SiteHistory::HistoryAdd(const QString& address, bool& busy) {
    if (!m_box) return;
    OldComboBox& box = *m_box;
    const int found = UtilsMdl::ListItemFind(box, address, UtilsMdl::ListFind::MatchExact, false,
                                             UtilsMdl::ListFind::ResultIndex, UtilsMdl::ListFind::SearchText);
    // A revisited entry keeps the user's mark and its title; only its place
    // and date are new.
    std::optional<tSiteDetails> revisited;
    if (found >= 0 && !address.isEmpty()) {
        // Copied by value, since the rebuild below replaces the vector that the pointer leads
        // into.
        if (const tSiteDetails* record = Record(box.ItemData(found))) revisited = *record;
        box.RemoveItem(found);
        box.AddItem(address, 0);
    } else {
        box.AddItem(address, 0);
        // The count includes the entry just added, so with 81 entries the search runs from
        // position 80 up to 1 and spares the new one at 0. If 80 and 79 are kept and 78 is not, 78
        // goes. At most one entry leaves per call.
        if (box.ListCount() > kMaxEntries) {
            int remove = kMaxEntries - 1;
            for (int i = box.ListCount() - 1; i >= 1; --i) {
                const tSiteDetails* record = Record(box.ItemData(i));
                if (!record || !record->Kept) {
                    remove = i;
                    break;
                }
            }
            box.RemoveItem(remove);
        }
    }
    AddSiteDetailsItem(box.List(0), QDateTime::currentDateTime());
    if (revisited && m_records.size() > 1) {
        m_records[1].Kept = revisited->Kept;
        m_records[1].Title = revisited->Title;
    }
    busy = true;
    box.SetListIndex(0);
    busy = false;
}

void SiteHistory::AddSiteDetailsItem(const QString& pURL, const QDateTime& pDate) {
    if (!m_box) return;
    OldComboBox& box = *m_box;
    const int n = box.ListCount();
    // A second vector is filled because the old one is still being read. With A, B, C listed and C
    // visited again, the box holds C, A, B; A and B still carry 1 and 2, so their records go to
    // places 2 and 3, and C gets a new one at 1. The item data is renumbered last, as the lookups
    // need the old numbers.
    QVector<tSiteDetails> records(n + 1);
    // Entries that moved still carry the item data of their former record.
    for (int i = 1; i < n; ++i) {
        if (const tSiteDetails* old = Record(box.ItemData(i))) records[i + 1] = *old;
    }
    if (n > 0) records[1] = tSiteDetails{pURL, QString(), pDate, false};
    m_records = std::move(records);
    for (int i = 0; i < n; ++i) box.SetItemData(i, i + 1);
}

void SiteHistory::TitleChange(const QString& text) {
    if (!m_box || m_box->ListIndex() < 0) return;
    if (tSiteDetails* record = Record(m_box->ItemData(m_box->ListIndex()))) record->Title = text;
}

bool SiteHistory::Save(const QString& databasePath) {
    if (!m_box || m_box->ListCount() == 0) return true;
    // A database the program left unused at start (the user was told then)
    // is never written.
    if (Database::IsRefused(databasePath)) return false;
    SetHourglass();
    const auto pointer = qScopeGuard([] { SetDefaultPointer(); });
    try {
        auto db = Database::Open(databasePath);
        db->BeginTrans();
        try {
            db->Execute(QStringLiteral("DELETE FROM FavoritesSites"));
            std::vector<QVariantList> rows;
            rows.reserve(static_cast<std::size_t>(m_box->ListCount()));
            for (int i = m_box->ListCount() - 1; i >= 0; --i) {
                const tSiteDetails* record = Record(i + 1);
                const tSiteDetails empty;
                // An entry without a record still has its address saved, the other columns coming
                // from a default record.
                const tSiteDetails& r = record ? *record : empty;
                rows.push_back({m_box->List(i), r.DateEnter.isValid() ? QVariant(r.DateEnter) : QVariant(QMetaType(QMetaType::QDateTime)),
                                r.Title, r.Kept ? 1 : 0});
            }
            db->ExecuteEach(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress, DateEnter, Title, Kept) VALUES (?, ?, ?, ?)"),
                            rows);
            db->CommitTrans();
        } catch (...) {
            // Any exception undoes the delete and the inserts together; the outer handler then
            // turns only a RuntimeError into False, and others go on to the caller.
            db->Rollback();
            throw;
        }
        return true;
    } catch (const RuntimeError& e) {
        UtilsMdl::ErrorLog(e, QString(), QString(), true);
        return false;
    }
}

bool SiteHistory::Load(const QString& databasePath) {
    if (!m_box) return false;
    // A program running on its defaults without a database has no history.
    if (!QFileInfo::exists(databasePath) || Database::IsRefused(databasePath)) return true;
    Recordset rows;
    try {
        auto db = Database::Open(databasePath);
        rows = db->OpenRecordset(QStringLiteral("SELECT SiteAddress, DateEnter, Title, Kept FROM FavoritesSites "
                                                "ORDER BY DateEnter ASC"));
    } catch (const RuntimeError& e) {
        UtilsMdl::ErrorLog(e, QString(), QString(), true);
        return false;
    }
    // Every row is read; the list is filled in one pass, newest first, as
    // inserting each row above the ones before it would leave it.
    OldComboBox& box = *m_box;
    const int n = rows.RecordCount();
    QVector<tSiteDetails> records(n + 1);
    QStringList texts;
    QList<std::int32_t> data;
    texts.reserve(n);
    data.reserve(n);
    // The rows come oldest first, so walking back from the last puts the newest at entry 0. Of
    // three rows, the third fills records[1] and gets item data 1.
    if (n > 0) rows.MoveLast();
    for (int i = 0; i < n; ++i, rows.MovePrevious()) {
        tSiteDetails& r = records[i + 1];
        r.SiteAddress = rows.Field(QStringLiteral("SiteAddress")).toString();
        r.DateEnter = rows.Field(QStringLiteral("DateEnter")).toDateTime();
        // Null, or a value that does not read as a date, counts as now.
        if (!r.DateEnter.isValid()) r.DateEnter = QDateTime::currentDateTime();
        r.Title = rows.Field(QStringLiteral("Title")).toString();
        r.Kept = rows.Field(QStringLiteral("Kept")).toInt() != 0;
        texts.append(r.SiteAddress);
        data.append(i + 1);
    }
    box.setUpdatesEnabled(false);
    box.Clear();
    box.AddItems(texts, data);
    m_records = std::move(records);
    box.setUpdatesEnabled(true);
    return true;
}

}  // namespace mMail
