#include "file_dialog/dialog_path.h"

namespace {

QString withoutTrailingSeparators(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    return path.first(end);
}

// Whether `root` is `folder` or one of its ancestors; "/mnt/usb" holds
// "/mnt/usb/data" but not "/mnt/usb2".
bool holds(const QString &root, const QString &folder)
{
    const QString base = withoutTrailingSeparators(root);
    if (!folder.startsWith(base))
        return false;
    return folder.size() == base.size() || folder[base.size()] == u'/';
}

} // namespace

QString DialogPath(const QString &folder, const QString &name)
{
    return withoutTrailingSeparators(folder) + u'/' + name;
}

int DriveOf(const QStringList &roots, const QString &folder)
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < roots.size(); ++i) {
        const qsizetype length = withoutTrailingSeparators(roots[i]).size();
        if (length > bestLength && holds(roots[i], folder)) {
            best = i;
            bestLength = length;
        }
    }
    return best;
}
