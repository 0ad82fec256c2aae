// The layers' include rules: steam < model < calc < network < routines < project < windows
// (geometry < scheme < wizard). A layer includes only its own headers and those of the layers
// below it; steam uses no Qt at all, model, calc, network and routines only QtCore, project QtCore
// and QtConcurrent. Eigen's linear algebra and Ceres's least squares belong to the network alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {
const QStringList kLayers{"steam", "model", "calc", "network", "routines", "project", "geometry", "scheme", "wizard"};

struct Include {
    QString file;
    int line;
    QString header;
    bool quoted;
};

QList<Include> includesOf(const QString& layer) {
    QList<Include> out;
    const QDir dir(QStringLiteral(SEALCALC_SOURCE_DIR "/") + layer);
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    for (const QFileInfo& info : dir.entryInfoList({"*.h", "*.cpp", "*.inc"}, QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        int n = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            ++n;
            const auto m = include.match(text);
            if (m.hasMatch()) out.append({info.fileName(), n, m.captured(2), m.captured(1) == "\""});
        }
    }
    return out;
}
} // namespace

class ArchitectureTest : public QObject {
    Q_OBJECT
private slots:
    void layers_data();
    void layers();
    void ruleCatchesAWidgetInCalc();
    void calcKnowsNoControlsOrGrids();
};

void ArchitectureTest::layers_data() {
    QTest::addColumn<QString>("layer");
    for (const QString& layer : kLayers)
        QTest::newRow(qPrintable(layer)) << layer;
}

// What breaks the rules among a layer's includes.
static QStringList faultsOf(const QString& layer, const QList<Include>& includes) {
    const int level = kLayers.indexOf(layer);
    QStringList faults;
    for (const Include& inc : includes) {
        const QString where =
            QStringLiteral("%1/%2:%3 includes %4").arg(layer, inc.file).arg(inc.line).arg(inc.header);
        if (inc.quoted) {
            const int other = kLayers.indexOf(inc.header.section('/', 0, 0));
            if (inc.header.contains('/') && other > level) faults << where + " (a higher layer)";
            continue;
        }
        if ((inc.header.startsWith("Eigen/") || inc.header.startsWith("unsupported/Eigen/")) &&
            layer != "network")
            faults << where + " (Eigen outside the network)";
        if (inc.header.startsWith("ceres/") && layer != "network")
            faults << where + " (Ceres outside the network)";
        if (!inc.header.startsWith('Q')) continue; // the standard library
        if (level <= kLayers.indexOf("steam"))
            faults << where + " (no Qt here)";
        else if (level == kLayers.indexOf("project") && inc.header.startsWith("QtConcurrent/"))
            continue; // studies use the thread pool; it needs no window either
        else if (level <= kLayers.indexOf("project") &&
                 !QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/") + inc.header))
            faults << where + " (not a QtCore header)";
    }
    return faults;
}

void ArchitectureTest::layers() {
    QFETCH(QString, layer);
    const QList<Include> includes = includesOf(layer);
    QVERIFY2(!includes.isEmpty(), "no sources found");
    const QStringList faults = faultsOf(layer, includes);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void ArchitectureTest::calcKnowsNoControlsOrGrids() {
    // The calculation speaks of sections and chambers: control names and grid columns belong to
    // the routines that put its results on a scheme.
    for (const char* header :
         {"routines/control_names.h", "routines/grid_layout.h", "routines/scheme_port.h"})
        QVERIFY2(!faultsOf("calc", {{"seal_run.cpp", 1, QString::fromLatin1(header), true}}).isEmpty(),
                 header);
    QVERIFY(faultsOf("project", {{"batch.cpp", 1, "routines/grid_layout.h", true}}).isEmpty());
    // The network sits between the calculation and the projects, and keeps Eigen to itself.
    QVERIFY(!faultsOf("calc", {{"gland.cpp", 1, "network/gland_solve.h", true}}).isEmpty());
    QVERIFY(!faultsOf("network", {{"solve.cpp", 1, "project/cases.h", true}}).isEmpty());
    QVERIFY(faultsOf("network", {{"solve.cpp", 1, "calc/leakage.h", true}}).isEmpty());
    QVERIFY(!faultsOf("calc", {{"gland.cpp", 1, "Eigen/SparseLU", false}}).isEmpty());
    // The least squares of the diagnosis too: the projects ask the network for a fit.
    QVERIFY(!faultsOf("project", {{"diagnosis.cpp", 1, "ceres/ceres.h", false}}).isEmpty());
    QVERIFY(faultsOf("network", {{"map_fit.cpp", 1, "ceres/ceres.h", false}}).isEmpty());
}

void ArchitectureTest::ruleCatchesAWidgetInCalc() {
    // The QtCore check is only as good as the header directory it looks in.
    QVERIFY(QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QString")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QWidget")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QImage")));
}

QTEST_MAIN(ArchitectureTest)
#include "test_architecture.moc"
