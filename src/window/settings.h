#pragma once
// What the program keeps between its runs (QSettings): the recent projects and the last folder.
#include <QString>
#include <QStringList>

inline constexpr int kMaxRecentProjects = 8;

QStringList recentProjects(); // newest first, only files that still exist
void addRecentProject(const QString& path);
QString lastFolder(); // for the file dialogs; empty at first
void setLastFolderOf(const QString& path);
