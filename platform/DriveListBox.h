#pragma once

// The drive list: "/" and the mounted file systems (their mount points),
// one entry each. Drive is the entry chosen; a user's choice raises Change,
// and so does setting Drive from code to another entry.

#include "Export.h"

#include <QStringList>
#include <QWidget>

class QComboBox;

class ORV_PLATFORM_API DriveListBox : public QWidget {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The mount point chosen.
    QString Drive() const;
    // Chooses the entry holding path: the mount point that is the longest
    // leading part of it ("/" at least).
    void SetDrive(const QString& path);
    // The entries, "/" first.
    QStringList Drives() const { return m_drives; }
    // Reads the mounted file systems again.
    void Refresh();

    QComboBox* Widget() const { return m_box; }

Q_SIGNALS:
    void Change();

private:
    QComboBox* m_box = nullptr;
    QStringList m_drives;
};
