/*
 * Keeps the mail settings in global variables, moves them between memory and the first row of the
 * table Globals, and starts the program. One list, globalsFields(), ties each column to its
 * variable and serves loading as well as saving. Main loads the settings first, then sets up
 * dialling and file access, and shows the main window last. Errors of the settings database do not
 * stop the start: defaults fill in, and the user is told at most once per session that settings
 * are not stored.
 */
#include "mMail.h"

#include "Database.h"
#include "MainWindowServices.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "Secrets.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "WindowServices.h"
#include "mListView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <variant>

namespace mMail {

// From here to AutoSignatureMode stand the settings kept in Globals. They hold these plain values
// until GlobalsLoad has run.
bool ServerDeleteMessageDefault = false;
QString InboxFolder;
QString SentItemsFolder;
QString OutboxFolder;
QString DeletedFolder;
QString AttachmentsFolder;
QString DownloadFolder;
bool SendImmediately = false;
std::int32_t TimeOutMails = 0;
std::int32_t TimeOutFTP = 0;
std::int32_t DownloadMessageType = 0;
QString DialUpUserName;
QString DialUpPassword;
QString DialUpPhoneNumber;
bool DialUpAutoConnect = false;
std::int16_t DialUpPhoneEntryIndex = 0;
std::int32_t DialUpSource = 0;
std::int32_t AcountDefaultID = 0;
QString ProfileName;
std::int32_t CheckMailInterval = 0;
QString SoundFileEmailCome;
std::uint8_t AutoSignatureMode = 0;

// From here to PortNumber stand the values of the default account. They come from the table
// Accounts and are not in globalsFields(), so GlobalsSave does not write them.
QString Name;
QString EmailAddress;
QString MailServerAddres;
QString SMTPServerAddress;
QString FTPAddress;
QString FTPInitFolder;
QString FTPUserName;
QString FTPPassword;
QString MailUserName;
QString MailUserPassword;
std::int32_t PortNumber = 0;

QString gProgressCaption;

// Both objects are created by Main once the settings are loaded, and are null before that.
std::unique_ptr<DialUpConnection> gDialUp;
std::unique_ptr<FileSystemAccess> gFileSystem;

namespace {

// How a stored value reaches its setting when the settings are loaded.
enum class LoadRule {
    Direct,         // converted to the setting's type; Null or no number fails
    Text,           // the stored text, Null read as ""
    LeadingNumber,  // the number at the start of the text, then converted
};

using FieldRef = std::variant<bool*, QString*, std::int32_t*, std::int16_t*, std::uint8_t*>;

// ref points at the global itself, so loading writes straight into the setting and saving reads
// its present value.
struct GlobalsField {
    const char* column;
    FieldRef ref;
    LoadRule rule;
    bool protectedText;  // stored protected, held plain
};

// The columns of Globals in the order GlobalsSave writes them.
const std::vector<GlobalsField>& globalsFields() {
    // Each column named here must also stand in kLoadOrder, or it would be saved but not loaded.
    static const std::vector<GlobalsField> fields = {
        {"ServerDeleteMessageDefault", &ServerDeleteMessageDefault, LoadRule::Direct, false},
        {"InboxFolder", &InboxFolder, LoadRule::Direct, false},
        {"SentItemsFolder", &SentItemsFolder, LoadRule::Direct, false},
        {"OutboxFolder", &OutboxFolder, LoadRule::Direct, false},
        {"DeletedFolder", &DeletedFolder, LoadRule::Direct, false},
        {"AttachmentsFolder", &AttachmentsFolder, LoadRule::Direct, false},
        {"DownloadFolder", &DownloadFolder, LoadRule::Direct, false},
        {"SendImmediately", &SendImmediately, LoadRule::Direct, false},
        {"TimeOutMails", &TimeOutMails, LoadRule::Direct, false},
        {"TimeOutFTP", &TimeOutFTP, LoadRule::Direct, false},
        {"gSilent", &UtilsMdl::gSilent, LoadRule::Direct, false},
        {"DownloadMessageType", &DownloadMessageType, LoadRule::Direct, false},
        {"DialUpUserName", &DialUpUserName, LoadRule::Direct, false},
        {"DialUpPassword", &DialUpPassword, LoadRule::Direct, true},
        {"DialUpPhoneNumber", &DialUpPhoneNumber, LoadRule::Direct, false},
        {"DialUpAutoConnect", &DialUpAutoConnect, LoadRule::Direct, false},
        {"DialUpPhoneEntryIndex", &DialUpPhoneEntryIndex, LoadRule::Direct, false},
        {"DialUpSource", &DialUpSource, LoadRule::Direct, false},
        {"AcountDefaultID", &AcountDefaultID, LoadRule::Direct, false},
        {"ProfileName", &ProfileName, LoadRule::Text, false},
        {"CheckMailInterval", &CheckMailInterval, LoadRule::LeadingNumber, false},
        {"SoundFileEmailCome", &SoundFileEmailCome, LoadRule::Text, false},
        {"AutoSignatureMode", &AutoSignatureMode, LoadRule::LeadingNumber, false},
    };
    return fields;
}

// The order in which GlobalsLoad copies the row (the Inbox and Sent Items
// test comes first, then the fields in this order).
const char* const kLoadOrder[] = {
    "ServerDeleteMessageDefault", "InboxFolder", "SentItemsFolder", "OutboxFolder", "DeletedFolder",
    "AttachmentsFolder", "DownloadFolder", "SendImmediately", "TimeOutMails", "TimeOutFTP", "gSilent",
    "DownloadMessageType", "AcountDefaultID", "DialUpUserName", "DialUpPassword", "DialUpPhoneNumber",
    "DialUpAutoConnect", "DialUpSource", "DialUpPhoneEntryIndex", "ProfileName", "SoundFileEmailCome",
    "CheckMailInterval", "AutoSignatureMode",
};

// The result points into the static list, so it stays valid; null means no such column.
const GlobalsField* findField(const QString& column) {
    for (const GlobalsField& f : globalsFields())
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Copies one stored value into its setting; raises when it does not convert,
// leaving the setting as it was.
void loadField(const GlobalsField& f, const QVariant& stored) {
    QVariant v = stored;
    // Text and LeadingNumber turn Null into "" first and so do not fail on it, unlike Direct. With
    // LeadingNumber, a stored "15 min" is read as 15.
    if (f.rule == LoadRule::Text) v = Vb::CStrNullEmpty(stored);
    if (f.rule == LoadRule::LeadingNumber) v = Vb::Val(Vb::CStrNullEmpty(stored));
    // The type of the pointer held in ref picks the conversion; the last branch serves the
    // one-byte settings.
    std::visit(
        [&](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, bool>) {
                *target = Vb::CBool(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                // Tested before the conversion to text, which would turn Null into "" and
                // overwrite the default already in the setting.
                if (!v.isValid() || v.isNull())
                    throw RuntimeError(Err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
                const QString text = Vb::CStrNullEmpty(v);
                *target = f.protectedText ? UnprotectSecret(text) : text;
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                *target = Vb::CLng(v);
            } else if constexpr (std::is_same_v<T, std::int16_t>) {
                *target = Vb::CInt(v);
            } else {
                *target = Vb::CByte(v);
            }
        },
        f.ref);
}

// The counterpart of loadField for a save: protected texts are protected again, and the integer
// types are all stored as int.
QVariant storedValue(const GlobalsField& f) {
    return std::visit(
        [&](auto* source) -> QVariant {
            using T = std::remove_pointer_t<decltype(source)>;
            if constexpr (std::is_same_v<T, QString>)
                return f.protectedText ? ProtectSecret(*source) : *source;
            else if constexpr (std::is_same_v<T, bool>)
                return QVariant(*source);
            else
                return QVariant(static_cast<int>(*source));
        },
        f.ref);
}

// The tables "Mail.Mdb" holds; a file without one of them is not this program's.
const QStringList& mailTables() {
    static const QStringList tables = {QStringLiteral("Globals"), QStringLiteral("Accounts"),
                                       QStringLiteral("Contacts"), QStringLiteral("FavoritesSites")};
    return tables;
}

// Whether the user has been told in this session that the settings are not
// stored (by a failed save, or at start about a database left unused).
bool g_notStoredTold = false;

// A "Mail.Mdb" that is there but cannot be read as this program's database is
// named in one message and refused for the rest of the session: nothing
// writes over it, so what it holds (accounts, contacts, favourites) can still
// be recovered. True when it was refused.
bool refuseUnusableDatabase(const QString& path) {
    const QFileInfo info(path);
    // A missing file is no problem, as there is nothing to preserve. exists() follows links, so a
    // link whose target is gone needs the second test to be checked rather than taken as missing.
    if (!info.exists() && !info.isSymLink()) return false;
    const QString problem = Database::Check(path, mailTables());
    if (problem.isEmpty()) return false;
    Database::Refuse(path, QStringLiteral("The settings file \"%1\" is not used: %2.").arg(path, problem));
    // settingsNotStored looks at this flag too, so later failing saves do not bring a second
    // message.
    g_notStoredTold = true;
    PassOver([&] {
        UtilsMdl::MsgBoxShow(QStringLiteral("The settings file \"%1\" cannot be used: %2.\r\n\r\n"
                                            "The program starts with the default settings and no account. The file "
                                            "is left as it is, so its accounts, contacts and favourites can still be "
                                            "recovered; nothing of this session is stored in it.")
                                 .arg(path, problem),
                             MsgBoxStyle::Exclamation, QString());
    });
    return true;
}

}  // namespace

QString FolderProblem(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("not set");
    // The setting ends with "/": tested without it, a file of that name is
    // told as a file.
    QString bare = path;
    while (bare.size() > 1 && bare.endsWith(QLatin1Char('/'))) bare.chop(1);
    // "/a/Inbox//" is tested as "/a/Inbox"; a lone "/" keeps its slash.
    const QFileInfo info(bare);
    // An empty result means the folder is usable as a setting.
    if (info.isDir()) return QString();
    // A link whose target is gone falls through to the last answer, since something of that name
    // is there.
    if (!info.exists() && !info.isSymLink()) return QStringLiteral("does not exist");
    return QStringLiteral("is not a folder");
}

QString MailDatabasePath() { return AppPath() + QLatin1Char('/') + QLatin1String(kMailDatabaseFileName); }

void MailFoldersSet(const QString& pBaseFolder) {
    // The base comes without a closing slash and each folder gets one: "/x" gives "/x/Inbox/".
    // File names are appended directly to these settings, as in fMail::Form_Load.
    InboxFolder = pBaseFolder + QStringLiteral("/Inbox/");
    SentItemsFolder = pBaseFolder + QStringLiteral("/SentItems/");
    OutboxFolder = pBaseFolder + QStringLiteral("/Outbox/");
    AttachmentsFolder = pBaseFolder + QStringLiteral("/Attachments/");
    DownloadFolder = pBaseFolder + QStringLiteral("/Downloads/");
    DeletedFolder = pBaseFolder + QStringLiteral("/DeletedItems/");
}

// SendImmediately, CheckMailInterval, SoundFileEmailCome, AcountDefaultID and
// DialUpPhoneEntryIndex are not touched here and keep what they hold.
void GlobalsDefaults() {
    // The program folder keeps its case: on this system another case names
    // another folder.
    MailFoldersSet(AppPath());
    ProfileName = QStringLiteral("MS Exchange Settings");
    DownloadMessageType = 2;
    ServerDeleteMessageDefault = false;
    TimeOutMails = 20;
    TimeOutFTP = 25;
    UtilsMdl::gSilent = false;
    AutoSignatureMode = 3;
    DialUpPhoneNumber = QStringLiteral("0");
    DialUpPassword.clear();
    DialUpUserName.clear();
    DialUpAutoConnect = true;
    DialUpSource = 1;
}

// Returns false in one case only: the settings name a default account and the query for it ran but
// found no row. A refused, missing or empty database still gives true, with the defaults in use.
bool GlobalsLoad() {
    bool result = false;
    SetHourglass();
    // Must come before any reading: a column that is Null or does not convert leaves its setting
    // alone, and this is the value it then keeps.
    GlobalsDefaults();

    // Checked before the file is opened for writing. A refused file also skips the folder test and
    // the account below.
    if (refuseUnusableDatabase(MailDatabasePath())) return true;

    std::unique_ptr<Database> db;
    Recordset rs;
    bool haveTable = false;
    PassOver([&] { db = Database::Open(MailDatabasePath(), Database::Mode::ReadWrite); });
    PassOver([&] {
        if (!db) throw RuntimeError(Err::DbCannotOpen, QStringLiteral("No database"));
        rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Globals ORDER BY rowid LIMIT 1"));
        // Reached only when both the open and the query succeeded, so it tells a table without
        // rows from no table at all.
        haveTable = true;
    });

    const bool emptyTable = PassOverTest([&] {
        if (!haveTable) throw RuntimeError(Err::DbCannotOpen, QStringLiteral("No table"));
        return rs.IsEmpty();
    });
    if (emptyTable) {
        db.reset();  // GlobalsSave opens its own connection
        // Without a database there is nothing to write the defaults into.
        if (haveTable) PassOver([&] { GlobalsSave(QString()); });
        result = true;
    } else {
        // Store folders that name no folder, each named in one message. The
        // Inbox and Sent Items are reported also when stored as Null (the
        // defaults are used then).
        QStringList badFolders;
        // These two are looked at before loading, because afterwards a Null column can no longer
        // be told from a stored default.
        for (const char* column : {"InboxFolder", "SentItemsFolder"}) {
            PassOverTest([&] {
                const QVariant stored = rs.Field(QLatin1String(column));
                if (stored.isNull()) badFolders << QLatin1String(column) + QStringLiteral(": not set");
                return false;
            });
        }
        // Each column has its own PassOver, so a value that does not convert costs only its own
        // setting and the rest still load.
        for (const char* column : kLoadOrder) {
            // The pointer is used without a test, so every name in kLoadOrder must exist in
            // globalsFields().
            const GlobalsField* f = findField(QLatin1String(column));
            PassOver([&] { loadField(*f, rs.Field(QLatin1String(column))); });
        }
        const std::pair<const char*, const QString*> folders[] = {
            {"InboxFolder", &InboxFolder},         {"SentItemsFolder", &SentItemsFolder},
            {"OutboxFolder", &OutboxFolder},       {"DeletedFolder", &DeletedFolder},
            {"AttachmentsFolder", &AttachmentsFolder}, {"DownloadFolder", &DownloadFolder},
        };
        for (const auto& [column, folder] : folders) {
            const QString name = QLatin1String(column);
            // A Null column is listed already, and its setting now holds the default folder, so
            // testing that would report the wrong thing. The text compared must match the one
            // added above exactly.
            if (badFolders.contains(name + QStringLiteral(": not set"))) continue;
            const QString problem = FolderProblem(*folder);
            // Gives a line such as: InboxFolder: "/x/Inbox/" does not exist.
            if (!problem.isEmpty()) badFolders << name + QStringLiteral(": \"") + *folder + QStringLiteral("\" ") + problem;
        }
        if (!badFolders.isEmpty())
            PassOver([&] {
                UtilsMdl::MsgBoxShow(
                    QStringLiteral("Global Properties are Not Correct. Go to menu 'View/Options' to set them") +
                        QStringLiteral("\r\n\r\n") + badFolders.join(QStringLiteral("\r\n")),
                    64, QString());
            });

        bool accountMissing = false;
        // An ID of 0 or less means no default account is chosen; the start then goes on without
        // one.
        if (AcountDefaultID > 0) {
            PassOver([&] {
                // The read-write connection is closed before the read-only one is opened. If that
                // open fails, db is null, queried stays false and the start continues without
                // account data.
                db.reset();
                db = Database::Open(MailDatabasePath(), Database::Mode::ReadOnly);
            });
            Recordset account;
            bool queried = false;
            PassOver([&] {
                if (!db) throw RuntimeError(Err::DbCannotOpen, QStringLiteral("No database"));
                account = db->OpenRecordset(QStringLiteral("SELECT * FROM Accounts WHERE ID=?"),
                                            {QVariant(static_cast<int>(AcountDefaultID))});
                queried = true;
            });
            // Only a query that ran and found no row ends the start-up.
            if (queried && account.IsEmpty()) {
                accountMissing = true;
            } else if (queried) {
                // A Null in the account row reads as "". Each line below has its own PassOver, so
                // one failing column does not keep the others from loading.
                const auto text = [&](const char* column) { return Vb::CStrNullEmpty(account.Field(QLatin1String(column))); };
                PassOver([&] { EmailAddress = text("EmailAddress"); });
                PassOver([&] { MailUserPassword = UnprotectSecret(text("MailUserPassword")); });
                PassOver([&] { MailUserName = text("MailUserName"); });
                PassOver([&] { FTPAddress = text("FTPAddress"); });
                PassOver([&] { FTPInitFolder = text("FTPInitFolder"); });
                PassOver([&] { FTPPassword = UnprotectSecret(text("FTPPassword")); });
                PassOver([&] { FTPUserName = text("FTPUserName"); });
                PassOver([&] { MailServerAddres = text("MailServerAddres"); });
                PassOver([&] { SMTPServerAddress = text("SMTPServerAddress"); });
                PassOver([&] { Name = text("Name"); });
                // The port is read as text and its leading number taken, so an empty column does
                // not fail the conversion.
                PassOver([&] { PortNumber = Vb::CLng(Vb::Val(text("PortNumber"))); });
            }
        }
        result = !accountMissing;
    }
    db.reset();
    return result;
}

namespace {

// Tells the user, once per session, that the settings could not be stored.
void settingsNotStored(const QString& why) {
    if (g_notStoredTold) return;
    // Set before the message is shown, so a save that fails while the box is open, or a box that
    // raises, does not lead to another one.
    g_notStoredTold = true;
    PassOver([&] {
        UtilsMdl::MsgBoxShow(QStringLiteral("The settings could not be stored in \"%1\": %2\r\n\r\n"
                                            "They are used until the program ends. This message is not shown "
                                            "again in this session.")
                                 .arg(MailDatabasePath(), why),
                             MsgBoxStyle::Exclamation, QString());
    });
}

}  // namespace

// With a column name, only that column is written, from Value; the global variable is not changed,
// so the caller must set it as well. With an empty name, or while the table has no row yet, all
// settings are written from the globals and Value is ignored.
void GlobalsSave(const QString& FieldName, const QVariant& Value) {
    SetHourglass();
    // A save that fails changes nothing else: the settings stay in use.
    try {
        auto db = Database::Open(MailDatabasePath(), Database::Mode::ReadWrite);
        // Picks the lowest rowid, which is the same row GlobalsLoad reads, so a save is seen at
        // the next start even if the table holds more rows.
        const Recordset first = db->OpenRecordset(QStringLiteral("SELECT rowid AS orv_rowid FROM Globals ORDER BY rowid LIMIT 1"));
        const auto& fields = globalsFields();
        if (!first.IsEmpty() && !FieldName.isEmpty()) {
            // One column; the name must be one of the table's own.
            if (const GlobalsField* f = findField(FieldName)) {
                QVariant v = Value;
                // Value arrives plain, as the setting is held in memory, and is protected here
                // just as storedValue does for a full save.
                if (f->protectedText) v = ProtectSecret(Vb::CStrNullEmpty(Value));
                // SQL cannot bind a column name as a parameter, so it is taken from the list's own
                // entry and quoted; the value and the rowid are bound.
                db->Execute(QStringLiteral("UPDATE Globals SET %1=? WHERE rowid=?").arg(Database::QuoteName(QLatin1String(f->column))),
                            {v, first.Field(QStringLiteral("orv_rowid"))});
            }
        } else {
            QStringList columns;
            QStringList marks;
            QVariantList values;
            // Names, marks and values grow together in one pass, so position i means the same
            // column in all three.
            for (const GlobalsField& f : fields) {
                columns << Database::QuoteName(QLatin1String(f.column));
                marks << QStringLiteral("?");
                values << storedValue(f);
            }
            if (first.IsEmpty()) {
                db->Execute(QStringLiteral("INSERT INTO Globals (%1) VALUES (%2)").arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                            values);
            } else {
                QStringList sets;
                for (const QString& c : columns) sets << c + QStringLiteral("=?");
                // Added after the settings, to match the last mark, in the WHERE clause.
                values << first.Field(QStringLiteral("orv_rowid"));
                db->Execute(QStringLiteral("UPDATE Globals SET %1 WHERE rowid=?").arg(sets.join(QLatin1Char(','))), values);
            }
        }
    } catch (...) {
        // The function returns normally after a failure, so callers cannot tell; the message to
        // the user is the only sign.
        settingsNotStored(CurrentError().Description());
    }
    SetDefaultPointer();
}

void DialUpConfigure() {
    // Does nothing before Main has created the object. The settings are handed over at this
    // moment, so a later change to them needs another call.
    if (!gDialUp) return;
    gDialUp->DialPassword = DialUpPassword;
    gDialUp->DialPhoneNumber = DialUpPhoneNumber;
    gDialUp->DialUserName = DialUpUserName;
    gDialUp->DialSource = DialUpSource;
    gDialUp->DialOption = true;
    gDialUp->DialAutoConnect = DialUpAutoConnect;
    gDialUp->DialPhoneEntryIndex = DialUpPhoneEntryIndex;
}

bool AccountsDialogShow() {
    WindowServices* windows = WindowServicesGet();
    // Without window services there is no dialog to run, and the answer is false.
    return windows ? windows->AccountsDialogRun() : false;
}

bool Main() {
    SetHourglass();
    pump();
    // Set before the settings are loaded, since fMail takes its window title from it when it is
    // built.
    UtilsMdl::gAppTitle = QCoreApplication::applicationName();
    WindowServices* windows = WindowServicesGet();
    if (windows) windows->SplashShow();
    pump();
    if (!GlobalsLoad()) {
        // After a successful load, fMail::Form_Load releases the splash window. No main window
        // follows here, so it has to go now.
        if (windows) windows->SplashRelease();
        return false;
    }
    gDialUp = std::make_unique<DialUpConnection>();
    // Needs both the loaded settings and the object created just above.
    DialUpConfigure();
    gFileSystem = std::make_unique<FileSystemAccess>();
    // Comes last because fMail::Form_Load builds its message file prefixes from the folder
    // settings at the first show.
    if (windows) windows->MainWindowShow();
    return true;
}

std::int32_t StatusBarSelectionShow(ListView& pListView, std::int16_t pSizeColumn, qint64& pTotalSize) {
    // A failed count returns 0 and leaves pTotalSize alone, so the size shown below is then
    // whatever the caller passed in.
    const std::int32_t count = mListView::ListViewSelectionCount(pListView, pSizeColumn, pTotalSize, 1, true);
    // Without a main window only the panels are skipped; the count and the total still reach the
    // caller.
    if (MainWindowServices* window = MainWindowServices::Current()) {
        window->SetPanelText(QStringLiteral("ITEMS"), QString::number(count) + QStringLiteral(" Items"));
        window->SetPanelText(QStringLiteral("TEXT"), QStringLiteral("Selected Items Size: ") +
                                                          FormatNumber(static_cast<double>(pTotalSize), QStringLiteral("#,###,###,##0")) +
                                                          QStringLiteral(" Bytes"));
    }
    return count;
}

// Puts every global of this file back to its declared starting value, so a new setting needs a
// line here too. The flag and the list of refused databases are cleared as well, or a message
// shown in one test would be suppressed in the next.
void ResetForTesting() {
    ServerDeleteMessageDefault = false;
    InboxFolder.clear();
    SentItemsFolder.clear();
    OutboxFolder.clear();
    DeletedFolder.clear();
    AttachmentsFolder.clear();
    DownloadFolder.clear();
    SendImmediately = false;
    TimeOutMails = TimeOutFTP = DownloadMessageType = 0;
    DialUpUserName.clear();
    DialUpPassword.clear();
    DialUpPhoneNumber.clear();
    DialUpAutoConnect = false;
    DialUpPhoneEntryIndex = 0;
    DialUpSource = 0;
    AcountDefaultID = 0;
    ProfileName.clear();
    CheckMailInterval = 0;
    SoundFileEmailCome.clear();
    AutoSignatureMode = 0;
    UtilsMdl::gSilent = false;
    for (QString* s : {&Name, &EmailAddress, &MailServerAddres, &SMTPServerAddress, &FTPAddress, &FTPInitFolder,
                       &FTPUserName, &FTPPassword, &MailUserName, &MailUserPassword})
        s->clear();
    PortNumber = 0;
    gProgressCaption.clear();
    gDialUp.reset();
    gFileSystem.reset();
    g_notStoredTold = false;
    Database::ClearRefusedForTesting();
}

}  // namespace mMail
