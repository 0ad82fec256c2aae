#pragma once
#include <QString>
#include <stdexcept>

// A text that is not the number it should be. Event handlers catch it at their edge
// (see runGuarded) and show the standard error box with its text.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};
