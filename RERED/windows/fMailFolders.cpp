// Folder listings, the message list's columns, stored headers and the current message.

#include "fMail.h"

void fMail::EMailFolderView(const QString& pMessagesDirrectoryName) {
    // Until the folder listing is built: lay the window out as a listing does.
    WindowLayout();
}

void fMail::EMailControlsView() {}

void fMail::EMailMessageToCurrentStruc(std::uint8_t pMode) {}

QVariant fMail::EmailMessageGetItem(const QString& pTag, std::uint8_t pWhatToReturn) {
    return QVariant();
}

void fMail::EMailMessageListItemAdd(const tMessageHeader& pRecord, QString& pFile, const QString& pMode,
                                    std::int32_t& pNumber, ListItem* pRow) {}

void fMail::EMailListMessagesAddColumns() {}

void fMail::EMailListMessagesSetColumns(const QString& pKey) {}

void fMail::EMailListColumnsFit() {}

void fMail::ListViewMessages_ColumnClick(const ColumnHeader& pColumnHeader) {}

void fMail::EMailHeaderFileRead(const QString& pFile) {}

QString fMail::EMailHeaderFieldGet(const QString& pName, const QString& pText) {
    return QString();
}

void fMail::EmailLoadMessageFromFile(const QString& pFile, bool pDeleteAttachments) {}

void fMail::EMailMessageHtmlCheck(const QString& pFile) {}
