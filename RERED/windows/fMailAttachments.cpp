// The attachments of the previewed message.

#include "fMail.h"

#include "ImageList.h"
#include "ListView.h"
#include "Runtime.h"

// The list's four columns, each a quarter of its width; its rows show the
// window's small pictures.
void fMail::AttachmentsListAddColumns() {
    ListView& list = *ListViewAttachments;
    list.SetSmallIcons(ImageListView);
    list.ClearColumns();
    const int quarter = PixelsToTwips(list.width()) / 4;
    list.AddColumn(QStringLiteral("NAME"), QStringLiteral("File Name"), quarter);
    list.AddColumn(QStringLiteral("DATE"), QStringLiteral("Date"), quarter);
    list.AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size"), quarter);
    list.AddColumn(QStringLiteral("TYPE"), QStringLiteral("Type"), quarter);
}

void fMail::AttachmentsListSetColumns() {}

void fMail::ListViewAttachments_ColumnClick(const ColumnHeader& pColumnHeader) {}

void fMail::ListViewAttachments_MouseUp(int Button, int Shift, float X, float Y) {}

void fMail::EmailMessageSaveAttachments() {}
