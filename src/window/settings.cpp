/*
 * Stores the recent projects and the last folder in QSettings, reading them afresh on each call.
 */
#include "window/settings.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const char* const kRecent = "projects/recent";
const char* const kFolder = "projects/lastFolder";
} // namespace

QStringList recentProjects() {
    QStringList out;
    // Missing files are only left out of the answer; the stored list keeps them, so they reappear
    // once the file is back.
    for (const QString& path : QSettings().value(QLatin1String(kRecent)).toStringList())
        if (QFileInfo(path).isFile()) out << path;
    return out;
}

void addRecentProject(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = QSettings().value(QLatin1String(kRecent)).toStringList();
    // Removing first keeps a reopened project from being listed twice.
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kMaxRecentProjects)
        list.removeLast();
    QSettings().setValue(QLatin1String(kRecent), list);
    setLastFolderOf(absolute);
}

QString lastFolder() {
    return QSettings().value(QLatin1String(kFolder)).toString();
}

void setLastFolderOf(const QString& path) {
    QSettings().setValue(QLatin1String(kFolder), QFileInfo(path).absolutePath());
}
