#include "file_dialog/folder_browser.h"

#include "failure_text/failure_text.h"
#include "file_dialog/dialog_path.h"
#include "platform/file_access.h"
#include "platform/notifier.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStorageInfo>

namespace {

// The folder list's rows carry the folder they lead to; the first row names
// the folder shown and leads nowhere.
constexpr int kTargetRole = Qt::UserRole;
// Set on a file list entry whose name, as shown, does not lead back to its file.
constexpr int kUnopenableRole = Qt::UserRole + 1;

// Why no file of a folder can be reached by its path, or empty when one can.
QString reachProblem(const QString &path)
{
    const Result reached = reachFolder(path);
    if (reached)
        return {};
    return folderFailureText(path, reached.failure());
}

// Why a folder cannot be shown, or empty when it can.
QString folderProblem(const QString &path)
{
    if (QString problem = reachProblem(path); !problem.isEmpty())
        return problem;
    const QFileInfo info(path);
    if (!info.isReadable() || !info.isExecutable())
        return folderFailureText(path, Failure{Cause::PermissionDenied});
    return {};
}

} // namespace

FolderBrowser::FolderBrowser(QComboBox *drives, QListWidget *folders, QListWidget *files, Notifier &notifier,
                             QObject *parent)
    : QObject(parent), m_drives(drives), m_folders(folders), m_files(files), m_notifier(notifier)
{
    connect(m_drives, &QComboBox::currentIndexChanged, this, [this] { driveChanged(); });
    connect(m_folders, &QListWidget::itemActivated, this, &FolderBrowser::folderActivated);
    connect(m_files, &QListWidget::itemSelectionChanged, this, &FolderBrowser::fileClicked);
    connect(m_files, &QListWidget::itemClicked, this, &FolderBrowser::fileClicked);
}

void FolderBrowser::startAfresh(const QString &start)
{
    fillDrives();
    // A folder to start in that has gone since, or may no longer be
    // entered, gives way to the designed start without a word.
    if (!start.isEmpty() && folderProblem(start).isEmpty()) {
        setFolder(start);
        return;
    }
    // Started in a folder that no path reaches, the dialog says why and
    // shows that folder empty, or no folder when its path is not known.
    const ResultOf<QString> current = currentFolder();
    if (!current) {
        showNoFolder(currentFolderFailureText(current.failure()));
        m_notifier.message(m_unreachable);
        return;
    }
    setFolder(current.value());
    if (!m_unreachable.isEmpty())
        m_notifier.message(m_unreachable);
}

// The file system's root and every mounted volume that can be read, once each.
void FolderBrowser::fillDrives()
{
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    const QSignalBlocker quiet(m_drives);
    m_drives->clear();
    for (const QString &root : roots)
        m_drives->addItem(root, root);
}

// No drive is chosen for a folder that cannot be reached, so that choosing
// any drive leaves it.
void FolderBrowser::selectDriveOf(const QString &path)
{
    QStringList roots;
    for (int i = 0; i < m_drives->count(); ++i)
        roots << m_drives->itemData(i).toString();
    const QSignalBlocker quiet(m_drives);
    m_drives->setCurrentIndex(m_unreachable.isEmpty() ? driveOf(roots, path) : -1);
}

void FolderBrowser::setFolder(const QString &path)
{
    m_folder = QDir::cleanPath(QDir(path).absolutePath());
    m_unreachable = reachProblem(m_folder);
    const QDir dir(m_folder);

    m_folders->clear();
    auto *here = new QListWidgetItem(m_folder, m_folders);
    here->setFlags(Qt::ItemIsEnabled);
    QFont bold = here->font();
    bold.setBold(true);
    here->setFont(bold);
    if (!dir.isRoot()) {
        auto *up = new QListWidgetItem(QStringLiteral(".."), m_folders);
        up->setData(kTargetRole, QDir::cleanPath(m_folder + QStringLiteral("/..")));
    }
    if (m_unreachable.isEmpty()) {
        const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            auto *item = new QListWidgetItem(name, m_folders);
            item->setData(kTargetRole, dialogPath(m_folder, name));
        }
    }

    selectDriveOf(m_folder);
    listFiles();
}

void FolderBrowser::showNoFolder(const QString &problem)
{
    m_folder.clear();
    m_unreachable = problem;
    m_folders->clear();
    selectDriveOf(m_folder);
    listFiles();
}

void FolderBrowser::driveChanged()
{
    const QString root = m_drives->currentData().toString();
    if (root.isEmpty())
        return;
    if (const QString problem = folderProblem(root); !problem.isEmpty()) {
        m_notifier.message(problem);
        selectDriveOf(m_folder);
        return;
    }
    setFolder(root);
}

void FolderBrowser::folderActivated(QListWidgetItem *item)
{
    const QString target = item->data(kTargetRole).toString();
    if (target.isEmpty())
        return;
    if (const QString problem = folderProblem(target); !problem.isEmpty()) {
        m_notifier.message(problem);
        return;
    }
    setFolder(target);
}

void FolderBrowser::listFiles()
{
    const QString kept = m_listed == m_folder ? selectedFile() : QString();
    m_listed = m_folder;
    const QSignalBlocker quiet(m_files);
    m_files->clear();
    // QDir and opendir() would list the current folder for an empty path.
    const QList<ListedFile> files = m_unreachable.isEmpty() ? filesIn(m_folder) : QList<ListedFile>();
    for (const ListedFile &file : files) {
        auto *item = new QListWidgetItem(file.name, m_files);
        if (!file.openable)
            item->setData(kUnopenableRole, true);
    }
    // A refresh of the same folder keeps the selection without a new choice.
    if (!kept.isEmpty()) {
        const QList<QListWidgetItem *> same = m_files->findItems(kept, Qt::MatchExactly);
        if (!same.isEmpty())
            m_files->setCurrentItem(same.first());
    }
}

void FolderBrowser::fileClicked()
{
    if (const QString name = selectedFile(); !name.isEmpty())
        emit fileChosen(name);
}

QString FolderBrowser::selectedFile() const
{
    const QList<QListWidgetItem *> selected = m_files->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool FolderBrowser::selectedOpenable() const
{
    const QList<QListWidgetItem *> selected = m_files->selectedItems();
    return selected.isEmpty() || !selected.first()->data(kUnopenableRole).toBool();
}
