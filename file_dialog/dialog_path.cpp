/*
 * Joins folder and name into a path, finds the drive a folder lies on, and lists a folder's files.
 * Both path functions first strip trailing separators, so that "/" needs no case of its own. The
 * listing takes what QDir reports, then reads the directory again for the names QDir leaves out.
 */
#include "file_dialog/dialog_path.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

QString withoutTrailingSeparators(const QString &path)
{
    // "/data//" gives "/data", and "/" gives an empty string.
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
    // When the sizes differ, the folder is the longer one, so the index is in range.
    return folder.size() == base.size() || folder[base.size()] == u'/';
}

} // namespace

QString dialogPath(const QString &folder, const QString &name)
{
    if (isAbsoluteName(name))
        return name;
    return withoutTrailingSeparators(folder) + u'/' + name;
}

bool isAbsoluteName(const QString &name)
{
    return name.startsWith(u'/');
}

int driveOf(const QStringList &roots, const QString &folder)
{
    int best = -1;
    // Starts below zero so that the root "/", whose stripped length is 0, can still win. For
    // "/mnt/usb/data", "/" scores 0 and "/mnt/usb" scores 8, so the latter is chosen.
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

QList<ListedFile> filesIn(const QString &folder)
{
    QList<ListedFile> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append({name, true});

    // QDir leaves out every name that is not valid UTF-8; those are found here.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    bool added = false;
    while (const dirent *entry = ::readdir(dir)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        // Storing a QString makes the decoding happen here, before hasError() is asked.
        const QString shown = utf8.decode(QByteArrayView(entry->d_name));
        if (!utf8.hasError())
            continue;
        // Files and links to files, as QDir::Files takes them.
        struct stat info;
        // The raw bytes of the name are used, not the decoded text, and flag 0 follows links; a
        // dangling link fails and is skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        files.append({shown, false});
        added = true;
    }
    ::closedir(dir);
    if (added) {
        // Different names can look alike once decoded; the stable sort keeps such entries in the
        // order they were found.
        std::stable_sort(files.begin(), files.end(),
                         [](const ListedFile &a, const ListedFile &b) { return a.name.compare(b.name) < 0; });
    }
    return files;
}
