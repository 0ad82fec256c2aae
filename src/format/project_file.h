#pragma once
// A turbine saved as a project file (UTF-8 JSON, format "sealcalc-project", version 1).
#include "model/project.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct ProjectReadResult {
    std::optional<Project> project;
    QString error; // one Russian sentence when there is no project
    // What opens but cannot be computed: each section whose geometry the formula cannot take, in
    // the words F5 uses for it.
    QStringList warnings = {};
};

// Those warnings for a project.
QStringList geometryWarnings(const Project& project);

// The largest file taken; anything bigger is not a project.
inline constexpr qint64 kMaxProjectFileSize = 64 * 1024 * 1024;

ProjectReadResult parseProject(const QByteArray& json);
// The same, with the file's name in the error.
ProjectReadResult readProjectFile(const QString& path);
QByteArray writeProject(const Project& project);
// A gland header's id as files keep it: 1-32 letters, digits, "_" or "-", never "typed" or "closed".
bool isHeaderId(const QString& id);
