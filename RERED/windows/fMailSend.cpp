// Sending the Outbox and switching accounts.

#include "fMail.h"

void fMail::EMailMessagesSend() {}

void fMail::AccountsListView() {}
