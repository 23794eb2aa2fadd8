#pragma once

// Start-up, the settings record and the current-account record.

#include "DialUpConnection.h"
#include "FileSystemAccess.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

class ListView;

namespace mMail {

// Settings record: one value per column of the one-row table Globals.
// (gSilent lives in UtilsMdl.)
extern bool ServerDeleteMessageDefault;
extern QString InboxFolder;
extern QString SentItemsFolder;
extern QString OutboxFolder;
extern QString DeletedFolder;
extern QString AttachmentsFolder;
extern QString DownloadFolder;
extern bool SendImmediately;
extern std::int32_t TimeOutMails;
extern std::int32_t TimeOutFTP;
extern std::int32_t DownloadMessageType;
extern QString DialUpUserName;
extern QString DialUpPassword;
extern QString DialUpPhoneNumber;
extern bool DialUpAutoConnect;
extern std::int16_t DialUpPhoneEntryIndex;
extern std::int32_t DialUpSource;
extern std::int32_t AcountDefaultID;
extern QString ProfileName;
extern std::int32_t CheckMailInterval;
extern QString SoundFileEmailCome;
extern std::uint8_t AutoSignatureMode;

// Current-account record: the row of Accounts whose ID is AcountDefaultID.
extern QString Name;
extern QString EmailAddress;
extern QString MailServerAddres;
extern QString SMTPServerAddress;
extern QString FTPAddress;
extern QString FTPInitFolder;
extern QString FTPUserName;
extern QString FTPPassword;
extern QString MailUserName;
extern QString MailUserPassword;
extern std::int32_t PortNumber;

// One site of the browser's address history: its address as the browser
// reported it, the page title ("" until it arrives), when it was last entered
// and whether the user keeps it as a favourite. Each main window holds one
// record per entry of its address box.
struct tSiteDetails {
    QString SiteAddress;
    QString Title;
    QDateTime DateEnter;
    bool Kept = false;
};

// Prefix of the progress texts of content fetches and encodings.
extern QString gProgressCaption;

// Process-wide components, created by Main and kept until the process ends.
extern std::unique_ptr<DialUpConnection> gDialUp;
extern std::unique_ptr<FileSystemAccess> gFileSystem;

// The database file's name in the program folder.
inline constexpr const char kMailDatabaseFileName[] = "Mail.Mdb";
QString MailDatabasePath();

// The process's exit status when the default account's row is missing.
constexpr int ExitNoDefaultAccount = 2;

// The program's start. Returns False when it ended the start-up (the default
// account's row is missing): the caller then leaves with ExitNoDefaultAccount.
bool Main();
// Points the six mail folders at their usual places inside pBaseFolder.
void MailFoldersSet(const QString& pBaseFolder);
// Why a folder setting names no usable folder ("not set", "does not exist",
// "is not a folder"), or an empty text when it names one.
QString FolderProblem(const QString& path);
void GlobalsDefaults();
bool GlobalsLoad();
// An empty FieldName writes every field; otherwise only that column is set to
// Value (a FieldName that names no column changes nothing).
void GlobalsSave(const QString& FieldName, const QVariant& Value = QVariant());
void DialUpConfigure();
bool AccountsDialogShow();

// Shows the number of selected rows of a list and the sum of their size
// column in the main window's status bar (panels "ITEMS" and "TEXT"); the sum
// goes to pTotalSize. Returns the number of selected rows. Without a main
// window only the counting is done.
std::int32_t StatusBarSelectionShow(ListView& pListView, std::int16_t pSizeColumn, qint64& pTotalSize);

// Back to the values a new process has (for tests of start-up).
void ResetForTesting();

}  // namespace mMail
