#pragma once
// Tolerance bands: the project and each of its load cases solved for samples of the seals'
// geometry within the project's tolerances; per quantity its nominal value and the samples'
// statistics, and the band of each header's self-sealing load.
#include "analyses/quantities.h"
#include "calc/gland.h"
#include "model/project.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Why the tolerances cannot be, or nothing: the rules the project file keeps, for what a window
// has typed.
std::optional<QString> toleranceFault(const Tolerances& tolerances);
// The same, and a half-width in mm at or above the smallest clearance of a section with fins.
std::optional<QString> toleranceFault(const Tolerances& tolerances, const Project& project);
std::optional<double> smallestClearance(const Project& project);
// That band alone: "полуширина … мм не меньше наименьшего зазора проекта (… мм)", or nothing.
std::optional<QString> clearanceBandFault(const std::optional<ToleranceWidth>& clearance, const Project& project);

// The geometry of one sample: each seal's wear factor (present groups in the order CND, CSD, CVD,
// front then back) and each section's δ, µy and ky, the wear already applied to δ. A function of
// (seed, index) alone, whatever thread draws it.
struct SampledGeometry {
    std::vector<double> wear;
    std::array<std::vector<TSealGeometry>, 3> sections; // per group, as the project numbers them
    std::vector<TSealGeometry> outer; // the project's outer sections, in its order
};
SampledGeometry sampleGeometry(const Project& project, const Tolerances& tolerances, std::uint64_t index);
// The project with the sample's sections in place of its own.
Project withGeometry(const Project& project, const SampledGeometry& geometry);


// The p-quantile (p in [0, 1]) of ascending values by linear interpolation between order
// statistics (the "type 7" definition): h = (n − 1)·p, x[⌊h⌋] + (h − ⌊h⌋)·(x[⌊h⌋ + 1] − x[⌊h⌋]).
double percentile(const std::vector<double>& sorted, double p);

struct QuantityBand {
    std::optional<QString> caseName; // nothing for the project itself
    QString quantity;
    double nominal = 0; // NaN where the nominal solve has none
    double mean = 0, std = 0, p5 = 0, p50 = 0, p95 = 0;
    int count = 0; // samples with a value
};

struct SelfSealingBand {
    QString header;
    std::optional<double> nominal;
    double p5 = 0, p50 = 0, p95 = 0; // NaN where no sample finds a crossing
    int found = 0;                   // samples whose cases cross
};

// A quantity's derivative with respect to one seal's wear factor at the nominal point, and that
// input's share of the sampled variance (its squared standardised regression coefficient; the
// shares of a quantity sum to at most 1).
struct WearSensitivity {
    std::optional<QString> caseName;
    QString quantity;
    QString input; // "wear.G.front" or "wear.G.back"
    double derivative = 0;
    double share = 0; // NaN where the samples do not vary the quantity or the wear
};

struct ToleranceResult {
    int samples = 0;
    double seed = 1;
    int solved = 0, failed = 0; // samples whose every solve has a solution, and the others
    std::vector<QuantityBand> outputs;
    std::vector<SelfSealingBand> selfSealing;
    std::vector<WearSensitivity> sensitivities;
    QStringList nominalMessages; // why a nominal solve has no solution
    bool stopped = false;
};

// Samples the project's tolerances (`samples` and `seed` replace the project's where given); each
// sample solved warm from the nominal solution of the project or case. `samplesOut` receives the
// samples' CSV piece by piece, in order: the header row, then a row per sample and case (so that a
// million samples never sit in memory as text). `progress(done, total)` may return false to stop.
using SamplesOut = std::function<void(const QByteArray&)>;
ToleranceResult runTolerance(const Project& project, const Tolerances& tolerances,
                             const SamplesOut& samplesOut = {},
                             const std::function<bool(int, int)>& progress = {});

QJsonObject toleranceJson(const ToleranceResult& result);
QByteArray toleranceCsv(const ToleranceResult& result);
