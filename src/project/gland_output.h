#pragma once
// The gland system's solve as the batch tool and the reports give it: a JSON object, CSV tables
// and the project with the solved states written in.
#include "calc/gland.h"
#include "model/project.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QString>

// "gland": converged, iterations, residual, chambers, headers, seals (and messages when it failed).
QJsonObject glandJson(const GlandSolution& solution);

// The solve as tables, the first row of each its header: the chambers (p, h, t, x, fed from the
// header), the headers (p, supply, intake, net, intake temperature), the seals (outward, inward)
// with the turbine's sums. Numbers in full, with the locale's decimal separator.
struct GlandTables {
    QList<QStringList> chambers, headers, seals;
};
GlandTables glandTables(const GlandSolution& solution);

// The tables and the messages, for a CSV file: fields as csvLine joins them.
QString glandCsv(const GlandSolution& solution);

// "typed", "closed" or the header's id, as the project file names a connection.
QString connectionName(ChamberConnection connection, const QString& header);

// Per seal and header, and over the turbine, the totals an engineer asks of the gland system.
struct GlandTotals {
    double outward = 0, inward = 0;       // over every seal
    double supply = 0, intake = 0;        // over every header
};
GlandTotals glandTotals(const GlandSolution& solution);
