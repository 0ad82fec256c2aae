#pragma once
#include "calc/gland.h"
#include "calc/turbine_run.h"
#include "model/turbine.h"
#include "report/report.h"
#include "scheme/scheme_view.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <array>
#include <optional>

class QAction;
class QPushButton;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class StudyDialog;
class CasesDialog;
class ToleranceDialog;
class DiagnosisDialog;
class QMainWindow;
class MessageList;
class QTableWidget;
class QScrollArea;
class GeometryPanel;
class InletPanel;
class QDialog;
class QDockWidget;
class Document;
struct Project;

// The scheme window as the engineer works it: the menus, the two editing panels at the bottom and
// the dialogs; each action becomes a command of the document, and each run's results go onto the
// scheme (SchemeView, which it is).
class Form2 : public SchemeView {
    Q_OBJECT
public:
    explicit Form2(QWidget* parent = nullptr);
    ~Form2() override;

    void setChartWindows(QDialog* uy, QDialog* ky);
    // What starts another window of the program (by default another process with `arguments`).
    void setWindowOpener(std::function<void(const QStringList&)> opener) { m_openInNewWindow = std::move(opener); }
    // Shows the window maximised, or brings it to the front.
    void showScheme();

    void FormActivate();
    // key: a virtual-key code (F5 is 116); the modifiers are not looked at.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // What F5 and "Расчёт → Рассчитать" run: every present group, its messages into the list.
    void Calculate();
    MessageList* messageList() const { return m_messageList; }
    QScrollArea* schemeScroll() const { return m_scroll; }
    QScrollArea* panelStrip() const { return m_panelStrip; }
    // The width the two panels need for all their controls.
    static constexpr int kPanelStripWidth = 1410;
    void OnInsideBtnClick(QPushButton* sender) override;
    void OnBtnClick(QPushButton* sender) override;

    // Stores the two panels as a click would, then writes the whole turbine; false (after a
    // message) when a panel holds a bad value or the file cannot be written.
    bool saveProject(const QString& path);
    // An opened project: the document starts from it, the scheme shows it (once built) and what
    // the formula cannot take is said in the message list.
    void showProject(const Project& project, const QString& path = QString());
    // The wizard's "Готово": a new turbine the document starts from; once the scheme is built, its
    // cylinder counts as one edit. The window is shown.
    void describeTurbine(const Project& described);
    // Ctrl+S: the project's own file, or a name asked for; false when nothing was saved.
    bool saveToProjectFile();
    // Changes not saved yet: the project differs from the file, or a panel was typed into.
    bool isModified() const;
    // Asks "Сохранить изменения?" when there are changes; false when the engineer cancels.
    bool maybeSave();
    const QString& projectPath() const { return m_projectPath; }
    // The lock on the project file this window has open.
    class ProjectLock* projectLock() const { return m_projectLock; }
    // The open project and its history ("Правка → Отменить / Повторить").
    Document* document() const { return m_document; }
    // Puts what the views hold and the document does not (chamber texts typed, panels stored, the
    // model chosen) into the document, one command per edit.
    void commitEdits();
    // The last run's results as a table, and written out as CSV or as the PDF report.
    RunResults lastResults() const;
    bool exportResults(const QString& path);
    bool writeReport(const QString& path);
    // The scheme as the report shows it: the drawing with each group's name on its body.
    // The scheme for the report, as vectors and text: the drawing, the group names, the gland
    // system, the chambers' states and the grids' cells; its bounding rectangle is what is drawn.
    ReportScheme reportScheme() const;
    // The same on an image of the canvas's size.
    QImage reportPicture() const;
    void paintReportScheme(QPainter& painter) const;
    // "Расчёт → Исследование…": the study window of this scheme, shown.
    StudyDialog* openStudy();
    // "Расчёт → Режимы…": the load cases of this scheme, shown.
    CasesDialog* openCases();
    // "Расчёт → Допуски…": the tolerance bands of this scheme, shown.
    ToleranceDialog* openTolerance();
    DiagnosisDialog* openDiagnosis();
    // "Расчёт → Система уплотнений…": the headers and the chambers' connections; true when changed.
    bool openGlandDialog();
    // Ctrl+F5: solves the gland system, writes the solved states into their fields (one edit to
    // undo), then computes as F5. Without a solution nothing changes and the messages say why;
    // a project without a gland system is computed as F5 computes it.
    void solveGlandSystem();
    // A chamber's connection in the gland system set from the scheme (its field's menu): one edit.
    bool setChamberConnection(Group group, int chamber, ChamberConnection connection, const QString& header);
    // The field's menu part that sets it: "задана", "закрыта", then each header by name.
    void addConnectionMenu(QMenu& menu, Group group, int chamber);
    // The last solve of the gland system, while it still describes the document.
    const std::optional<GlandSolution>& lastGland() const { return m_lastGland; }
    QDockWidget* glandTotals() const { return m_glandDock; }
    // The headers on the scheme: a line per header and row, pipes down to its chambers, its name
    // and the row's flows beside it.
    void paintGland(QPainter& painter) const;
    void paintOuterSections(QPainter& painter) const;
    GeometryPanel* geometryPanel() const { return m_geometry; }
    InletPanel* inletPanel() const { return m_inlet; }

    // A chamber field showing a solved state rounded stands for the state to every digit.
    QString fieldText(const QString& name) const override;

signals:
    // The project's name as the titles show it ("two-groups.json", "Новый проект") and whether it
    // has changes not saved yet.
    void projectTitleChanged(const QString& name, bool modified);

protected:
    bool event(QEvent* event) override;
    // Closing the window asks about changes not saved, as closing the program does.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts, built in this order by the constructor.
    void buildProjectMenu(QMenuBar* menu);
    void buildEditMenu(QMenuBar* menu);
    void followDocument(); // the views follow the document's undo and redo
    QMenu* buildCalculationMenu(QMenuBar* menu);
    void buildHelpMenu(QMenuBar* menu);
    void buildSchemeArea(QVBoxLayout* layout, QMenu* calculation);
    void buildPanels(QVBoxLayout* layout);
    void saveProjectAs();
    QString askForFile(const QString& title, const QString& filter, const QString& suffix, bool save);
    // The document's project with the last study's settings, after what is typed is committed.
    Project documentProject();
    // A run's results on the scheme: grid cells, arrows and marks, then each group's messages.
    void showRun(const TurbineResult& run);
    // Where a message of the run points, in words; and going there from the message list.
    QString messagePlace(const ResultMessage& m) const;
    void goToPlace(int group, int chamber, int section);
    // A chamber field whose text is not the document's yet.
    bool chamberTyped() const;
    void showDocumentChamber(Group group, int chamber);
    void showDocumentSection(Group group, int section);
    void showDocumentInlet(Group group, Seal seal);
    // Every chamber field shows the document's chamber again (after a change of the gland system).
    void showDocumentChambers();
    // What the field was last given to show by the document.
    QString shownText(const QLineEdit* field) const;
    // Chambers the gland system solves look different from typed ones.
    void updateChamberLooks();
    // "Открыть проект…" and "Новый проект": another project in a window of its own.
    void openProjectDialog();
    void openInNewWindow(const QStringList& arguments);
    // What chamber's field shows for the document's chamber (a solved state rounded).
    QString shownText(Group group, int chamber) const;
    void showGlandTotals();
    void createGlandDock(); // the totals' dock and its tables, once
    // After an undo or a redo of a solve: F5 on the restored states, and the solve while it still
    // describes them.
    void showRestoredSolve();
    // F5 on what the document holds, without taking the fields' texts first.
    void computeDocument();
    // Ctrl+Z or Ctrl+Shift+Z in a line edit: whether the field's own typing takes it.
    bool fieldTakesUndo(QLineEdit* field, bool redo) const;
    ReportInput reportInput();
    // The document starts over from `project`, with no history and nothing to save.
    void startProject(const Project& project, const QString& path = QString());
    // The built scheme shows the document: chamber texts, the fin counts of stored sections.
    void showDocument();
    void updateProjectState();
    // "Не сохранять": the project goes back to the file as saved (the edits stay to redo), and
    // the fields and panels show it.
    void discardChanges();
    // The keyboard back on this window once a dialog of it closed.
    void takeBackFocus();
    void panelEdited();
    // A click that stores the panels (`store`), with what is typed in the fields, as one undo step.
    void panelAction(const std::function<void()>& store);
    // The scheme's chamber fields: typing shows as a change, leaving a field commits it, and its
    // menu sets the chamber's connection.
    void chamberEdited() override;
    void chamberLeft() override;
    void extendChamberMenu(QMenu& menu, Group group, int chamber) override;
    void fillRecentMenu();
    void exportResultsDialog();
    void reportDialog();
    void printReport();
    void showAbout();
    void showLeakageModel();
    void updatePanelStrip();
    void scrollToFirstBody();

    QMainWindow* m_main = nullptr;
    QScrollArea* m_scroll = nullptr;
    QScrollArea* m_panelStrip = nullptr;
    MessageList* m_messageList = nullptr;
    GeometryPanel* m_geometry = nullptr;
    InletPanel* m_inlet = nullptr;
    bool m_f5Announced = false;
    std::function<void(const QStringList&)> m_openInNewWindow;
    bool m_solveRestored = false; // the undo stack is undoing or redoing a solve
    QString m_projectPath;
    class ProjectLock* m_projectLock = nullptr;
    Document* m_document = nullptr;
    bool m_changesGivenUp = false; // "Не сохранять" answered, and nothing changed since
    QHash<const QLineEdit*, QString> m_fieldShown; // each chamber field's text as the document gave it
    std::optional<TurbineResult> m_lastRun;
    const ResultMessage* m_showing = nullptr; // the run's message being shown, for the list
    QList<RunMessage> m_lastMessages;
    QMenu* m_recentMenu = nullptr;
    StudyDialog* m_study = nullptr;
    CasesDialog* m_cases = nullptr;
    ToleranceDialog* m_tolerance = nullptr;
    DiagnosisDialog* m_diagnosis = nullptr;
    std::array<QAction*, 3> m_modelActions{}; // by LeakageModel
    std::optional<GlandSolution> m_lastGland;
    QDockWidget* m_glandDock = nullptr;
    QTableWidget* m_sealTotals = nullptr;
    QTableWidget* m_headerTotals = nullptr;
    QTableWidget* m_turbineTotals = nullptr;
    QTableWidget* m_condenserTotals = nullptr;
    QLabel* m_glandWarnings = nullptr;
};
