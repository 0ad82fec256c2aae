#pragma once
// The gland system's solve as the batch tool and the reports give it: a JSON object, CSV tables
// and the project with the solved states written in.
#include "calc/gland.h"
#include "model/project.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// °C of the state at p bar and h kJ/kg; nothing where either is missing or there is no state.
std::optional<double> temperatureOf(std::optional<double> p, std::optional<double> h);

// A number in the batch tool's JSON: null where there is none or it is not finite; likewise a text.
QJsonValue jsonNumber(std::optional<double> v);
QJsonValue jsonText(const std::optional<QString>& text);

// "gland": converged, iterations, residual, chambers, headers, seals (and messages when it failed).
QJsonObject glandJson(const GlandSolution& solution);

// The solve as tables for people, the first row of each its header: the chambers (p, h, t, x, fed
// from the header), the headers (p, supply, intake, net, intake temperature, source, draw on it,
// spill, spray, mix and fed temperatures), the seals (outward,
// inward) with their sums, and what crosses the turbine's boundary. Headers by name; numbers to 4
// significant digits with the locale's separator, a balance the solve leaves below its tolerance
// as the zero it stands for.
// The headers table's columns.
enum GlandHeaderColumn {
    kHeaderName, kHeaderP, kHeaderSupply, kHeaderIntake, kHeaderNet, kHeaderTIntake,
    kHeaderSourceName, kHeaderSource, kHeaderSpill, kHeaderSpray, kHeaderTMix, kHeaderTFed
};
// Where the project has an air side, the headers gain their air, the seals theirs and the steam
// they let out, and the condensers a table of their own (empty otherwise).
struct GlandTables {
    QList<QStringList> chambers, headers, seals, condensers, turbine;
};
bool hasAirSide(const GlandSolution& solution);
GlandTables glandTables(const GlandSolution& solution);

// The tables and the messages, for a CSV file: fields as csvLine joins them.
QString glandCsv(const GlandSolution& solution);

// "typed", "closed" or the header's id, as the project file names a connection.
QString connectionName(ChamberConnection connection, const QString& header);

// What crosses the turbine's boundary, kg/s. A fixed header with a source draws what it feeds
// beyond what it takes in, or spills the surplus; one without (the suction, an extraction) takes
// what its chambers send. A desuperheater's spray comes from outside. A free header only passes
// steam between chambers, and a header's draw on another stays inside: they count in neither.
struct GlandTotals {
    double outward = 0, inward = 0; // over every seal
    double fromSources = 0, spilled = 0, toSuction = 0, spray = 0;
    double air = 0, toHall = 0; // air from the hall, steam out into it
};
GlandTotals glandTotals(const GlandSolution& solution);
