/*
 * Estimates how tolerances and wear spread the results of the gland solve, by solving randomly
 * varied copies of a project and its load cases. Each sample draws one geometry and applies it to
 * every unit, meaning the project itself and each case. The pool solves samples in chunks, and the
 * calling thread stores their rows in order. ToleranceRun then reads the columns back for
 * percentile bands, crossings and variance shares, and adds derivatives at the nominal point. The
 * nominal solve must come first, because it fixes the row layout and gives the samples their
 * starting states.
 */
#include "analyses/tolerance.h"

#include "calc/number_text.h"
#include "network/gland_solve.h"
#include "analyses/cases.h"
#include "analyses/column_file.h"
#include "analyses/gland_output.h"
#include "analyses/results.h"
#include "analyses/runs.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace {
// Marks a value that is missing; describe drops such entries before it counts or averages.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Samples handed to the thread pool at a time ("Отмена" is looked at in between, so a chunk is
// a fraction of a second even under the sanitizers), and the run each thread takes in order.
constexpr int kChunk = 64;
// A full chunk of 64 makes two runs. Samples start from the nominal solution and not from their
// neighbour, so the run length has no effect on the numbers.
constexpr int kRun = 32;

// SplitMix64: a sample's numbers come from its own stream, seeded from (seed, index), so that any
// thread draws the same ones.
struct Stream {
    std::uint64_t state;
    std::uint64_t next() {
        // The state moves on by a fixed odd step and the lines below only mix a copy of it, so a
        // stream is fully determined by its starting state.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Dropping 11 of the 64 bits leaves 53, which a double holds exactly; the largest result is 1
    // − 2^−53, so 1 itself never comes out.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; } // [0, 1)
};

// The seed must be a whole number from 0 to 2^53, as toleranceFault demands, for the conversion to
// be exact. The multiplier is odd, so different indices of one seed give different starting
// states. The seed is mixed first, which keeps neighbouring seeds from giving neighbouring
// streams.
Stream streamFor(double seed, std::uint64_t index) {
    Stream mixer{std::uint64_t(seed)};
    Stream stream{mixer.next() ^ (index * 0xD1B54A32D192ED03ull)};
    stream.next();
    return stream;
}

// A draw in [−1, 1]: uniform, or normal with σ = 1/2 cut at ±1 (a rejected draw is drawn again).
double unitDraw(Stream& s, ToleranceDistribution distribution) {
    if (distribution == ToleranceDistribution::Uniform) return 2 * s.uniform() - 1;
    for (;;) {
        // Turning [0, 1) into (0, 1] keeps zero away from the logarithm below.
        const double u1 = 1 - s.uniform(), u2 = s.uniform(); // u1 in (0, 1]
        // The Box–Muller transform: two uniform numbers give one standard normal value, and its
        // sine twin is not used.
        const double z = std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
        // About 95 % of the values lie within ±2 and are kept; halving them gives the range ±1.
        // The number of draws therefore varies, which is harmless to other samples because each
        // has its own stream.
        if (std::fabs(z) <= 2) return z / 2;
    }
}

QString sealKey(Seal seal) {
    return seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back");
}

// An infinite value or NaN becomes an empty cell in both CSV outputs.
QString number(double v) {
    return std::isfinite(v) ? formatShortest(v, decimalSeparator()) : QString();
}

// One thing to solve per sample: the project as it stands, with both fields empty, or one of its
// load cases. The pointer leads into project.cases, so that list must not change during a run.
struct Unit {
    std::optional<QString> caseName;
    const LoadCase* loadCase = nullptr;
};

// A section without fins counts as open whatever its clearance; one with fins needs a gap above
// zero.
bool opened(const TSealGeometry& r) {
    return !(r.FinCount > 0) || r.Clearance > 0;
}

Project unitProject(const Project& project, const Unit& unit) {
    return unit.loadCase ? projectForCase(project, *unit.loadCase) : project;
}
} // namespace

namespace {
// The conditions are written as a negated "within range", so that NaN, which fails every
// comparison, is refused too.
std::optional<QString> widthFault(const Tolerances& t) {
    // A relative half-width of 1 could give the factor 1 + (−1) = 0 and close the gap, so 1 is
    // left out. A width in mm has no such fixed limit and is compared with the project in
    // clearanceBandFault.
    if (t.clearance && !t.clearance->mm && !(t.clearance->value >= 0 && t.clearance->value < 1))
        return QStringLiteral("относительная полуширина зазора — от 0 до 1 (не включая 1)");
    if (t.clearance && t.clearance->mm && !(t.clearance->value >= 0 && t.clearance->value <= 100))
        return QStringLiteral("полуширина зазора в мм — от 0 до 100");
    for (const auto& [v, what] : {std::pair{t.muY, "µy"}, std::pair{t.kY, "ky"}})
        if (v && !(*v >= 0 && *v < 1))
            return QStringLiteral("относительная полуширина %1 — от 0 до 1 (не включая 1)")
                .arg(QString::fromUtf8(what));
    return std::nullopt;
}

// The first check makes sure that both limits are there or neither, which is why the third may
// read wearMax after testing only wearMin.
std::optional<QString> wearFault(const Tolerances& t) {
    if (bool(t.wearMin) != bool(t.wearMax)) return QStringLiteral("задайте износ и «от», и «до»");
    if (t.wearMin && !(*t.wearMin > 0)) return QStringLiteral("износ «от» должен быть больше нуля");
    if (t.wearMin && *t.wearMin > *t.wearMax) return QStringLiteral("износ «от» больше, чем «до»");
    if (t.wearMax && !(*t.wearMax <= 100)) return QStringLiteral("износ «до» не больше 100");
    return std::nullopt;
}
} // namespace

std::optional<QString> toleranceFault(const Tolerances& t) {
    if (!(t.samples >= 1 && t.samples <= 1000000)) return QStringLiteral("число выборок — от 1 до 1000000");
    // Up to 2^53 a double holds every whole number exactly, so the seed written to the results is
    // the seed that was used.
    if (!(t.seed >= 0 && t.seed <= 9007199254740992.0) || std::floor(t.seed) != t.seed)
        return QStringLiteral("начальное число — целое от 0 до 2^53");
    if (const auto fault = widthFault(t)) return fault;
    return wearFault(t);
}

// Looks at sections with fins only, the same ones that `opened` can find shut, and gives nothing
// when there are none. Outer sections are counted as well.
std::optional<double> smallestClearance(const Project& project) {
    std::optional<double> smallest;
    const auto take = [&](const TSealGeometry& r) {
        if (r.FinCount > 0 && (!smallest || r.Clearance < *smallest)) smallest = r.Clearance;
    };
    for (Group g : kGroups)
        if (project.group(g).present)
            for (const TSealGeometry& r : project.group(g).sections)
                take(r);
    for (const OuterSection& o : project.outerSections)
        take(o.geometry);
    return smallest;
}

// With a smallest clearance of 0.4 mm a band of ±0.4 mm is refused, since a draw of −1 would leave
// no gap, while ±0.39 passes. Relative widths pass here because widthFault already keeps them
// below 1.
std::optional<QString> clearanceBandFault(const std::optional<ToleranceWidth>& clearance, const Project& project) {
    // A band as wide as a clearance would sample sections with no gap at all.
    const auto smallest = smallestClearance(project);
    if (clearance && clearance->mm && smallest && !(clearance->value < *smallest))
        return QStringLiteral("полуширина %1 мм не меньше наименьшего зазора проекта (%2 мм)")
            .arg(formatReading(clearance->value), formatReading(*smallest));
    return std::nullopt;
}

// The limits that need no project come first, so the comparison with the clearances sees only a
// width already known to be a number in range.
std::optional<QString> toleranceFault(const Tolerances& t, const Project& project) {
    if (const auto fault = toleranceFault(t)) return fault;
    return clearanceBandFault(t.clearance, project);
}

namespace {
// One section as built within its tolerances, then worn by its seal's factor.
void sampleSection(TSealGeometry& r, Stream& s, const Tolerances& t, double wear) {
    // A number is drawn only for a tolerance that is given, so adding one shifts every later draw
    // of the sample.
    if (t.clearance) {
        const double d = unitDraw(s, t.distribution) * t.clearance->value;
        // For a clearance of 0.5 and a draw of −0.5, a width of 0.1 mm gives 0.45, and a relative
        // width of 0.1 gives 0.5 · 0.95 = 0.475.
        r.Clearance = t.clearance->mm ? r.Clearance + d : r.Clearance * (1 + d);
    }
    if (t.muY) r.MuY *= 1 + unitDraw(s, t.distribution) * *t.muY;
    if (t.kY) r.KY *= 1 + unitDraw(s, t.distribution) * *t.kY;
    // Wear comes last because it widens the gap as built: 0.45 worn by a factor of 2 becomes 0.9.
    r.Clearance *= wear;
}
} // namespace

// The same seed and index give the same geometry for the same project and tolerances, on any
// thread. The order of the draws is part of that promise: each group's two wear factors, then its
// sections, and the outer sections after all groups. Reordering the loops would change the results
// for every seed.
SampledGeometry sampleGeometry(const Project& project, const Tolerances& t, std::uint64_t index) {
    Stream s = streamFor(t.seed, index);
    SampledGeometry out;
    std::array<std::array<double, 2>, 3> wears{};
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (double& w : wears[int(g)]) {
            // From 1 to 3 a uniform 0.25 gives the factor 1.5. Without limits the factor is 1 and
            // nothing is drawn, but it is still listed, so each present group has two entries.
            w = t.wearMin && t.wearMax ? *t.wearMin + (*t.wearMax - *t.wearMin) * s.uniform() : 1;
            out.wear.push_back(w);
        }
        std::vector<TSealGeometry>& sections = out.sections[int(g)];
        sections = group.sections;
        for (int n = 0; n < int(sections.size()); ++n)
            sampleSection(sections[n], s, t, wears[int(g)][n < group.front ? 0 : 1]);
    }
    // A seal's outer section is its last one: built and worn as the seal is. Drawn after every
    // other section, so that a project without one samples as it always has.
    for (const OuterSection& o : project.outerSections) {
        TSealGeometry r = o.geometry;
        // The outer section of an absent group keeps its geometry and takes no draws, yet it is
        // still added, so that `outer` and project.outerSections share an index.
        if (project.group(o.group).present) sampleSection(r, s, t, wears[int(o.group)][o.seal == Seal::Front ? 0 : 1]);
        out.outer.push_back(r);
    }
    return out;
}

// Puts the sampled sections into a copy of the project and leaves everything else in it alone. The
// copy still holds the load cases, which is why unitProject can be applied to it afterwards.
Project withGeometry(const Project& project, const SampledGeometry& geometry) {
    Project p = project;
    for (Group g : kGroups)
        if (p.group(g).present) p.group(g).sections = geometry.sections[int(g)];
    for (std::size_t k = 0; k < p.outerSections.size() && k < geometry.outer.size(); ++k)
        p.outerSections[k].geometry = geometry.outer[k];
    return p;
}

// Expects ascending values and p from 0 to 1, and interpolates between neighbours: for 10, 20, 30,
// 40, 50 and p = 0.05 the position is 4 · 0.05 = 0.2, which gives 12. An empty list gives NaN.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return kNaN;
    const double h = double(sorted.size() - 1) * p;
    const std::size_t lo = std::size_t(std::floor(h));
    // Reached for a single value or for p = 1, where there is no upper neighbour to interpolate
    // with.
    if (lo + 1 >= sorted.size()) return sorted.back();
    return sorted[lo] + (h - double(lo)) * (sorted[lo + 1] - sorted[lo]);
}

namespace {
// Mean, standard deviation (n − 1) and the three percentiles of the values that are numbers.
void describe(std::vector<double> values, double& mean, double& sd, double& p5, double& p50, double& p95, int& count) {
    // The list is taken by value because it is filtered and sorted here. For 1, 2, 3 the mean is
    // 2, the squares sum to 2 and the deviation is √(2/2) = 1.
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    std::sort(values.begin(), values.end());
    count = int(values.size());
    mean = count ? std::accumulate(values.begin(), values.end(), 0.0) / count : kNaN;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // One value has no spread and gives 0; without values there is nothing to measure and the
    // result is NaN, like the mean and the percentiles.
    sd = count > 1 ? std::sqrt(squares / (count - 1)) : count == 1 ? 0 : kNaN;
    p5 = percentile(values, 0.05);
    p50 = percentile(values, 0.5);
    p95 = percentile(values, 0.95);
}

// Must name the columns in the order in which sampleRow fills them: wear factors, then clearance,
// muY and kY over all groups, the same three over the outer sections, and the quantities last.
QStringList samplesHeader(const Project& project, const QStringList& names) {
    QStringList header{QStringLiteral("sample"), QStringLiteral("case")};
    for (Group g : kGroups)
        if (project.group(g).present)
            for (const Seal seal : {Seal::Front, Seal::Back})
                header << QStringLiteral("wear.%1.%2").arg(QLatin1String(groupPrefix(g)), sealKey(seal));
    for (const char* what : {"clearance", "muY", "kY"})
        for (Group g : kGroups)
            for (int n = 0; project.group(g).present && n < int(project.group(g).sections.size()); ++n)
                header << QStringLiteral("%1.%2.%3").arg(QLatin1String(what), QLatin1String(groupPrefix(g))).arg(n + 1);
    for (const char* what : {"clearance", "muY", "kY"})
        for (const OuterSection& o : project.outerSections)
            header << QStringLiteral("%1.%2.%3.outer").arg(QLatin1String(what), QLatin1String(groupPrefix(o.group)), sealKey(o.seal));
    header << names;
    return header;
}

// `columns[q]` is where the unit's quantity q stands among the quantities of the heading, which
// hold every unit's (a case may have a quantity the project has not, or lack one).
QStringList sampleRow(std::uint64_t index, const Unit& unit, const SampledGeometry& geometry,
                      const std::vector<std::pair<QString, double>>& values, const std::vector<int>& columns,
                      int quantities) {
    QStringList row{QString::number(index), unit.caseName.value_or(QString())};
    for (double w : geometry.wear)
        row << number(w);
    // The pointers to members repeat the order of the heading's three names. An absent group was
    // given no sections by sampleGeometry, so it adds no cells, as in the heading.
    for (const auto field : {&TSealGeometry::Clearance, &TSealGeometry::MuY, &TSealGeometry::KY})
        for (Group g : kGroups)
            for (const TSealGeometry& r : geometry.sections[int(g)])
                row << number(r.*field);
    for (const auto field : {&TSealGeometry::Clearance, &TSealGeometry::MuY, &TSealGeometry::KY})
        for (const TSealGeometry& r : geometry.outer)
            row << number(r.*field);
    // Starts with an empty cell for each quantity of the heading, so one that this unit lacks
    // stays blank and does not pull the later ones to the left.
    QStringList cells(quantities);
    for (std::size_t q = 0; q < values.size() && q < columns.size(); ++q)
        cells[columns[q]] = number(values[q].second);
    row << cells;
    return row;
}
} // namespace

namespace {
// One tolerance run: the nominal solves of the project and its cases, the samples solved in chunks
// on the thread pool, their values kept by column, and the bands, crossings and shares made from
// those columns.
class ToleranceRun {
public:
    // Keeps references to all three arguments, so they must outlive the object. Unit 0 is the
    // project itself and unit u is case u − 1. The nominal solve runs before layOut, which counts
    // the columns from its values.
    ToleranceRun(const Project& project, const Tolerances& tolerances, const SamplesOut& samplesOut)
        : m_project(project), m_tolerances(tolerances), m_out(samplesOut) {
        m_units.push_back({});
        for (const LoadCase& c : project.cases)
            m_units.push_back({c.name, &c});
        solveNominal();
        layOut();
    }

    // Meant for a single call, since the result is moved out at the end. The bands, crossings and
    // shares read the stored columns and so have to wait for the sampling.
    ToleranceResult run(const std::function<bool(int, int)>& progress) {
        m_result.samples = m_tolerances.samples;
        m_result.seed = m_tolerances.seed;
        const int done = sampleAll(progress);
        makeBands();
        makeSelfSealing();
        makeSensitivities(done);
        return std::move(m_result);
    }

private:
    // What each sample starts from, and the names of each unit's quantities.
    void solveNominal() {
        // One solution and one list of values are added per unit, so m_units, m_nominal and
        // m_nominalValues share an index from here on.
        for (const Unit& u : m_units) {
            const Project p = unitProject(m_project, u);
            m_nominal.push_back(solveGland(p));
            m_nominalValues.push_back(glandQuantities(p, m_nominal.back()));
            for (const GlandMessage& m : m_nominal.back().messages)
                m_result.nominalMessages << (u.caseName ? QStringLiteral("Режим «%1»: %2").arg(*u.caseName, m.text) : m.text);
        }
        // A sample's k-th crossing stands beside the project's k-th.
        if (m_project.cases.empty()) return;
        std::vector<CaseResult> cases;
        // Starts at 1 because unit 0 has no load case and so no name or load to give.
        for (std::size_t u = 1; u < m_units.size(); ++u)
            cases.push_back({*m_units[u].caseName, m_units[u].loadCase->load, m_nominal[u]});
        m_nominalPoints = selfSealingPoints(m_project, cases);
    }

    // Each unit has quantities of its own (a case may remove a header's source or add one): the
    // samples' file heads the union of their names. A sample's row of numbers: its wear factors,
    // each unit's quantities and its crossings.
    void layOut() {
        m_columns.resize(m_units.size());
        for (std::size_t u = 0; u < m_units.size(); ++u)
            for (const auto& [name, value] : m_nominalValues[u]) {
                // A name seen in an earlier unit reuses its column; a new one is added at the end.
                // Units with A, B and A, C give the heading A, B, C and the columns 0, 1 and 0, 2.
                qsizetype k = m_names.indexOf(name);
                if (k < 0) {
                    k = m_names.size();
                    m_names << name;
                }
                m_columns[u].push_back(int(k));
            }
        // Sample 0 is drawn here just to count the wear factors; the count is the same for every
        // index.
        m_wearCount = sampleGeometry(m_project, m_tolerances, 0).wear.size();
        m_firstOf.assign(m_units.size() + 1, m_wearCount);
        // Running sums: with 6 wear factors and units of 10 and 12 quantities the starts are 6, 16
        // and 28, and the crossings begin at 28.
        for (std::size_t u = 0; u < m_units.size(); ++u)
            m_firstOf[u + 1] = m_firstOf[u] + m_nominalValues[u].size();
        m_width = m_firstOf.back() + m_nominalPoints.size();
        m_store.emplace(int(m_width), blockRows(m_width));
    }

    // The values of sample i (NaN where it is left out or has none) and its rows of the file.
    void sample(int i, std::vector<double>& row, char& ok, QByteArray& text) const {
        // Runs on the pool threads, so it only reads the members and writes to the buffers passed
        // in, which belong to this sample alone.
        const SampledGeometry geometry = sampleGeometry(m_project, m_tolerances, std::uint64_t(i));
        // The buffer served an earlier chunk too, so old values must be wiped in case this sample
        // is left out.
        std::fill(row.begin(), row.end(), kNaN);
        std::copy_n(geometry.wear.begin(), std::min(m_wearCount, geometry.wear.size()), row.begin());
        const Project sampled = withGeometry(m_project, geometry);
        std::vector<std::vector<std::pair<QString, double>>> got;
        std::vector<CaseResult> cases;
        // A section sampled shut is no seal the solve can mean anything for.
        bool all = std::all_of(geometry.outer.begin(), geometry.outer.end(), opened);
        for (const auto& sections : geometry.sections)
            all = all && std::all_of(sections.begin(), sections.end(), opened);
        // One unit without a solution rules the whole sample out, so the columns of all units rest
        // on the same samples. The loop still goes on, because the file gets a row for each unit
        // either way.
        for (std::size_t u = 0; u < m_units.size(); ++u) {
            const Project p = unitProject(sampled, m_units[u]);
            // The start is the unit's nominal solution and never another sample, so a sample's
            // answer does not depend on which ones were solved before it.
            GlandSolution s = solveGland(p, m_nominal[u].converged ? &m_nominal[u] : nullptr);
            all = all && s.converged;
            got.push_back(glandQuantities(p, s));
            if (m_units[u].loadCase) cases.push_back({*m_units[u].caseName, m_units[u].loadCase->load, std::move(s)});
        }
        if (m_out) {
            QString lines;
            for (std::size_t u = 0; u < m_units.size(); ++u)
                lines += csvLine(sampleRow(std::uint64_t(i), m_units[u], geometry, got[u], m_columns[u], int(m_names.size())));
            text = lines.toUtf8();
        }
        ok = all;
        if (!all) return; // counted and left out
        // The sample's quantities are matched with the nominal ones by position, so
        // glandQuantities has to list them in the same order for both.
        for (std::size_t u = 0; u < m_units.size(); ++u)
            for (std::size_t q = 0; q < m_nominalValues[u].size() && q < got[u].size(); ++q)
                row[m_firstOf[u] + q] = got[u][q].second;
        if (cases.empty()) return;
        const std::vector<SelfSealing> points = selfSealingPoints(sampled, cases);
        // A crossing that was not found stays NaN, and describe then leaves the sample out of that
        // band's count.
        for (std::size_t k = 0; k < points.size() && k < m_nominalPoints.size(); ++k)
            if (points[k].load) row[m_firstOf.back() + k] = *points[k].load;
    }

    // Every sample, chunk by chunk ("Отмена" is asked between chunks); the samples done.
    int sampleAll(const std::function<bool(int, int)>& progress) {
        const int n = m_tolerances.samples;
        const int chunk = std::min(n, kChunk);
        // One buffer per place in a chunk, reused by the next chunk. Chunks start at multiples of
        // kChunk, so i % kChunk differs for all samples solved at the same time: sample 130 uses
        // place 2.
        std::vector<std::vector<double>> rows(chunk, std::vector<double>(m_width, kNaN));
        // vector<bool> would pack neighbouring flags into one byte, and threads writing them
        // together would race; a char is an object of its own.
        std::vector<char> ok(chunk, 0);
        std::vector<QByteArray> texts(m_out ? chunk : 0);
        // The heading goes out once, after a UTF-8 byte order mark and before the first chunk of
        // rows.
        if (m_out) m_out(QByteArray("\xEF\xBB\xBF") + csvLine(samplesHeader(m_project, m_names)).toUtf8());
        const auto body = [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                QByteArray unused;
                sample(i, rows[i % kChunk], ok[i % kChunk], m_out ? texts[i % kChunk] : unused);
            }
        };
        // The chunk's rows in order, on the calling thread: the file's and the store's.
        const auto settle = [&](int begin, int end) {
            QByteArray piece;
            for (int i = begin; i < end; ++i) {
                // Failed samples are stored as well, with NaN for their quantities, so that a
                // stored row's number is always its sample's index and the columns stay aligned.
                m_store->append(rows[i % kChunk]);
                (ok[i % kChunk] ? m_result.solved : m_result.failed) += 1;
                if (m_out) piece += texts[i % kChunk];
            }
            if (m_out) m_out(piece);
        };
        const int done = forEachChunk(n, kChunk, kRun, progress, body, settle);
        m_result.stopped = done < n;
        return done;
    }

    void makeBands() {
        for (std::size_t u = 0; u < m_units.size(); ++u)
            for (std::size_t q = 0; q < m_nominalValues[u].size(); ++q) {
                QuantityBand band;
                band.caseName = m_units[u].caseName;
                band.quantity = m_nominalValues[u][q].first;
                band.nominal = m_nominalValues[u][q].second;
                // Samples left out are NaN in this column and are dropped by describe, so the
                // count holds only those with a finite value.
                describe(m_store->column(int(m_firstOf[u] + q)), band.mean, band.std, band.p5, band.p50, band.p95,
                         band.count);
                m_result.outputs.push_back(band);
            }
    }

    void makeSelfSealing() {
        for (std::size_t k = 0; k < m_nominalPoints.size(); ++k) {
            SelfSealingBand band;
            band.header = m_nominalPoints[k].header;
            band.nominal = m_nominalPoints[k].load;
            // Wanted only because describe fills them; a crossing's band keeps the percentiles and
            // the number of samples that had one.
            double mean, sd;
            describe(m_store->column(int(m_firstOf.back() + k)), mean, sd, band.p5, band.p50, band.p95, band.found);
            m_result.selfSealing.push_back(band);
        }
    }

    // The derivatives at the nominal point of each unit, and the samples' variance shares.
    void makeSensitivities(int done) {
        // The wear factors are the first columns of a row and serve every unit, so they are read
        // back once, before the loop.
        std::vector<std::vector<double>> wears;
        for (std::size_t w = 0; w < m_wearCount; ++w)
            wears.push_back(m_store->column(int(w)));
        for (std::size_t u = 0; u < m_units.size(); ++u) {
            const Project p = unitProject(m_project, m_units[u]);
            // The callback has to return the quantities in the order of m_nominalValues, since the
            // derivatives are picked by the same index q below.
            const auto d = wearSensitivities(p, m_nominal[u], [](const Project& at, const GlandSolution& s) {
                std::vector<double> v;
                for (const auto& [name, value] : glandQuantities(at, s))
                    v.push_back(value);
                return v;
            });
            // Without derivatives the unit gets no sensitivities at all, not even its variance
            // shares, because the list of seals comes from here.
            if (!d) continue;
            for (std::size_t q = 0; q < m_nominalValues[u].size(); ++q) {
                const std::vector<double> shares = varianceShares(wears, m_store->column(int(m_firstOf[u] + q)), done);
                for (std::size_t s = 0; s < d->seals.size(); ++s) {
                    const auto [g, seal] = d->seals[s];
                    WearSensitivity w;
                    w.caseName = m_units[u].caseName;
                    w.quantity = m_nominalValues[u][q].first;
                    w.input = QStringLiteral("wear.%1.%2").arg(QLatin1String(groupPrefix(g)), sealKey(seal));
                    // Index s counts the seals of d and the wear columns alike, so both must run
                    // group by group, front before back. A missing entry on either side is
                    // reported as NaN.
                    w.derivative = q < d->derivatives[s].size() ? d->derivatives[s][q] : kNaN;
                    w.share = s < shares.size() ? shares[s] : kNaN;
                    m_result.sensitivities.push_back(w);
                }
            }
        }
    }

    // A row takes 8 bytes per value: a width of 100 gives 262144 / 800 = 327 rows. The limits act
    // at the ends, where a width of 1 is held to 4096 rows and one of 10000 is raised from 3 to
    // 16.
    static int blockRows(std::size_t width) {
        // Blocks of about 256 KB: few reads of a column back, and little held while sampling.
        return int(std::clamp<std::size_t>((256u << 10) / (8 * std::max<std::size_t>(width, 1)), 16, 4096));
    }

    const Project& m_project;
    const Tolerances& m_tolerances;
    // May be empty, in which case no text is made for the samples.
    const SamplesOut& m_out;
    ToleranceResult m_result;
    std::vector<Unit> m_units;
    std::vector<GlandSolution> m_nominal;
    std::vector<std::vector<std::pair<QString, double>>> m_nominalValues;
    // Empty when the project has no load cases, and the row then ends with the last unit's
    // quantities.
    std::vector<SelfSealing> m_nominalPoints;
    QStringList m_names;                  // the samples' file's quantities
    std::vector<std::vector<int>> m_columns; // where each unit's quantity stands among them
    std::size_t m_wearCount = 0;
    std::vector<std::size_t> m_firstOf; // a unit's first column of a row; the last: the crossings'
    std::size_t m_width = 0;
    std::optional<ColumnFile> m_store; // made once the row's width is known
};
} // namespace

// Takes the tolerances as given, so a caller has to put them through toleranceFault first: the
// limits on widths, wear, seed and sample count are not tested here.
ToleranceResult runTolerance(const Project& project, const Tolerances& tolerances,
                             const SamplesOut& samplesOut, const std::function<bool(int, int)>& progress) {
    return ToleranceRun(project, tolerances, samplesOut).run(progress);
}

QJsonObject toleranceJson(const ToleranceResult& r) {
    QJsonArray outputs, points;
    for (const QuantityBand& b : r.outputs)
        outputs.append(QJsonObject{{"case", jsonText(b.caseName)},
                                   {"quantity", b.quantity},
                                   {"nominal", jsonNumber(b.nominal)},
                                   {"mean", jsonNumber(b.mean)},
                                   {"std", jsonNumber(b.std)},
                                   {"p5", jsonNumber(b.p5)},
                                   {"p50", jsonNumber(b.p50)},
                                   {"p95", jsonNumber(b.p95)}});
    for (const SelfSealingBand& b : r.selfSealing)
        points.append(QJsonObject{{"header", b.header},
                                  {"nominal", jsonNumber(b.nominal)},
                                  {"p5", jsonNumber(b.p5)},
                                  {"p50", jsonNumber(b.p50)},
                                  {"p95", jsonNumber(b.p95)},
                                  {"found", b.found}});
    QJsonArray sensitivities;
    for (const WearSensitivity& w : r.sensitivities)
        sensitivities.append(QJsonObject{{"case", jsonText(w.caseName)},
                                         {"quantity", w.quantity},
                                         {"input", w.input},
                                         {"derivative", jsonNumber(w.derivative)},
                                         {"share", jsonNumber(w.share)}});
    QJsonObject o{{"samples", r.samples},
                  {"seed", r.seed},
                  {"solved", r.solved},
                  {"failed", r.failed},
                  {"outputs", outputs},
                  {"selfSealing", points},
                  {"sensitivities", sensitivities}};
    // The key is left out when the nominal solves had nothing to report, so a reader must not
    // count on it.
    if (!r.nominalMessages.isEmpty()) o["messages"] = QJsonArray::fromStringList(r.nominalMessages);
    return QJsonObject{{"tolerance", o}};
}

// Writes up to three tables with headings of their own, separated by blank lines, after a byte
// order mark and a line with the counts. The bands are always there; the crossings and the
// sensitivities appear only when they have rows.
QByteArray toleranceCsv(const ToleranceResult& r) {
    QString text = QStringLiteral("\uFEFF");
    text += csvLine({QStringLiteral("Допуски"), QStringLiteral("выборок: %1").arg(r.samples),
                     QStringLiteral("seed: %1").arg(formatShortest(r.seed, decimalSeparator())),
                     QStringLiteral("решено: %1").arg(r.solved), QStringLiteral("без решения: %1").arg(r.failed)});
    text += QStringLiteral("\r\n");
    text += csvLine({QStringLiteral("Режим"), QStringLiteral("Величина"), QStringLiteral("Номинал"),
                     QStringLiteral("Среднее"), QStringLiteral("СКО"), QStringLiteral("P5"), QStringLiteral("P50"),
                     QStringLiteral("P95")});
    for (const QuantityBand& b : r.outputs)
        text += csvLine({b.caseName.value_or(QString()), b.quantity, number(b.nominal), number(b.mean), number(b.std),
                         number(b.p5), number(b.p50), number(b.p95)});
    if (!r.selfSealing.empty()) {
        text += QStringLiteral("\r\n");
        text += csvLine({QStringLiteral("Самоуплотнение"), QStringLiteral("Номинал"), QStringLiteral("P5"),
                         QStringLiteral("P50"), QStringLiteral("P95"), QStringLiteral("Выборок с переходом")});
        // A nominal crossing may be missing although samples have one; its cell is then blank and
        // the percentiles still stand.
        for (const SelfSealingBand& b : r.selfSealing)
            text += csvLine({b.header, b.nominal ? number(*b.nominal) : QString(), number(b.p5), number(b.p50),
                             number(b.p95), QString::number(b.found)});
    }
    if (!r.sensitivities.empty()) {
        text += QStringLiteral("\r\n");
        text += csvLine({QStringLiteral("Режим"), QStringLiteral("Величина"), QStringLiteral("Износ"),
                         QStringLiteral("Производная"), QStringLiteral("Доля дисперсии")});
        for (const WearSensitivity& w : r.sensitivities)
            text += csvLine(
                {w.caseName.value_or(QString()), w.quantity, w.input, number(w.derivative), number(w.share)});
    }
    return text.toUtf8();
}
