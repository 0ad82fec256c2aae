#pragma once
// One open project and its history. Every edit of the windows goes through a command on the
// document's undo stack; the windows show what the document holds (the shared state and the
// controls are its views) and follow its signals when an edit is undone or redone.
#include "model/project.h"

#include <QObject>
#include <QUndoStack>
#include <functional>

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override { delete m_action; } // an action left open

    const Project& project() const { return m_project; }
    QUndoStack* undoStack() const { return m_stack; }

    // A new turbine or an opened file: no history, nothing to save. The shared state follows the
    // document: it is written from the project on reset and after every edit, undo and redo.
    void reset(const Project& project);
    void markSaved() { m_stack->setClean(); }
    // Everything changed between the two is one undo step: one user action (a panel stored, a
    // paste, a field left), named `text` where it changed more than one value.
    void beginAction(const QString& text);
    void endAction();
    bool isClean() const { return m_stack->isClean(); }

    // Each pushes a command when the value differs from the document's; false when nothing
    // changed. The edit is taken to be on the screen already: the first redo emits nothing.
    bool setChamberText(Group group, int chamber, const QString& text);
    bool setSection(Group group, int section, const TSealGeometry& record, bool stored);
    bool setInlet(Group group, Seal seal, const InletState& state);
    bool setLeakageModel(LeakageModel model);
    // The wizard's "Готово" once the scheme is built: the cylinder counts (and the single-cylinder
    // choice) of `described`, whose groups and chamber counts are the document's.
    bool setTurbine(const Project& described);
    bool setProperties(const ProjectProperties& properties);
    bool setCases(const std::vector<LoadCase>& cases, const QString& loadUnit);
    bool setTolerances(const std::optional<Tolerances>& tolerances);
    // The last study's settings are kept with the project but are no edit: nothing to undo, nothing
    // to ask about on closing.
    void setStudy(const std::optional<StudySettings>& study) { m_project.study = study; }
    bool setDiagnosis(const std::vector<Measurement>& measurements, const std::optional<FitSettings>& fit);
    // Every section's geometry as `worn` has it (the diagnosis's wear), as one edit; the views are
    // told of each section that changed.
    bool applySections(const Project& worn, const QString& what);
    // The gland system: its headers and every chamber's connection (not its text), and where given
    // the hall and the outer sections, as one edit.
    bool setGland(const std::vector<GlandHeader>& headers,
                  const std::array<std::vector<ChamberNode>, 3>& chambers,
                  const std::optional<Hall>& hall = std::nullopt,
                  const std::optional<std::vector<OuterSection>>& outer = std::nullopt);
    // A solve's states written into the solved chambers, as one edit; the views are told.
    bool applySolvedChambers(const std::array<std::vector<ChamberNode>, 3>& chambers);

signals:
    // After an undo or a redo: the value the views must show again.
    void chamberChanged(Group group, int chamber);
    void sectionChanged(Group group, int section);
    void inletChanged(Group group, Seal seal);
    void leakageModelChanged();
    void glandChanged();
    // After an undo or a redo of a solve's states.
    void solveRestored();
    // After an undo, a redo or another project: the cases or their load unit.
    void casesChanged();

private:
    // The document already holds this record and stored flag for the section.
    bool sectionMatches(Group group, int section, const TSealGeometry& record, bool stored) const;
    // The shared state written from the project: after every step, and before a view that reads
    // it is told of one.
    void showState() const;
    template <class T, class Set> void push(const QString& text, T before, T after, Set set);
    void pushCommand(const QString& text, std::function<void(bool undo, bool notify)> apply);
    Project m_project;
    QUndoStack* m_stack;
    QUndoCommand* m_action = nullptr; // the step of the action under way
    int m_actionDepth = 0;
};
