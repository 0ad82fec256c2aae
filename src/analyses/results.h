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
    QString signedG = {}; // a chamber's G with its sign (+ fed, − drawn off); a section's G as it is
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

// A chamber's flow to the digits its cell shows, signed by its balance: + where steam is fed to the
// chamber, − where it is drawn off; NaN where the cell holds no flow.
double signedChamberFlow(const ChamberResult& chamber);

// Where a run's message points, in the engineer's words: "камера 3, «1,2,3»" (with the chamber's
// text) or "отсек 2"; empty for a message about neither.
QString messagePlace(const Project& project, const ResultMessage& message);
// The message as the window's list gives it after its group and seal: the box's text, then its place.
QString messageListText(const Project& project, const ResultMessage& message);

// Every present group, each seal from the body outward: section n, then chamber n.
RunResults turbineResults(const Project& project, const TurbineResult& run);

// One CSV line: fields joined by ";", quoted where they hold ";", a quote or a line break.
QString csvLine(const QStringList& fields);

// UTF-8 with a byte-order mark and ";" between fields, as Russian spreadsheets read it; the
// "choked" column only under the critical model; the messages after an empty line.
QByteArray resultsCsv(const RunResults& results);
