// The layout store of the toolbar control: toolbars and items read from and
// written to "Toolbars.Mdb", and button pictures by key.

#include "TrovToolBar.h"

#include "Database.h"
#include "MsgBox.h"
#include "RuntimeError.h"
#include "Runtime.h"
#include "TrovUtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QPixmapCache>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// Sets the hourglass for the length of a scope.
struct Hourglass {
    Hourglass() { SetHourglass(); }
    ~Hourglass() { SetDefaultPointer(); }
};

// A value that must be there: Null raises "Invalid use of Null".
QVariant required(const QVariant& v) {
    if (!v.isValid() || v.isNull()) throw RuntimeError(Err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return v;
}

double numericValue(const QVariant& v) { return Vb::Val(Vb::CStrNullEmpty(v)); }

// WHERE ("Key"=? OR ...) for the keys of the filter, matched as the layout
// file always matched them (letter case ignored).
QString keyCondition(const QStringList& keys) {
    QStringList parts;
    for (qsizetype i = 0; i < keys.size(); ++i) parts << QStringLiteral("\"Key\"=? COLLATE NOCASE");
    return QStringLiteral("WHERE (") + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QVariantList binds(const QStringList& keys) {
    QVariantList out;
    for (const QString& k : keys) out << k;
    return out;
}

bool containsKey(const QStringList& keys, const QString& key) {
    return std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
}

// A picture file name from the catalogue is one name inside the folder.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// When a layout file was last changed, and which file it is.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    // The database header, whose change counter every committed write
    // raises (the times above may not move within one clock tick).
    QByteArray header;
    bool operator==(const FileStamp& o) const {
        return header == o.header && device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The stamp of a regular file, or nothing (missing, not a file, unreadable
// folder, or a journal beside it that may hold changes not in the file yet).
std::optional<FileStamp> stampOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    struct stat wal {};
    if (::stat((name + "-wal").constData(), &wal) == 0) return std::nullopt;
    FileStamp stamp;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    stamp.header = file.read(100);
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

// The rows read from each layout file, by statement and binds, while the file
// is unchanged.
struct KeptReads {
    FileStamp stamp;
    QHash<QString, Recordset> rows;
};

QHash<QString, KeptReads>& keptReads() {
    static QHash<QString, KeptReads> kept;
    return kept;
}

QString statementKey(const QString& sql, const QVariantList& binds) {
    QString key = sql;
    for (const QVariant& b : binds)
        key += QLatin1Char('\x1f') + QString::number(b.typeId()) + QLatin1Char(':') + b.toString();
    return key;
}

// The picture in a file, decoded once for as long as the file stays as it
// was; a null picture when it is no regular file or cannot be decoded.
QPixmap pictureFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return QPixmap();
    const QString cacheKey = QStringLiteral("orv-toolbar-file:%1:%2:%3:%4.%5")
                                 .arg(path)
                                 .arg(static_cast<qulonglong>(st.st_ino))
                                 .arg(static_cast<qlonglong>(st.st_size))
                                 .arg(static_cast<qlonglong>(st.st_mtim.tv_sec))
                                 .arg(static_cast<qlonglong>(st.st_mtim.tv_nsec));
    QPixmap picture;
    if (QPixmapCache::find(cacheKey, &picture)) return picture;
    picture = QPixmap(path);
    if (!picture.isNull()) QPixmapCache::insert(cacheKey, picture);
    return picture;
}

// The tables a layout file holds; a file without one of them is not one.
const QStringList& layoutTables() {
    static const QStringList tables = {QStringLiteral("TV_ToolBars"), QStringLiteral("TV_ToolBarsButtons"),
                                       QStringLiteral("TV_Buttons")};
    return tables;
}

// A layout file that cannot serve as one (missing, empty, no database of
// this program, damaged, without its tables) is named in one message and
// refused for the rest of the session: later loads go without it silently,
// and nothing writes over it, so what it holds can still be recovered.
void refuseUnusableLayoutFile(const QString& path) {
    if (Database::IsRefused(path)) return;  // told already
    const QString problem = Database::Check(path, layoutTables());
    if (problem.isEmpty()) return;
    Database::Refuse(path, QStringLiteral("The toolbar file \"%1\" is not used: %2.").arg(path, problem));
    PassOver([&] {
        TrovToolBars::UtilsMdl::MsgBoxShow(QStringLiteral("The toolbar file \"%1\" cannot be used: %2.\r\n\r\n"
                                                          "The program goes on without the toolbars it holds. The file "
                                                          "is left as it is; nothing is written to it in this session.")
                                               .arg(path, problem),
                                           MsgBoxStyle::Exclamation);
    });
}

}  // namespace

// Reads of one layout file for one load. Windows opened one after another
// read the same rows of the same file: the rows are kept by statement while
// the file stays as it was (same file, size, change times), and the file is
// opened only for a statement not read before. A file that cannot be opened
// raises as Database::Open does, when the reader is made.
class LayoutReader {
public:
    explicit LayoutReader(const QString& path) : m_path(QFileInfo(path).absoluteFilePath()) {
        const std::optional<FileStamp> stamp = Database::IsRefused(path) ? std::nullopt : stampOf(path);
        if (stamp) {
            KeptReads& kept = keptReads()[m_path];
            if (!(kept.stamp == *stamp) || kept.rows.isEmpty()) {
                kept.stamp = *stamp;
                kept.rows.clear();
            }
            m_kept = &kept;
        } else {
            keptReads().remove(m_path);
        }
        if (!m_kept || m_kept->rows.isEmpty()) m_db = Database::Open(path);
    }

    Recordset Read(const QString& sql, const QVariantList& binds = {}) {
        if (!m_kept) return Db().OpenRecordset(sql, binds);
        const QString key = statementKey(sql, binds);
        const auto it = m_kept->rows.constFind(key);
        if (it != m_kept->rows.constEnd()) return it.value();
        Recordset rows = Db().OpenRecordset(sql, binds);
        m_kept->rows.insert(key, rows);
        return rows;
    }

    Database& Db() {
        if (!m_db) m_db = Database::Open(m_path);
        return *m_db;
    }

    // Forgets what was kept of a file (it is about to be written).
    static void Forget(const QString& path) { keptReads().remove(QFileInfo(path).absoluteFilePath()); }

private:
    QString m_path;
    std::unique_ptr<Database> m_db;
    KeptReads* m_kept = nullptr;
};

QVariant TrovToolBar::ToolBarsLoad(const QString& pDataBaseFileName, const QString& pToolbarToLoad) {
    const Hourglass hourglass;
    try {
        if (!pDataBaseFileName.isEmpty()) DataBaseFileName = pDataBaseFileName;
        if (PictureFilesFolder.isEmpty()) PictureFilesFolder = TrovToolBars::UtilsMdl::LibraryFolder() + QLatin1Char('/');
        LayoutReader reader(DataBaseFileName);
        // Every picture of this load is read through the one reader.
        m_loading = &reader;
        const std::unique_ptr<void, std::function<void(void*)>> forget(this, [this](void*) {
            m_loading = nullptr;
            m_loadingPictures.clear();
            m_loadingPicturesRead = false;
        });

        if (!pToolbarToLoad.isEmpty()) {
            QStringList keys;
            QString text;
            for (int n = 1; n <= pToolbarToLoad.size() && n <= 32767; ++n) {
                const QString piece = TrovToolBars::UtilsMdl::StringPieceGet(pToolbarToLoad, static_cast<std::int16_t>(n),
                                                                             QStringLiteral(";"), QStringLiteral("FORWARD"));
                if (piece.isEmpty()) break;
                keys << piece;
                text += QStringLiteral(" OR Key='") + piece + QLatin1Char('\'');
            }
            m_sqlWhere = QStringLiteral("WHERE (") + text.mid(4) + QLatin1Char(')');
            m_filterKeys = keys;
            m_filterValid = true;
        }

        // The statement runs with the keys bound; a filter without keys is
        // refused as the database refuses "WHERE ()".
        QString where;
        if (!m_sqlWhere.isEmpty()) {
            if (!m_filterValid || m_filterKeys.isEmpty())
                throw RuntimeError(Err::DbStatementFailed, QStringLiteral("Syntax error in WHERE clause: ") + m_sqlWhere);
            where = keyCondition(m_filterKeys);
        }
        const Recordset toolbars =
            reader.Read(QStringLiteral("SELECT * FROM TV_ToolBars ") + where + QStringLiteral(" ORDER BY ID"), binds(m_filterKeys));

        Recordset rows = toolbars;
        while (!rows.Eof()) {
            const QString key = Vb::CStrNullEmpty(rows.Field(QStringLiteral("Key")));
            cToolBar* toolbar = AddToolbar(key, Vb::Trim(Vb::CStrNullEmpty(rows.Field(QStringLiteral("Caption")))));
            if (!containsKey(m_loadedKeys, toolbar->Key())) m_loadedKeys << toolbar->Key();
            toolbar->ID = Vb::CInt(rows.Field(QStringLiteral("ID")));
            const QVariant height = rows.Field(QStringLiteral("Height"));
            if (numericValue(height) > 0) toolbar->SetHeight(height);

            Recordset items = reader.Read(
                QStringLiteral("SELECT * FROM TV_ToolBarsButtons WHERE ToolBarID=?  ORDER BY TV_ToolBarsButtons.\"Order\""),
                {static_cast<int>(toolbar->ID)});
            while (!items.Eof()) {
                const QString buttonKey = Vb::CStrNullEmpty(required(items.Field(QStringLiteral("ButtonKey"))));
                if (buttonKey == QLatin1String("-")) {
                    std::int16_t x = Vb::CInt(numericValue(items.Field(QStringLiteral("Left"))));
                    SeperatorLinesLoad(toolbar->Key(), x);
                } else {
                    const std::int32_t type = Vb::CLng(required(items.Field(QStringLiteral("ControlType"))));
                    cButton* item = toolbar->AddButton(buttonKey, type);
                    item->Top = Vb::CInt(required(items.Field(QStringLiteral("Top"))));
                    const QVariant left = items.Field(QStringLiteral("Left"));
                    if (numericValue(left) > 0) item->Left = Vb::CInt(left);
                    const QVariant width = items.Field(QStringLiteral("Width"));
                    if (numericValue(width) > 0) item->Width = Vb::CInt(width);
                    const QVariant itemHeight = items.Field(QStringLiteral("Height"));
                    if (numericValue(itemHeight) > 0) item->Height = Vb::CInt(itemHeight);
                    const QString tip = Vb::CStrNullEmpty(items.Field(QStringLiteral("ToolTip")));
                    if (!tip.isEmpty()) item->ToolTip = tip;
                    item->ObjectToControl();
                }
                items.MoveNext();
            }
            toolbar->SetVisible(Vb::CBool(required(rows.Field(QStringLiteral("Visible")))));
            rows.MoveNext();
        }
    } catch (...) {
        // The load ends here; what was built stays. A file that is no layout
        // file at all is named.
        refuseUnusableLayoutFile(DataBaseFileName);
    }
    return QVariant();
}

void TrovToolBar::toolBarsSave() {
    LayoutReader::Forget(DataBaseFileName);
    std::unique_ptr<Database> db = Database::Open(DataBaseFileName);
    const auto held = ToolBars();
    // One transaction from the first read to the last write: a failure
    // anywhere leaves the file as it was.
    db->BeginTrans();
    QMap<const cToolBar*, int> newId;
    try {
        // The toolbars this control answers for: those its filter names, those it
        // loaded and those it holds. Rows of every other toolbar stay untouched.
        QStringList touched = m_filterKeys;
        for (const QString& k : m_loadedKeys)
            if (!containsKey(touched, k)) touched << k;
        for (const cToolBar* t : held)
            if (!containsKey(touched, t->Key())) touched << t->Key();

        struct OldRow {
            int id;
            QVariant visible;
        };
        QMap<QString, OldRow> oldByKey;  // lower-case key
        QList<int> oldIds;
        QSet<int> reserved;
        int highest = 0;
        Recordset all = db->OpenRecordset(QStringLiteral("SELECT ID, \"Key\", Visible FROM TV_ToolBars ORDER BY ID"));
        while (!all.Eof()) {
            const int id = Vb::CInt(all.Field(QStringLiteral("ID")));
            const QString key = Vb::CStrNullEmpty(all.Field(QStringLiteral("Key")));
            highest = std::max(highest, id);
            if (containsKey(touched, key)) {
                if (!oldByKey.contains(key.toLower())) oldByKey.insert(key.toLower(), OldRow{id, all.Field(QStringLiteral("Visible"))});
                oldIds << id;
            } else {
                reserved.insert(id);
            }
            all.MoveNext();
        }

        // Each toolbar keeps its number unless another toolbar of the file owns
        // it; then it takes the next free number.
        QSet<int> used = reserved;
        for (const cToolBar* t : held) {
            int id = t->ID;
            if (id < 1 || used.contains(id)) {
                int top = highest;
                for (int u : used) top = std::max(top, u);
                id = top + 1;
            }
            if (id > 32767) throw RuntimeError(Err::Overflow, QStringLiteral("Overflow"));
            used.insert(id);
            highest = std::max(highest, id);
            newId.insert(t, id);
        }

        // What the rewrite keeps of the old rows: separators and tooltips.
        struct Separator {
            QVariant order, top, left, width, height, tip, type;
        };
        QMap<int, QList<Separator>> separatorsOf;      // by old ID
        QMap<int, QMap<QString, QVariant>> tooltipsOf;  // by old ID, then item key
        for (int id : oldIds) {
            Recordset rows = db->OpenRecordset(
                QStringLiteral("SELECT * FROM TV_ToolBarsButtons WHERE ToolBarID=?  ORDER BY TV_ToolBarsButtons.\"Order\""), {id});
            while (!rows.Eof()) {
                const QString key = Vb::CStrNullEmpty(rows.Field(QStringLiteral("ButtonKey")));
                if (key == QLatin1String("-")) {
                    separatorsOf[id] << Separator{rows.Field(QStringLiteral("Order")), rows.Field(QStringLiteral("Top")),
                                                  rows.Field(QStringLiteral("Left")), rows.Field(QStringLiteral("Width")),
                                                  rows.Field(QStringLiteral("Height")), rows.Field(QStringLiteral("ToolTip")),
                                                  rows.Field(QStringLiteral("ControlType"))};
                } else if (!tooltipsOf[id].contains(key)) {
                    tooltipsOf[id].insert(key, rows.Field(QStringLiteral("ToolTip")));
                }
                rows.MoveNext();
            }
        }

        for (int id : oldIds) {
            db->Execute(QStringLiteral("DELETE FROM TV_ToolBars WHERE ID=?"), {id});
            db->Execute(QStringLiteral("DELETE FROM TV_ToolBarsButtons WHERE ToolBarID=?"), {id});
        }
        for (const cToolBar* t : held) db->Execute(QStringLiteral("DELETE FROM TV_ToolBarsButtons WHERE ToolBarID=?"), {newId.value(t)});

        for (const cToolBar* t : held) {
            const int id = newId.value(t);
            const auto old = oldByKey.find(t->Key().toLower());
            const bool hadRow = old != oldByKey.end();
            if (hadRow)
                db->Execute(QStringLiteral("INSERT INTO TV_ToolBars (ID, Caption, \"Key\", Height, Visible) VALUES (?, ?, ?, ?, ?)"),
                            {id, t->Caption, t->Key(), static_cast<int>(t->Height()), old->visible});
            else
                db->Execute(QStringLiteral("INSERT INTO TV_ToolBars (ID, Caption, \"Key\", Height) VALUES (?, ?, ?, ?)"),
                            {id, t->Caption, t->Key(), static_cast<int>(t->Height())});
            if (hadRow) {
                for (const Separator& s : separatorsOf.value(old->id))
                    db->Execute(QStringLiteral("INSERT INTO TV_ToolBarsButtons (ToolBarID, \"Order\", ButtonKey, ControlType, Top, "
                                               "\"Left\", Height, Width, ToolTip) VALUES (?, ?, '-', ?, ?, ?, ?, ?, ?)"),
                                {id, s.order, s.type, s.top, s.left, s.height, s.width, s.tip});
            }
            const QMap<QString, QVariant> tips = hadRow ? tooltipsOf.value(old->id) : QMap<QString, QVariant>();
            for (int i = 1; i <= t->ButtonsCount(); ++i) {
                const cButton* b = t->Item(i);
                db->Execute(QStringLiteral("INSERT INTO TV_ToolBarsButtons (ToolBarID, \"Order\", ButtonKey, ControlType, Top, "
                                           "\"Left\", Height, Width, ToolTip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {id, i, b->Key(), static_cast<int>(b->ControlType), static_cast<int>(b->Top), static_cast<int>(b->Left),
                             static_cast<int>(b->Height), static_cast<int>(b->Width), tips.value(b->Key())});
            }
        }
        db->CommitTrans();
    } catch (...) {
        db->Rollback();
        throw;
    }
    for (cToolBar* t : held) t->ID = static_cast<std::int16_t>(newId.value(t));
    m_loadedKeys.clear();
    for (const cToolBar* t : held) m_loadedKeys << t->Key();
}

QPixmap TrovToolBar::PictureGet(const QVariant& Index) const {
    QPixmap picture;
    PassOver([&] {
        if (ListImage* image = ListImageItemGet(Index)) picture = image->Picture();
    });
    if (!picture.isNull()) return picture;
    PassOver([&] {
        std::unique_ptr<Database> own;
        const auto db = [&]() -> Database& {
            if (m_loading) return m_loading->Db();
            if (!own) own = Database::Open(DataBaseFileName);
            return *own;
        };
        if (!m_loading) db();
        // Keys compare as the database's NOCASE does: ASCII letters only.
        const auto folded = [](QString key) {
            for (QChar& c : key)
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
            return key;
        };
        QVariant file;
        if (Index.typeId() == QMetaType::QString && m_loading) {
            if (!m_loadingPicturesRead) {
                m_loadingPicturesRead = true;
                Recordset all = m_loading->Read(QStringLiteral("SELECT \"Key\", PictureFileName FROM TV_Buttons ORDER BY ID"));
                for (; !all.Eof(); all.MoveNext()) {
                    const QString key = folded(Vb::CStrNullEmpty(all.Field(QStringLiteral("Key"))));
                    if (!m_loadingPictures.contains(key)) m_loadingPictures.insert(key, all.Field(QStringLiteral("PictureFileName")));
                }
            }
            const auto it = m_loadingPictures.constFind(folded(Index.toString()));
            if (it == m_loadingPictures.constEnd()) return;
            file = it.value();
        } else {
            Recordset row;
            if (Index.typeId() == QMetaType::QString)
                row = db().OpenRecordset(QStringLiteral("SELECT * FROM TV_Buttons WHERE \"Key\"=? COLLATE NOCASE ORDER BY ID"), {Index.toString()});
            else
                row = db().OpenRecordset(QStringLiteral("SELECT * FROM TV_Buttons WHERE ID=? ORDER BY ID"), {Vb::CLng(Index)});
            if (row.Eof()) return;
            file = row.Field(QStringLiteral("PictureFileName"));
        }
        const QString name = Vb::CStrNullEmpty(file);
        if (!isPlainFileName(name)) return;
        QString folder = PictureFilesFolder;
        while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        const QString path = folder + QLatin1Char('/') + name;
        picture = pictureFile(path);
    });
    return picture;
}
