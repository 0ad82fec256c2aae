#pragma once
// Computes a project as F5 in the scheme window would and describes the results as JSON.
#include "format/project_file.h"
#include "analyses/results.h"

#include <QJsonObject>

// The project's run, with the result grids as they stand after F5 (the stored sections' fin
// counts and the run's flows) and the messages. Nothing shared is read or changed.
QJsonObject computeProject(const Project& project);

// The same run as one table of results, for CSV and reports.
RunResults projectResults(const Project& project);
