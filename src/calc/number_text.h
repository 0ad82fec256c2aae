#pragma once
// Number texts: the one place where numbers are read from and written to text.
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// The decimal separator of the user's locale (the comma in the Russian locale).
QChar decimalSeparator();

// Strict whole number: spaces, optional sign, digits, spaces; 32 bits.
std::optional<std::int32_t> parseInteger(QStringView text);
// Strict decimal number with the given separator: spaces, optional sign, digits, optionally the
// separator and digits, optionally E/e, optional sign and digits, spaces. Too large is not a number,
// too small reads as 0.
std::optional<double> parseFloat(QStringView text, QChar separator);
// A table cell or field of the panels: empty (after trimming) is "not given" (an empty inner
// optional); otherwise a number with a point or a comma before the fraction, or nothing at all.
std::optional<std::optional<double>> parseOptionalNumber(const QString& text);

// The conversions whose failure reaches the standard error box.
std::int32_t textToInteger(const QString& text);
double textToFloat(const QString& text); // the locale's separator

// General format with `digits` significant digits (ties away from zero) and the given separator.
QString formatGeneral(double value, int digits, QChar separator);
// 3 digits, as the result cells show numbers.
QString formatResult(double value);
// The number a result cell showing `value` reads back as (textToFloat of formatResult), without
// the text: -1 for a value that is not finite.
double resultAsShown(double value);
// 4 digits with the locale's separator, as people read the gland system's and the cases' numbers.
QString formatReading(double value);
// 15 digits, as the editors show numbers.
QString formatEditor(double value);
// The fewest digits that read back as `value` exactly (as JSON prints it), with `separator`.
QString formatShortest(double value, QChar separator);
