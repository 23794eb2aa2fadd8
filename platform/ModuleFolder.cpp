/*
 * Asks the dynamic linker which loaded file contains an address and returns that file's folder,
 * falling back to AppPath() when the lookup yields no name.
 */
#include "ModuleFolder.h"

#include "Runtime.h"

#include <QFileInfo>
#include <dlfcn.h>

QString ModuleFolderOf(const void* addressInModule) {
    Dl_info info{};
    if (addressInModule && dladdr(addressInModule, &info) != 0 && info.dli_fname && *info.dli_fname) {
        const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
        QString dir = file.absolutePath();
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
        return dir;
    }
    return AppPath();
}
