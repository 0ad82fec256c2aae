// The scheme window as the engineer edits it: each action becomes a command of the document,
// the views show what the document holds, and the project is opened and saved.
#include "window/form2.h"

#include "calc/chamber_state.h"
#include "calc/geometry_rules.h"
#include "calc/messages.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "analyses/cases.h"
#include "format/file_io.h"
#include "format/project_file.h"
#include "window/settings.h"
#include "routines/control_names.h"
#include "routines/grid_layout.h"
#include "routines/group_run.h"
#include "document/document.h"
#include "window/message_list.h"
#include "document/project_lock.h"
#include "dialogs/study_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QUndoStack>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <functional>
#include <utility>

void Form2::OnInsideBtnClick(QPushButton* sender) {
    panelAction([&] {
        m_inlet->OnInsideBtnClick(sender->objectName());
        m_geometry->hide();
        m_inlet->show();
    });
}

void Form2::OnBtnClick(QPushButton* sender) {
    panelAction([&] {
        m_inlet->StoreInletStates(m_inlet->currentGroupButton());
        m_inlet->hide();
        m_geometry->OnBtnClick(sender->objectName());
    });
}

void Form2::panelAction(const std::function<void()>& store) {
    // The panels' stores and what is typed in the fields: one step.
    m_document->beginAction(QStringLiteral("правка схемы"));
    runGuarded([&] { store(); });
    commitEdits();
    m_document->endAction();
    updateProjectState();
}

void Form2::commitEdits() {
    if (!m_built) {
        updateProjectState();
        return;
    }
    // Every field typed into is one step.
    m_document->beginAction(QStringLiteral("ввод в поля камер"));
    for (Group g : kGroups) {
        const int count = int(m_document->project().group(g).chambers.size());
        for (int n = 0; n < count; ++n)
            if (const QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n)))
                // Only typing changes a chamber: a field still showing what the document gave it
                // (a solved state rounded, say) is no edit.
                if (field->text() != shownText(field)) {
                    m_document->setChamberText(g, n, field->text());
                    m_fieldShown.insert(field, field->text()); // what it shows is the document's now
                }
    }
    m_document->endAction();
    updateChamberLooks();
    updateProjectState();
}

bool Form2::chamberTyped() const {
    for (auto it = chamberFields().constBegin(); it != chamberFields().constEnd(); ++it)
        if (it.key()->text() != shownText(it.key())) return true;
    return false;
}

QString Form2::shownText(const QLineEdit* field) const {
    const auto shown = m_fieldShown.constFind(field);
    if (shown != m_fieldShown.constEnd()) return *shown;
    const auto place = chamberOf(field);
    return place ? shownText(place->first, place->second) : QString();
}

QString Form2::shownText(Group group, int chamber) const {
    const ProjectGroup& g = m_document->project().group(group);
    return chamber >= 0 && chamber < int(g.chambers.size()) ? shownChamberText(g.chambers[chamber])
                                                            : QString();
}

void Form2::showDocumentChamber(Group group, int chamber) {
    QLineEdit* field = chamberField(controlName(group, ControlKind::Field, chamber));
    const QString text = shownText(group, chamber);
    if (field && field->text() != text) {
        field->setText(text);
        field->setCursorPosition(0);
    }
    if (field) m_fieldShown.insert(field, text);
    if (field) {
        // The whole solved state, to every digit, where the field shows it rounded.
        const QString exact = m_document->project().group(group).chamberText(chamber);
        if (exact != text)
            field->setToolTip(QStringLiteral("%1: рассчитано системой уплотнений\n«%2»\n%3")
                                  .arg(field->accessibleName(), exact, describeChamberText(exact)));
    }
    updateProjectState();
}

void Form2::showDocumentSection(Group group, int section) {
    const ProjectGroup& g = m_document->project().group(group);
    if (section < 0 || section >= int(g.sections.size())) return;
    // The fin count under a stored section, nothing under one never stored.
    const TCylinder* cylinder = groupCylinder(Turbine.get(), group);
    const int gridIndex = groupPosition(Turbine.get(), group) - 1;
    if (section < int(g.stored.size()) && g.stored[section]) {
        WriteResultCell(*this, section, gridIndex, cylinder, g.sections[section].FinCount, 0, 0);
    } else {
        const Seal seal = section < g.front ? Seal::Front : Seal::Back;
        setCellText(seal, gridIndex, GridLayout::of(seal, g.front, g.back).sectionColumn(section), 0,
                    QString());
    }
    // The panel shows the document's section again, hidden or not: nothing it held before the
    // change may be stored over it later.
    const QString button = controlName(group, ControlKind::Button, section);
    if (m_geometry->CurBtnName() == button) m_geometry->LoadGeometry(button);
    updateProjectState();
}

void Form2::showDocumentInlet(Group group, Seal seal) {
    const QString button = controlName(group, ControlKind::Button);
    if (m_inlet->currentGroupButton() == button) m_inlet->ShowInletState(button, seal);
    updateProjectState();
}

bool Form2::fieldTakesUndo(QLineEdit* field, bool redo) const {
    if (redo) return field->isRedoAvailable();
    // A chamber field's typing is its own until the document has it; any other field's while
    // it has typing to undo.
    const auto place = chamberOf(field);
    if (place) return field->isUndoAvailable() && field->text() != shownText(field);
    return field->isUndoAvailable();
}

QString Form2::askForFile(const QString& title, const QString& filter, const QString& suffix, bool save) {
    const QString folder = m_projectPath.isEmpty() ? lastFolder() : QFileInfo(m_projectPath).absolutePath();
    QString path = save ? QFileDialog::getSaveFileName(this, title, folder, filter)
                        : QFileDialog::getOpenFileName(this, title, folder, filter);
    if (path.isEmpty()) return path;
    if (save && QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
    setLastFolderOf(path);
    return path;
}

void Form2::saveProjectAs() {
    const QString path =
        askForFile(QStringLiteral("Сохранить проект"), QStringLiteral("Проекты sealcalc (*.json)"),
                   QStringLiteral("json"), true);
    if (!path.isEmpty()) saveProject(path);
}

bool Form2::saveToProjectFile() {
    if (m_projectPath.isEmpty()) {
        saveProjectAs();
        return !isModified();
    }
    return saveProject(m_projectPath);
}

Project Form2::documentProject() {
    commitEdits();
    return m_document->project();
}

bool Form2::saveProject(const QString& path) {
    bool saved = false;
    // The panels' stores and the typed fields are one step, ended before the file is written
    // (or where a panel's bad value stopped the save).
    m_document->beginAction(QStringLiteral("правка схемы"));
    bool open = true;
    const auto endAction = [&] {
        if (std::exchange(open, false)) m_document->endAction();
    };
    runGuarded([&] {
        m_inlet->StoreInletStates(m_inlet->currentGroupButton());
        if (!m_geometry->isHidden() && !m_geometry->ApplyGeometry(m_geometry->CurBtnName())) return;
        commitEdits();
        endAction();
        const QByteArray bytes = writeProject(m_document->project());
        // A file that would not open again is no save: the engineer is told what to mend first.
        if (const ProjectReadResult check = parseProject(bytes); !check.project) {
            ::showMessage(QStringLiteral("Проект не сохранён: такой файл нельзя было бы открыть снова.\n%1")
                              .arg(check.error));
            return;
        }
        // A file another window has open is not written over.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const bool otherFile = absolute != m_projectLock->path();
        if (otherFile && m_projectLock->take(absolute, false) != ProjectLock::Taken::Yes) return;
        if (!saveFile(path, bytes, QStringLiteral("проект"))) {
            if (otherFile && !m_projectPath.isEmpty()) m_projectLock->take(m_projectPath, false);
            return;
        }
        m_projectPath = absolute;
        m_document->markSaved();
        addRecentProject(path);
        saved = true;
    });
    endAction();
    updateProjectState();
    return saved;
}

bool Form2::isModified() const {
    if (!m_built) return false;
    // A study's settings go into the file but are no change to ask about on closing.
    return m_geometry->typed() || m_inlet->typed() || !m_document->isClean() || chamberTyped();
}

void Form2::panelEdited() {
    updateProjectState();
}

void Form2::updateProjectState() {
    // The desktop's convention: the document's name, the modified mark, then the program's name.
    const QString name =
        m_projectPath.isEmpty() ? QStringLiteral("Новый проект") : QFileInfo(m_projectPath).fileName();
    const bool modified = m_document && isModified();
    setWindowTitle(name + QStringLiteral("[*]"));
    setWindowModified(modified);
    setWindowFilePath(m_projectPath);
    emit projectTitleChanged(name, modified);
}

void Form2::startProject(const Project& project, const QString& path) {
    m_projectPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // A new turbine or an opened file: the document starts over, with no history.
    m_document->reset(project);
    m_lastGland.reset();
    m_lastRun.reset();
    showLeakageModel();
    if (m_study && project.study) m_study->showSettings(*project.study);
    if (m_built) showDocument();
    updateProjectState();
}

void Form2::describeTurbine(const Project& described) {
    if (m_built)
        m_document->setTurbine(described);
    else
        startProject(described);
    showScheme();
}

void Form2::showDocument() {
    const Project& project = m_document->project();
    for (Group g : presentGroups(Turbine.get())) {
        const ProjectGroup& group = project.group(g);
        for (int n = 0; n < int(group.chambers.size()); ++n)
            showDocumentChamber(g, n);
        for (int n = 0; n < int(group.stored.size()) && n < int(group.sections.size()); ++n)
            if (group.stored[n])
                WriteResultCell(*this, n, groupPosition(Turbine.get(), g) - 1,
                                groupCylinder(Turbine.get(), g), group.sections[n].FinCount, 0, 0);
    }
    if (!m_geometry->CurBtnName().isEmpty()) m_geometry->LoadGeometry(m_geometry->CurBtnName());
    m_inlet->ShowInletStates(m_inlet->currentGroupButton());
    updateChamberLooks();
    m_picture->update();
}

void Form2::showDocumentChambers() {
    const Project& project = m_document->project();
    for (Group g : presentGroups(Turbine.get()))
        for (int n = 0; n < int(project.group(g).chambers.size()); ++n) {
            // Typing not committed yet stays the engineer's.
            const QLineEdit* field = chamberField(controlName(g, ControlKind::Field, n));
            if (field && field->text() == shownText(field)) showDocumentChamber(g, n);
        }
}

bool Form2::maybeSave() {
    if (!isModified() || m_changesGivenUp) return true;
    QMessageBox box(QMessageBox::Question, kApplicationTitle, QStringLiteral("Сохранить изменения?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("AskSaveChanges"));
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveToProjectFile();
    case QMessageBox::Discard:
        discardChanges();
        return true;
    default:
        return false;
    }
}

void Form2::discardChanges() {
    QUndoStack* stack = m_document->undoStack();
    if (stack->cleanIndex() >= 0) stack->setIndex(stack->cleanIndex());
    // What was typed and not stored goes too: every field and panel shows the document.
    showDocument();
    // Where the saved state cannot be reached, the changes stay in memory, given up once.
    m_changesGivenUp = isModified();
    updateProjectState();
}

void Form2::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    SchemeView::closeEvent(event);
}

void Form2::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList recent = recentProjects();
    if (recent.isEmpty()) m_recentMenu->addAction(QStringLiteral("(нет)"))->setEnabled(false);
    for (const QString& path : recent)
        connect(m_recentMenu->addAction(path), &QAction::triggered, this,
                [this, path] { openInNewWindow({path}); });
}

void Form2::openProjectDialog() {
    const QString path =
        askForFile(QStringLiteral("Открыть проект"),
                   QStringLiteral("Проекты sealcalc (*.json);;Все файлы (*)"), QStringLiteral("json"), false);
    if (path.isEmpty()) return;
    // Said here, not in a window that would only show the error.
    const ProjectReadResult read = readProjectFile(path);
    if (!read.project) {
        ::showMessage(read.error);
        return;
    }
    addRecentProject(path);
    openInNewWindow({path});
}

void Form2::openInNewWindow(const QStringList& arguments) {
    // The scheme of this window is built: another turbine is described or opened in a window of its own.
    if (m_openInNewWindow) {
        m_openInNewWindow(arguments);
        return;
    }
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        ::showMessage(QStringLiteral("Не удалось запустить ещё одно окно программы"));
}

void Form2::showProject(const Project& project, const QString& path) {
    startProject(project, path);
    // A file opens whatever its geometry; what the formula cannot take is said at once.
    m_messageList->clear();
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        for (int n = 0; n < int(group.sections.size()) && n < group.front + group.back; ++n)
            if (const auto fault = formulaFault(group.sections[n])) {
                const Seal seal = n < group.front ? Seal::Front : Seal::Back;
                m_messageList->add(QStringLiteral("Открытие проекта"), geometryMessage(g, seal, n, *fault),
                                   QString(), int(g), -1, n);
            }
    }
    for (const QString& warning : caseWarnings(project))
        m_messageList->add(QStringLiteral("Открытие проекта"), warning);
    if (m_messageList->count() > 0) m_messageList->show();
    updateChamberLooks();
    m_picture->update();
    if (!path.isEmpty()) addRecentProject(path);
}

QString Form2::fieldText(const QString& name) const {
    const QLineEdit* field = chamberField(name);
    if (!field) return QString();
    // A field showing a solved state rounded stands for the state to every digit.
    const auto place = chamberOf(field);
    if (place && field->text() == shownText(field))
        return m_document->project().group(place->first).chamberText(place->second);
    return field->text();
}

void Form2::chamberEdited() {
    updateProjectState();
}

void Form2::chamberLeft() {
    commitEdits();
}

void Form2::extendChamberMenu(QMenu& menu, Group group, int chamber) {
    addConnectionMenu(menu, group, chamber);
}
