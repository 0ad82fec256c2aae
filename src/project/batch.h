#pragma once
// Computes a project as F5 in the scheme window would and describes the results as JSON.
#include "project/project_file.h"
#include "project/results.h"

#include <QJsonObject>

// Fills the in-memory scheme's chamber texts and the stored sections' fin counts, runs every
// group and collects the messages of the run.
QJsonObject computeProject(const Project& project);

// The same run as one table of results, for CSV and reports.
RunResults projectResults(const Project& project);
