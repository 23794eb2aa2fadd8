// Opening, replying to and forwarding messages; the message list's keys and mouse.

#include "fMail.h"

#include "ListView.h"
#include "MessageWindowFactory.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"

#include <QFileInfo>

void fMail::ListViewMessages_DblClick() { EMailMessageOpen(false); }

void fMail::ListViewMessages_KeyDown(int KeyCode, int Shift) {}

void fMail::ListViewMessages_KeyUp(int KeyCode, int Shift) {}

void fMail::ListViewMessages_MouseDown(int Button, int Shift, float, float) {
    if (Button == 1) bMultiSelect = Shift == 1 || Shift == 2;
}

void fMail::ListViewMessages_MouseUp(int Button, int Shift, float X, float Y) {}

bool fMail::EMailMessageOpen(bool pFetch) {
    bool anySelected = false;
    for (int i = 1; i <= ListViewMessages->Count() && !anySelected; ++i)
        anySelected = ListViewMessages->Item(i).Selected();
    if (!anySelected) return false;
    ListItem row = ListViewMessages->Item(iListIndex);
    if (QFileInfo(row.Key()).isFile()) {
        EMailMessageEdit(false, ModuleStatus == 10, QString(), QString());
    } else if (pFetch) {
        // Another procedure's busy state is never overwritten: the preview
        // then shows what is stored and fetches nothing.
        if (iMailState == 0) iMailState = 2;
        EMailMessagePreView();
    }
    return true;
}

void fMail::EMailMessageEdit(bool pNewFlag, bool pEditFlag, const QString& pMode, const QString& pToText) {
    try {
        MessageWindowRequest request;
        if (iListIndex > 0) request.sMessageFileName = ListViewMessages->Item(iListIndex).Key();
        request.bNew = pNewFlag;
        request.bEdited = pEditFlag;
        request.sForward = pMode;
        request.ToText = pToText;
        if (MessageWindowFactory* factory = MessageWindowFactoryGet()) factory->Open(request);
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("Mail"), QStringLiteral("EMailMessageEdit"), true);
    }
}

void fMail::EMailMessageReplyForward(const QString& pMode) {}
