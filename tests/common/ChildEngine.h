#pragma once

// The engine of a second program a test starts beside its own: the program
// folder given as the program's, the account's user and password, no boxes,
// and the process-wide file-system and dial-up objects. Header only, for the
// child programs that link the engine.

#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "Runtime.h"
#include "UtilsMdl.h"
#include "mMail.h"

#include <memory>

namespace testsupport {

inline void ChildEngineSet(const QString& folder, const QString& user, const QString& password) {
    SetAppPathForTesting(folder);
    mMail::MailFoldersSet(folder);
    mMail::MailUserName = user;
    mMail::MailUserPassword = password;
    mMail::EmailAddress = QStringLiteral("bob@example.test");
    UtilsMdl::gSilent = true;
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    mMail::gDialUp = std::make_unique<DialUpConnection>();
}

}  // namespace testsupport
