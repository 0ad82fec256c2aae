#pragma once
// The gland system's solve as the batch tool and the reports give it: a JSON object, CSV tables
// and the project with the solved states written in.
#include "calc/gland.h"
#include "model/project.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// "gland": converged, iterations, residual, chambers, headers, seals (and messages when it failed).
QJsonObject glandJson(const GlandSolution& solution);

// The three tables (chambers, headers, seals) and the messages, for a CSV file: fields as csvLine
// joins them, numbers with the locale's decimal separator.
QString glandCsv(const GlandSolution& solution);

// "typed", "closed" or the header's id, as the project file names a connection.
QString connectionName(ChamberConnection connection, const QString& header);

// Per seal and header, and over the turbine, the totals an engineer asks of the gland system.
struct GlandTotals {
    double outward = 0, inward = 0;       // over every seal
    double supply = 0, intake = 0;        // over every header
};
GlandTotals glandTotals(const GlandSolution& solution);
