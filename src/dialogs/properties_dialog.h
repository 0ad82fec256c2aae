#pragma once
// "Проект → Свойства проекта…": the turbine, the organisation, the author and a note, which head
// the report.
#include "model/project.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(const ProjectProperties& properties, QWidget* parent = nullptr);
    ProjectProperties properties() const;

private:
    QLineEdit* m_turbine;
    QLineEdit* m_organisation;
    QLineEdit* m_author;
    QPlainTextEdit* m_note;
};
