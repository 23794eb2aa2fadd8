/*
 * Forwards static calls to the window passed in, so a test can run a procedure directly instead of
 * through a menu or timer, and inspect its state between steps.
 */
#pragma once

// The main window's private procedures and state that the delete, send and
// account tests reach.

#include "fMail.h"

struct fMailDeleteTestAccess {
    static void Delete(fMail& w, bool permanent) { w.EMailMessagesDelete(permanent); }
    static void DeleteServer(fMail& w, bool all) { w.EmailMessagesDeleteServer(all); }
    static void Send(fMail& w) { w.EMailMessagesSend(); }
    static void Receive(fMail& w) { w.EMailMessagesReceive(); }
    static bool Fetch(fMail& w) { return w.EMailMessageFetch(); }
    static bool Connect(fMail& w) {
        std::int16_t mode = 2;
        return w.EMaiServerConnect(mode);
    }
    static bool Open(fMail& w, bool fetch) { return w.EMailMessageOpen(fetch); }
    static void CheckTick(fMail& w) { w.TimerCheckMailInterval_Timer(); }
    static std::int32_t& MailState(fMail& w) { return w.iMailState; }
    // A reference into the window: a test assigns the row index here before calling Open or Fetch,
    // and must not keep the reference once the window is released.
    static std::int32_t& ListIndex(fMail& w) { return w.iListIndex; }
    static std::int32_t& ResumeIndex(fMail& w) { return w.iResumeIndex; }
    static bool& Pause(fMail& w) { return w.bPause; }
    // A copy, so later changes in the window do not show in it.
    static QString PreviewedKey(fMail& w) { return w.sPreviewedKey; }
    static QString FolderKey(fMail& w) { return w.sFolderKey; }
    static Pop3Hold& Hold(fMail& w) { return w.m_pop3Hold; }
};

