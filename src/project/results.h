#pragma once
// The results of the last calculation as one table, whatever showed them (the window or the batch
// tool): one item per section and chamber, and the messages; and that table as CSV.
#include "calc/turbine_run.h"
#include "model/project.h"
#include "model/turbine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct ResultItem {
    Group group;
    Seal seal;
    int number;   // the section's or chamber's number in its group, from 0
    bool section; // false: a chamber
    QString z, g; // the result grid's cells as shown
    QString direction;
    bool choked = false;
};

struct RunMessage {
    QString where; // group and seal, or empty
    QString text;
};

struct RunResults {
    LeakageModel model = LeakageModel::Method;
    QList<ResultItem> items;
    QList<RunMessage> messages;
};

// Every present group, each seal from the body outward: section n, then chamber n.
RunResults turbineResults(const Project& project, const TurbineResult& run);

// One CSV line: fields joined by ";", quoted where they hold ";", a quote or a line break.
QString csvLine(const QStringList& fields);

// UTF-8 with a byte-order mark and ";" between fields, as Russian spreadsheets read it; the
// "choked" column only under the critical model; the messages after an empty line.
QByteArray resultsCsv(const RunResults& results);
