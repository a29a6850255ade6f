#pragma once

#include <QObject>
#include <QString>

class Notifier;
class QComboBox;
class QListWidget;
class QListWidgetItem;

// The dialog's drive, folder and file lists, which follow one another: a
// drive moves the folder list to its root, a folder chosen in the folder list
// becomes the folder shown, and the file list lists that folder's files. The
// lists are the dialog's controls; the browser fills them and follows their
// signals. A folder that cannot be shown is reported and not entered; the
// program's current folder, where the dialog starts, is reported and shown
// empty when no path reaches it.
class FolderBrowser : public QObject
{
    Q_OBJECT

public:
    FolderBrowser(QComboBox *drives, QListWidget *folders, QListWidget *files, Notifier &notifier,
                  QObject *parent = nullptr);

    // The drives listed afresh and `start` shown, or the program's current
    // folder when `start` is empty or cannot be shown.
    void startAfresh(const QString &start = QString());

    // The folder the folder list has chosen and the file list shows; empty
    // when the program's current folder was to be shown and has no path.
    QString folder() const { return m_folder; }
    // Why no file of that folder can be reached by its path (its path is
    // longer than PATH_MAX, it was removed, it has no path), or empty when
    // one can. Such a folder lists nothing.
    QString unreachable() const { return m_unreachable; }
    // Moves the folder list to `path` and lists its files.
    void setFolder(const QString &path);
    // Lists the folder's files again, keeping the selection.
    void listFiles();

    // The file selected in the file list, or empty.
    QString selectedFile() const;
    // False for a selected file whose name, as shown, does not lead back to it.
    bool selectedOpenable() const;

signals:
    // A file was clicked or selected in the file list.
    void fileChosen(const QString &name);

private:
    void fillDrives();
    void selectDriveOf(const QString &path);
    void showNoFolder(const QString &problem);
    void driveChanged();
    void folderActivated(QListWidgetItem *item);
    void fileClicked();

    QComboBox *m_drives;
    QListWidget *m_folders;
    QListWidget *m_files;
    Notifier &m_notifier;
    QString m_folder;
    QString m_unreachable;
    // The folder the file list listed last, so a refresh can keep its selection.
    QString m_listed;
};
