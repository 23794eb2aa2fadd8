// FTP file commands: download, upload, delete, new folder and rename.

#include "fMail.h"

void fMail::FTPReciveFiles(const QString& pDownloadFolder, bool pSetTargetFolder) {}

void fMail::FTPFilesDelete() {}

void fMail::FTPFolderCreate() {}

void fMail::FTPSendFiles() {}

void fMail::ListViewFiles_BeforeLabelEdit(bool& pCancel) {}

void fMail::ListViewFiles_AfterLabelEdit(bool& pCancel, const QString& pNewString) {}

void fMail::TreeViewDirectories_BeforeLabelEdit(bool& pCancel) {}

void fMail::TreeViewDirectories_AfterLabelEdit(bool& pCancel, const QString& pNewString) {}
