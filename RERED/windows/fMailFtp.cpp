// The FTP viewer: the remote folder tree and file list.

#include "fMail.h"

void fMail::FTPViewer() { FileMenuStatesSet(1); }

void fMail::FTPViewRefresh(const QString& pPath) {}

void fMail::FTPFolderClick(const QString& pKey) {}

void fMail::FTPFolderContentGet(cFile* pFolder) {}

void fMail::FTPListLineParse(QString& pLine, cFile* pFolder) {}

void fMail::FTPFolderContentList(cFile* pFolder) {}

void fMail::FTPListFilesAddColumns() {}

void fMail::FTPListFilesSetColumns() {}

void fMail::ListViewFiles_ColumnClick(const ColumnHeader& pColumnHeader) {}

void fMail::ListViewFiles_DblClick() {}

void fMail::ListViewFiles_MouseUp(int Button, int Shift, float X, float Y) {}

void fMail::ListViewFiles_ItemClick(const ListItem& Item) {}
