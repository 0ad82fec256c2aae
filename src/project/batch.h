#pragma once
// Computes a project as F5 in the scheme window would and describes the results as JSON.
#include "project/project_file.h"

#include <QJsonObject>

// Fills the in-memory scheme's chamber texts and the stored sections' fin counts, runs every
// group and collects the messages of the run.
QJsonObject computeProject(const Project& project);
