// Receiving mail, the check-mail and auto-disconnect timers, and the progress reports of the sessions and controls.

#include "fMail.h"

void fMail::EMailMessagesReceive() {}

bool fMail::EMaiServerConnect(std::int16_t& pMode) {
    return false;
}

void fMail::EMailMessageAddHeadersToList() {}

void fMail::TimerCheckMailInterval_Timer() {}

void fMail::TimerAutoDisconnect_Timer() {}

void fMail::oMail_ShowState(const QString& pStatString, qint64 pFileSize, qint64 pTransferredBytes, int pPrecent,
                            bool pComplete) {}

void fMail::oMessage_Progress(int pPercent, qint64 pBytes, qint64 pTotal) {}

void fMail::oMessage_Response(const QString& pText) {}

void fMail::oMimeMessage_OnProgress(int nPercentComplete, int nStatus, MimePart* oPart) {}

void fMail::oSmtpMessage_OnProgress() {}

void fMail::oMsgBox_Terminate(int pAnswer) {}

void fMail::MessagesFetchPauseToggle() {}
