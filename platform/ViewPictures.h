#pragma once

// The pictures of the mail and file lists, built into the library, 16 x 16,
// under the keys the lists use for their rows' small icons:
// "MESSAGE_CLOSE", "MESSAGE_ATTACHMENT_CLOSE", "MESSAGE_OPEN",
// "MESSAGE_ATTACHMENT_OPEN", "FILE", "FOLDER_CLOSE", "FOLDER_OPEN".

#include "Export.h"

#include <QObject>
#include <QPixmap>
#include <QStringList>

class ImageList;

// The keys, in the order above.
ORV_PLATFORM_API QStringList ViewPictureKeys();

// A new image list holding every picture under its key, in that order, ready
// for a list view's small icons.
ORV_PLATFORM_API ImageList* NewViewImageList(QObject* parent = nullptr);

// The picture, 32 x 32, of the main window's side button with the given tag
// ("MESSAGE_NEW", "INBOX", "SENT_ITEM", "OUTBOX", "FTP_SEND", "FTP_RECIVE",
// "FTP_VIEWER", "BROWSER"); a null picture for any other tag.
ORV_PLATFORM_API QPixmap SideButtonPicture(const QString& tag);
