// The browser's address history and the favourite sites.

#include "fMail.h"

void fMail::BrowserHistoryAdd(const QString& pAddress) {}

void fMail::BrowserAddSiteDetailsItem(const QString& pURL, const QDateTime& pDate) {}

void fMail::BrowserFavoritesSave() {}

void fMail::BrowserFavoritesLoad() {}

void fMail::WebBrowser_TitleChange(const QString& Text) {}
