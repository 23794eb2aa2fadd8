// Opening, replying to and forwarding messages; the message list's keys and mouse.

#include "fMail.h"

void fMail::ListViewMessages_DblClick() {}

void fMail::ListViewMessages_KeyDown(int KeyCode, int Shift) {}

void fMail::ListViewMessages_KeyUp(int KeyCode, int Shift) {}

void fMail::ListViewMessages_MouseDown(int Button, int Shift, float X, float Y) {}

void fMail::ListViewMessages_MouseUp(int Button, int Shift, float X, float Y) {}

bool fMail::EMailMessageOpen(bool pFetch) {
    return false;
}

void fMail::EMailMessageEdit(bool pNewFlag, bool pEditFlag, const QString& pMode, const QString& pToText) {}

void fMail::EMailMessageReplyForward(const QString& pMode) {}
