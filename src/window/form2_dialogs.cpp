// The scheme window's analysis dialogs: each made once, kept beside the window, and every edit it
// makes a command on the document.
#include "dialogs/cases_dialog.h"
#include "dialogs/diagnosis_dialog.h"
#include "dialogs/study_dialog.h"
#include "dialogs/tolerance_dialog.h"
#include "document/document.h"
#include "window/form2.h"

CasesDialog* Form2::openCases() {
    if (!m_cases) {
        // The dialog gets a callback, not a project: each call runs documentProject(), which first
        // commits what is typed in the chamber fields, so the cases are computed on the document
        // as it stands at that moment.
        m_cases = new CasesDialog([this] { return documentProject(); }, this);
        // A tolerance run made before this dialog existed found m_cases null and passed nothing
        // on, so its bands are fetched here.
        if (m_tolerance) m_cases->setBands(m_tolerance->result());
        connect(m_cases, &CasesDialog::casesEdited, this,
                [this](const std::vector<LoadCase>& cases, const QString& unit) { m_document->setCases(cases, unit); });
    }
    // The dialog outlives its closing, so a second opening must take in what changed in the
    // document meanwhile.
    m_cases->refresh();
    m_cases->show();
    m_cases->raise();
    return m_cases;
}

ToleranceDialog* Form2::openTolerance() {
    if (!m_tolerance) {
        m_tolerance = new ToleranceDialog([this] { return documentProject(); }, this);
        connect(m_tolerance, &ToleranceDialog::tolerancesEdited, this,
                [this](const Tolerances& t) { m_document->setTolerances(t); });
        // The case plot draws the run's bands.
        connect(m_tolerance, &ToleranceDialog::ran, this, [this] {
            // Without a cases dialog the result stays in m_tolerance, and openCases() collects it
            // when it creates one.
            if (m_cases) m_cases->setBands(m_tolerance->result());
        });
    }
    m_tolerance->refresh();
    m_tolerance->show();
    m_tolerance->raise();
    return m_tolerance;
}

DiagnosisDialog* Form2::openDiagnosis() {
    if (!m_diagnosis) {
        m_diagnosis = new DiagnosisDialog([this] { return documentProject(); }, this);
        connect(m_diagnosis, &DiagnosisDialog::diagnosisEdited, this,
                [this](const std::vector<Measurement>& m, const FitSettings& fit) {
                    m_document->setDiagnosis(m, fit);
                });
        // Applying changes the sections through the document, while diagnosisEdited above stores
        // only the measurements and fit settings.
        connect(m_diagnosis, &DiagnosisDialog::applied, this, [this](const Project& worn) {
            m_document->applySections(worn, QStringLiteral("износ по измерениям"));
        });
    }
    m_diagnosis->refresh();
    m_diagnosis->show();
    m_diagnosis->raise();
    return m_diagnosis;
}

StudyDialog* Form2::openStudy() {
    if (!m_study) {
        m_study = new StudyDialog([this] { return documentProject(); }, this);
        // Stored settings are shown only on creation; for a dialog that already exists,
        // startProject() passes on those of a newly started project.
        if (const auto& settings = m_document->project().study) m_study->showSettings(*settings);
        connect(m_study, &StudyDialog::studyRan, this,
                [this](const StudySettings& settings) { m_document->setStudy(settings); });
    }
    m_study->show();
    m_study->raise();
    return m_study;
}
