#pragma once
#include <QString>
#include <array>
#include <optional>

// Reads a chamber text "p;t;x" into p, t and x. An empty text changes nothing; an empty value
// is 0; a value that is not a number is reported and left unchanged. The decimal separator may
// be a comma or a point.
void ReadChamberState(const QString& text, double& p, double& t, double& x);

// A chamber text as every read of it goes: an empty text changes nothing; of the three values
// p, t, x, one that is not a number is reported ("Ошибка ввода данных") and left unchanged.
struct ChamberReading {
    bool empty = true;
    std::array<std::optional<double>, 3> values{};
    // The enthalpy (J/kg) where the text is a solve's, which F5 takes as it is instead of
    // working it out again from t or x.
    std::optional<double> h;
};
ChamberReading readChamberText(const QString& text);

// One read of a chamber: its values into p, t and x; `notANumber()` for each that is not a number.
template <class NotANumber>
void applyReading(const ChamberReading& reading, double& p, double& t, double& x, NotANumber&& notANumber) {
    if (reading.empty) return;
    double* targets[3] = {&p, &t, &x};
    for (int i = 0; i < 3; ++i) {
        if (reading.values[i])
            *targets[i] = *reading.values[i];
        else
            notANumber();
    }
}

inline const QString kInputError = QStringLiteral("Ошибка ввода данных");

// One of the three values of a chamber text, as the reader sees it: its characters, and the
// number they make (0 when empty; nothing when they are not a number).
struct ChamberValue {
    QString text;
    std::optional<double> number;
};
std::array<ChamberValue, 3> splitChamberText(const QString& text);

// How the reader takes a chamber text, in words, for a tooltip: "p = 5 бар, t = 300 °C, x не задана"
// or which part is not a number. Shows no message.
QString describeChamberText(const QString& text);
