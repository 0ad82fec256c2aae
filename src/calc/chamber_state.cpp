#include "calc/chamber_state.h"

#include "calc/messages.h"
#include "calc/number_text.h"

#include <QStringList>

std::array<ChamberValue, 3> splitChamberText(const QString& text) {
    std::array<ChamberValue, 3> values;
    qsizetype position = 0;
    for (ChamberValue& value : values) {
        QStringView part;
        if (position < text.size()) {
            qsizetype end = text.indexOf(QLatin1Char(';'), position);
            if (end < 0) end = text.size();
            part = QStringView(text).mid(position, end - position);
            position = end + 1;
        } else {
            position = text.size() + 1;
        }
        value.text = part.toString();
        if (part.isEmpty()) {
            value.number = 0;
            continue;
        }
        // One point stands for the separator, whatever the locale's separator is.
        QString withComma = value.text;
        if (const qsizetype point = withComma.indexOf(QLatin1Char('.')); point >= 0)
            withComma[point] = QLatin1Char(',');
        value.number = parseFloat(withComma, QLatin1Char(','));
    }
    return values;
}

namespace {
// A run reads the same few texts over and over: each is split and converted once. The slot is
// chosen by the text's storage, which the scheme hands out shared; the text itself decides.
struct ParsedText {
    QString text;
    std::array<std::optional<double>, 3> numbers;
};

const ParsedText& parsed(const QString& text) {
    thread_local std::array<ParsedText, 256> cache;
    ParsedText& slot = cache[(reinterpret_cast<quintptr>(text.constData()) >> 4) % cache.size()];
    if (slot.text.isNull() || slot.text != text) {
        const auto values = splitChamberText(text);
        slot.text = text;
        for (int i = 0; i < 3; ++i)
            slot.numbers[i] = values[i].number;
    }
    return slot;
}
} // namespace

ChamberReading readChamberText(const QString& text) {
    if (text.isEmpty()) return {};
    return {false, parsed(text).numbers};
}

void ReadChamberState(const QString& text, double& p, double& t, double& x) {
    const ChamberReading reading = readChamberText(text); // a copy: a message box may read other texts
    applyReading(reading, p, t, x, [] { showMessage(kInputError); });
}

QString describeChamberText(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("пусто: расчёт возьмёт значения предыдущего чтения");
    const auto values = splitChamberText(text);
    const char* names[3] = {"p", "t", "x"};
    const char* units[3] = {" бар", " °C", ""};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const QString name = QLatin1String(names[i]);
        if (!values[i].number)
            parts << QStringLiteral("%1: «%2» не число").arg(name, values[i].text);
        else if (i > 0 && *values[i].number == 0)
            parts << name + QStringLiteral(" не задана");
        else
            parts << name + QStringLiteral(" = ") + formatEditor(*values[i].number) +
                         QString::fromUtf8(units[i]);
    }
    return parts.join(QStringLiteral(", "));
}
