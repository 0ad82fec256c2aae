// Drives the real windows under an X server and saves screenshots of them (the gland system's
// too: gland.png, air.png, gland-panel.png, gland-typical.png, cases.png, tolerance.png, diagnosis.png):
//   sealcalc_screenshot OUTPUT_DIR
// The wizard describes a sample turbine (ЦНД single-flow 3+2 chambers, ЦСД double-flow 2, ЦВД
// loop-flow 2+2); inlet states, geometry and chamber states are typed into the real controls,
// F5 computes, and the scheme window (once more with two spoiled chamber texts and the message
// list) and both chart windows are grabbed from the screen.
#include "calc/messages.h"
#include "geometry/charts.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "scheme/cases_dialog.h"
#include "scheme/diagnosis_dialog.h"
#include "scheme/form2.h"
#include "scheme/message_list.h"
#include "scheme/study_dialog.h"
#include "scheme/tolerance_dialog.h"
#include "wizard/application.h"
#include "wizard/fonts.h"
#include "wizard/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {
template <class W = QWidget> W* named(QObject* root, const char* name) {
    W* w = root->findChild<W*>(QLatin1String(name));
    if (!w) std::fprintf(stderr, "no control %s\n", name);
    return w;
}
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
void settle() {
    QTest::qWait(300);
}
bool grab(QWidget* window, const QString& path) {
    settle();
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).save(path);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    setMessageHandler(
        [](MessageKind, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    useWindowsFontMetrics();
    {
    Application windows;
    Form1* wizard = windows.form1.get();
    wizard->show();
    settle();
    if (!grab(wizard, out.filePath("wizard.png"))) return 1;

    click(named(wizard, "RadioButton2"));
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3"})
        click(named(wizard, box));
    named<QComboBox>(wizard, "CSDType")->setCurrentIndex(1);
    named<QComboBox>(wizard, "CVDType")->setCurrentIndex(2);
    click(named(wizard, "btForward"));
    named<QLineEdit>(wizard, "EditCamerFrontCND")->setText("3");
    click(named(wizard, "btFinish"));
    Form2* scheme = windows.form2.get();
    settle();

    struct GroupData {
        const char* button;
        QStringList inlet; // LabeledEdit1 .. 6
        QStringList chambers;
    };
    const GroupData groups[] = {
        {"CNDBtn", {"6", "350", "0", "0,97", "0", "5"}, {"4;300", "2;250", "1;150", "3;;0,98", "1;120"}},
        {"CSDBtn", {"12", "420", "0", "0", "400", "12"}, {"8;380", "3;300", "8;380", "3;300"}},
        {"CVDBtn", {"40", "480", "0", "0", "450", "30"}, {"20;420", "5;350", "12;400", "4;330"}},
    };
    const char* prefixes[] = {"CND", "CSD", "CVD"};
    for (int g = 0; g < 3; ++g) {
        click(named(scheme, groups[g].button));
        InletPanel* inlet = scheme->inletPanel();
        for (int f = 1; f <= 6; ++f)
            inlet->field(f)->setText(groups[g].inlet[f - 1]);
        for (int n = 0; n < groups[g].chambers.size(); ++n) {
            const QString name = QStringLiteral("%1Edit%2").arg(prefixes[g]).arg(n);
            scheme->findChild<QLineEdit*>(name)->setText(groups[g].chambers[n]);
        }
    }
    const QStringList geometry{"0,4", "450", "0,3", "5", "0,75", "1,3", "12"};
    StringGrid* grid = named<StringGrid>(scheme, "StringGrid1");
    for (int g = 0; g < 3; ++g) {
        for (int n = 0; n < groups[g].chambers.size(); ++n) {
            const QString name = QStringLiteral("%1Btn%2").arg(prefixes[g]).arg(n);
            click(scheme->findChild<QPushButton*>(name));
            for (int c = 0; c < 7; ++c)
                grid->setCell(c, 1, geometry[c]);
            click(named(scheme->geometryPanel(), "RadioButton2"));
        }
    }
    click(named(scheme, "CNDBtn0")); // stores the last section and shows the first
    QTest::keyClick(scheme, Qt::Key_F5);
    if (!grab(scheme, out.filePath("scheme.png"))) return 1;
    // The first page of the PDF report of this run, as a picture (pdftoppm, poppler-utils).
    const QString pdf = QDir(QDir::tempPath()).filePath(QStringLiteral("sealcalc-report.pdf"));
    if (!scheme->writeReport(pdf)) return 1;
    if (QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("80"),
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                           out.filePath(QStringLiteral("report"))}) != 0)
        return 1;
    QFile::remove(pdf);

    // A study: the clearances worn from 0.5 to 2 times their size.
    StudyDialog* study = scheme->openStudy();
    named<QComboBox>(study, "StudyWhat")->setCurrentIndex(1);
    named<QLineEdit>(study, "StudyFrom")->setText(QStringLiteral("0,5"));
    named<QLineEdit>(study, "StudyTo")->setText(QStringLiteral("2"));
    named<QSpinBox>(study, "StudySteps")->setValue(16);
    click(named(study, "StudyRun"));
    if (!grab(study, out.filePath("study.png"))) return 1;
    study->close();

    // The message list: two chamber texts spoiled, the list alone (no boxes), one more F5.
    scheme->findChild<QLineEdit*>(QStringLiteral("CSDEdit0"))->setText(QStringLiteral("8"));
    scheme->findChild<QLineEdit*>(QStringLiteral("CVDEdit2"))->setText(QStringLiteral("12.5.1;400"));
    named<QCheckBox>(scheme->messageList(), "MessagesListOnly")->setChecked(true);
    QTest::keyClick(scheme, Qt::Key_F5);
    if (!grab(scheme, out.filePath("messages.png"))) return 1;
    named<QCheckBox>(scheme->messageList(), "MessagesListOnly")->setChecked(false);

    for (const auto& [chart, opener, file] :
         {std::tuple{static_cast<QDialog*>(windows.uyChart.get()), "Button3", "uy-chart.png"},
          std::tuple{static_cast<QDialog*>(windows.kyChart.get()), "Button4", "ky-chart.png"}}) {
        bool saved = false;
        QTimer::singleShot(500, chart, [&, chart = chart, file = file] {
            saved = grab(chart, out.filePath(file));
            chart->close();
        });
        click(named(scheme->geometryPanel(), opener));
        if (!saved) return 1;
    }
    }
    {
    // The gland system of the example, in a fresh program: solved (Ctrl+F5), the headers on the
    // scheme, the totals beside it.
    Application windows;
    if (!windows.form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/load-cases.json"))) return 1;
    settle();
    Form2* scheme = windows.form2.get();
    named<QCheckBox>(scheme->messageList(), "MessagesListOnly")->setChecked(true);
    QTest::keyClick(scheme, Qt::Key_F5, Qt::ControlModifier);
    settle();
    if (!grab(scheme, out.filePath("gland.png"))) return 1;
    // The air side in the totals: each seal's air, the turbine's, the condenser's table.
    auto* totals = scheme->findChild<QDockWidget*>(QStringLiteral("GlandTotals"));
    if (!totals || !totals->grab().save(out.filePath("air.png"))) return 1;
    named<QCheckBox>(scheme->messageList(), "MessagesListOnly")->setChecked(false);
    // Its load cases, computed.
    CasesDialog* cases = scheme->openCases();
    click(named(cases, "btRunCases"));
    settle();
    if (!grab(cases, out.filePath("cases.png"))) return 1;
    cases->close();
    // Its tolerance bands: the usual tolerances, run; the tornado of the sealing header's draw.
    ToleranceDialog* tolerance = scheme->openTolerance();
    click(named(tolerance, "btRunTolerance"));
    auto* quantity = named<QComboBox>(tolerance, "cbTornadoQuantity");
    quantity->setCurrentIndex(quantity->findText(QStringLiteral("header.seal.draw")));
    settle();
    if (!grab(tolerance, out.filePath("tolerance.png"))) return 1;
    tolerance->close();
    }
    {
        // The diagnosis example, fitted.
        Application windows;
        if (!windows.form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/diagnosis.json"))) return 1;
        settle();
        DiagnosisDialog* diagnosis = windows.form2->openDiagnosis();
        click(named(diagnosis, "btFit"));
        settle();
        if (!grab(diagnosis, out.filePath("diagnosis.png"))) return 1;
        diagnosis->close();
    }
    // A gland system from scratch, as the manual walks through it: a turbine without one, the
    // panel after "Типовая схема", then OK and Ctrl+F5.
    Application fresh;
    if (!fresh.form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/two-groups.json"))) return 1;
    settle();
    Form2* plain = fresh.form2.get();
    named<QCheckBox>(plain->messageList(), "MessagesListOnly")->setChecked(true);
    bool panelSaved = false;
    QTimer::singleShot(500, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        click(named(dialog, "btTypicalLayout"));
        panelSaved = grab(dialog, out.filePath("gland-panel.png"));
        dialog->accept();
    });
    plain->openGlandDialog();
    if (!panelSaved) return 1;
    QTest::keyClick(plain, Qt::Key_F5, Qt::ControlModifier);
    settle();
    if (!grab(plain, out.filePath("gland-typical.png"))) return 1;
    return 0;
}
