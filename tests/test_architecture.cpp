// The layers' include rules: steam < model < calc < project < windows (geometry < scheme < wizard).
// A layer includes only its own headers and those of the layers below it; steam and model use no
// Qt at all, model and calc only QtCore, project QtCore and QtConcurrent.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {
const QStringList kLayers{"steam", "model", "calc", "project", "geometry", "scheme", "wizard"};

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
};

void ArchitectureTest::layers_data() {
    QTest::addColumn<QString>("layer");
    for (const QString& layer : kLayers)
        QTest::newRow(qPrintable(layer)) << layer;
}

void ArchitectureTest::layers() {
    QFETCH(QString, layer);
    const int level = kLayers.indexOf(layer);
    const QList<Include> includes = includesOf(layer);
    QVERIFY2(!includes.isEmpty(), "no sources found");
    QStringList faults;
    for (const Include& inc : includes) {
        const QString where =
            QStringLiteral("%1/%2:%3 includes %4").arg(layer, inc.file).arg(inc.line).arg(inc.header);
        if (inc.quoted) {
            const int other = kLayers.indexOf(inc.header.section('/', 0, 0));
            if (inc.header.contains('/') && other > level) faults << where + " (a higher layer)";
            continue;
        }
        if (!inc.header.startsWith('Q')) continue; // the standard library
        if (level <= kLayers.indexOf("steam"))
            faults << where + " (no Qt here)";
        else if (level == kLayers.indexOf("project") && inc.header.startsWith("QtConcurrent/"))
            continue; // studies use the thread pool; it needs no window either
        else if (level <= kLayers.indexOf("project") &&
                 !QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/") + inc.header))
            faults << where + " (not a QtCore header)";
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void ArchitectureTest::ruleCatchesAWidgetInCalc() {
    // The QtCore check is only as good as the header directory it looks in.
    QVERIFY(QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QString")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QWidget")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(QTCORE_INCLUDE_DIR "/QImage")));
}

QTEST_MAIN(ArchitectureTest)
#include "test_architecture.moc"
