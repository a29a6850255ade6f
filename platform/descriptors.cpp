#include "platform/descriptors.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/resource.h>

std::optional<DescriptorRoom> descriptorRoom()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::nullopt;
    DescriptorRoom room;
    room.limit =
        limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(INT_MAX) ? INT_MAX : int(limit.rlim_cur);
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder) {
        if (errno != EMFILE && errno != ENFILE)
            return std::nullopt;
        room.open = room.limit;
        return room;
    }
    // Descriptors at or above the limit (inherited from a parent with a
    // higher one) take no room under it; the folder's own is given back.
    const int own = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        if (ok && fd != own && fd < room.limit)
            ++room.open;
    }
    ::closedir(folder);
    return room;
}
