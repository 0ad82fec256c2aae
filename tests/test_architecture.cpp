// The layers' include rules: steam < model < calc < network < routines < analyses < format < batch
// < windows (geometry < scheme < document < dialogs < report < window < wizard). A layer includes
// only its own headers and those of the layers below it; steam uses no Qt at all, the layers up to
// the batch tool only QtCore (the analyses QtConcurrent too), the document no widgets. Eigen's
// linear algebra and Ceres's least squares belong to the network alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {
const QStringList kLayers{"steam",    "model",  "calc",     "network", "routines", "analyses", "format", "batch",
                          "geometry", "scheme", "document", "dialogs", "report",   "window",   "wizard"};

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

// The shared state is a view of the document: writeSharedState (model/shared_view.cpp) is its one
// writer, and only the document calls it (a reset goes through it too). Everywhere else its names
// are const references; this catches what the compiler cannot: the storage named, a const_cast,
// another caller of the writer.
const QString kWriterFile = QStringLiteral("model/shared_view.cpp");

QStringList sharedStateFaults(const QString& file, const QString& text) {
    static const QRegularExpression storage(QStringLiteral(R"(\bsharedState\b)"));
    static const QRegularExpression cast(QStringLiteral(
        R"(const_cast\s*<[^>]*>\s*\(\s*(Turbine|NewTurbine|SingleCylinder|CNDSeals|CSDSeals|CVDSeals|CNDCamerFront|)"
        R"(CNDCamerBack|CSDCamerFront|CSDCamerBack|CVDCamerFront|CVDCamerBack|CurCamerFront|CurCamerBack|FrontInlet|)"
        R"(BackInlet|SectionStored|LeakageModelChoice|groupSeals)\b)"));
    static const QRegularExpression writer(QStringLiteral(R"(\bwriteSharedState\s*\()"));
    static const QRegularExpression comment(QStringLiteral(R"(//[^\n]*)"));
    QString code = text;
    code.remove(comment);
    QStringList faults;
    if (file == kWriterFile) return faults;
    if (code.contains(storage)) faults << file + " names the shared state's storage";
    if (code.contains(cast)) faults << file + " casts a shared-state name to write it";
    if (code.contains(writer) && file != "document/document.cpp" && file != "model/shared_view.h")
        faults << file + " writes the shared state (only the document does)";
    return faults;
}
} // namespace

class ArchitectureTest : public QObject {
    Q_OBJECT
private slots:
    void layers_data();
    void layers();
    void ruleCatchesAWidgetInCalc();
    void calcKnowsNoControlsOrGrids();
    void sharedStateHasOneWriter();
    void schemeViewKnowsNoDocument();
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
        else if (level == kLayers.indexOf("analyses") && inc.header.startsWith("QtConcurrent/"))
            continue; // studies use the thread pool; it needs no window either
        else if (level <= kLayers.indexOf("batch") &&
                 !QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/") + inc.header))
            faults << where + " (not a QtCore header)";
        else if (layer == "document" && QFileInfo::exists(QStringLiteral(QTWIDGETS_INCLUDE_DIR "/") + inc.header))
            faults << where + " (a widget in the document)";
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
    QVERIFY(faultsOf("batch", {{"batch.cpp", 1, "routines/grid_layout.h", true}}).isEmpty());
    // The network sits between the calculation and the projects, and keeps Eigen to itself.
    QVERIFY(!faultsOf("calc", {{"gland.cpp", 1, "network/gland_solve.h", true}}).isEmpty());
    QVERIFY(!faultsOf("network", {{"solve.cpp", 1, "analyses/cases.h", true}}).isEmpty());
    QVERIFY(faultsOf("network", {{"solve.cpp", 1, "calc/leakage.h", true}}).isEmpty());
    QVERIFY(!faultsOf("calc", {{"gland.cpp", 1, "Eigen/SparseLU", false}}).isEmpty());
    // The least squares of the diagnosis too: the projects ask the network for a fit.
    QVERIFY(!faultsOf("analyses", {{"diagnosis.cpp", 1, "ceres/ceres.h", false}}).isEmpty());
    // The analyses are what the file stores, not the other way round; the document is no window.
    QVERIFY(!faultsOf("analyses", {{"study.h", 1, "format/project_file.h", true}}).isEmpty());
    QVERIFY(faultsOf("format", {{"project_file.cpp", 1, "analyses/tolerance.h", true}}).isEmpty());
    QVERIFY(!faultsOf("document", {{"document.cpp", 1, "QWidget", false}}).isEmpty());
    QVERIFY(faultsOf("document", {{"document.cpp", 1, "QUndoStack", false}}).isEmpty());
    QVERIFY(!faultsOf("dialogs", {{"cases_dialog.cpp", 1, "window/form2.h", true}}).isEmpty());
    QVERIFY(faultsOf("network", {{"map_fit.cpp", 1, "ceres/ceres.h", false}}).isEmpty());
}

void ArchitectureTest::ruleCatchesAWidgetInCalc() {
    // The QtCore check is only as good as the header directory it looks in.
    QVERIFY(QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QString")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QWidget")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QImage")));
}

void ArchitectureTest::sharedStateHasOneWriter() {
    QStringList faults;
    const QDir src(QStringLiteral(SEALCALC_SOURCE_DIR));
    int files = 0;
    for (const QString& layer : kLayers) {
        const QDir dir(src.filePath(layer));
        for (const QFileInfo& info : dir.entryInfoList({"*.h", "*.cpp"}, QDir::Files)) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            faults << sharedStateFaults(layer + "/" + info.fileName(), QString::fromUtf8(file.readAll()));
            ++files;
        }
    }
    QVERIFY(files > 50);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // Every name the design gives the state is a const reference outside its writer.
    QFile header(src.filePath("model/turbine.h"));
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QString declarations = QString::fromUtf8(header.readAll());
    static const QRegularExpression externs(QStringLiteral(R"(^extern\s+(const\s+)?)"),
                                            QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = externs.globalMatch(declarations); it.hasNext(); ++count)
        QVERIFY2(!it.next().captured(1).isEmpty(), "a shared-state name declared writable");
    QVERIFY(count >= 10);
    // The rule catches each way round it.
    QVERIFY(!sharedStateFaults("window/form2.cpp", "sharedState.turbine = t;").isEmpty());
    QVERIFY(!sharedStateFaults("geometry/inlet_panel.cpp", "const_cast<TSteamState&>(FrontInlet[0]).P = 1;")
                 .isEmpty());
    QVERIFY(!sharedStateFaults("wizard/form1.cpp", "writeSharedState(project);").isEmpty());
    QVERIFY(sharedStateFaults("document/document.cpp", "writeSharedState(m_project);").isEmpty());
    QVERIFY(sharedStateFaults("window/form2.cpp", "// writeSharedState( is the document's").isEmpty());
}

void ArchitectureTest::schemeViewKnowsNoDocument() {
    // The scheme as drawn holds no project: the window turns what is done on it into the
    // document's commands. The layers' order keeps the document out; this keeps the project's
    // file and analyses out too.
    QStringList faults;
    for (const Include& inc : includesOf("scheme"))
        for (const char* room : {"analyses/", "format/", "batch/"})
            if (inc.quoted && inc.header.startsWith(QLatin1String(room)))
                faults << QStringLiteral("scheme/%1:%2 includes %3").arg(inc.file).arg(inc.line).arg(inc.header);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(!faultsOf("scheme", {{"scheme_view.cpp", 1, "document/document.h", true}}).isEmpty());
}

QTEST_MAIN(ArchitectureTest)
#include "test_architecture.moc"
