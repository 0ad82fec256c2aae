/*
 * Edits the project's descriptive texts: the constructor copies them into the fields, and
 * properties() reads them back trimmed. The dialog keeps no reference to the project's data, so
 * the caller takes the result after acceptance, and cancelling changes nothing.
 */
#include "dialogs/properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

PropertiesDialog::PropertiesDialog(const ProjectProperties& p, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PropertiesDialog"));
    setWindowTitle(QStringLiteral("Свойства проекта"));
    auto* form = new QFormLayout(this);
    // Builds one row and returns its edit. The accessible name is the label without its & mark,
    // which a screen reader should not be given, while the caption keeps it for the shortcut to
    // its buddy.
    const auto line = [&](const char* name, const QString& label, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        form->addRow(caption, edit);
        return edit;
    };
    m_turbine = line("edTurbine", QStringLiteral("&Турбина:"), p.turbine);
    m_organisation = line("edOrganisation", QStringLiteral("&Организация:"), p.organisation);
    m_author = line("edAuthor", QStringLiteral("&Автор:"), p.author);
    m_note = new QPlainTextEdit(p.note, this);
    m_note->setObjectName(QStringLiteral("edNote"));
    m_note->setAccessibleName(QStringLiteral("Примечание"));
    m_note->setTabChangesFocus(true); // Tab leaves the note for the buttons, as in every other field
    auto* noteCaption = new QLabel(QStringLiteral("&Примечание:"), this);
    noteCaption->setBuddy(m_note);
    form->addRow(noteCaption, m_note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(480, 280);
}

// The order follows the fields of ProjectProperties. Trimming drops outer blanks, so a field of
// spaces comes back empty; line breaks inside the note stay.
ProjectProperties PropertiesDialog::properties() const {
    return {m_turbine->text().trimmed(), m_organisation->text().trimmed(), m_author->text().trimmed(),
            m_note->toPlainText().trimmed()};
}
