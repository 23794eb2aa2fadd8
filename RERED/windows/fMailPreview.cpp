// The delayed preview of the clicked message and the fetch of a message's content.

#include "fMail.h"

void fMail::ListViewMessages_ItemClick(const ListItem& Item) {}

void fMail::TimerSpeedShow_Timer() {}

void fMail::EMailMessagePreView() {}

bool fMail::EMailMessageFetch() {
    return false;
}
