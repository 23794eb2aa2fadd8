// The browser's address history and the favourite sites. Each main window
// keeps its own history (oSiteHistory) and saves it as its own list.

#include "fMail.h"

#include "OldComboBox.h"
#include "fFavorites.h"
#include "mMail.h"
#include "mSiteHistory.h"

// A whole-page navigation was allowed: its address goes to the top.
void fMail::BrowserHistoryAdd(const QString& pAddress) {
    if (bFirstActivate) return;
    oSiteHistory->HistoryAdd(pAddress, bBusy);
}

void fMail::BrowserAddSiteDetailsItem(const QString& pURL, const QDateTime& pDate) {
    oSiteHistory->AddSiteDetailsItem(pURL, pDate);
}

void fMail::BrowserFavoritesSave() { oSiteHistory->Save(mMail::MailDatabasePath()); }

void fMail::BrowserFavoritesLoad() { oSiteHistory->Load(mMail::MailDatabasePath()); }

void fMail::WebBrowser_TitleChange(const QString& Text) {
    SetPanelText(QStringLiteral("ACCOUNT"), Text);
    oSiteHistory->TitleChange(Text);
}

// The manager works on this window's history and is released when it closes.
void fMail::FavoritesManagerShow() {
    fFavorites manager(this);
    manager.mShow(oSiteHistory);
}
