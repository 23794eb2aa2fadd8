// The attachments of the previewed message.

#include "fMail.h"

void fMail::AttachmentsListAddColumns() {}

void fMail::AttachmentsListSetColumns() {}

void fMail::ListViewAttachments_ColumnClick(const ColumnHeader& pColumnHeader) {}

void fMail::ListViewAttachments_MouseUp(int Button, int Shift, float X, float Y) {}

void fMail::EmailMessageSaveAttachments() {}
