// Deleting messages locally and on the server; stopping the connection of the view.

#include "fMail.h"

void fMail::EMailMessagesDelete(bool pPermanent) {}

void fMail::EmailMessagesDeleteServer(bool pAll) {}

void fMail::ViewConnectionStop() {}
