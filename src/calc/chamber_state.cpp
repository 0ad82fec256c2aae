#include "calc/chamber_state.h"

#include "calc/messages.h"
#include "calc/number_text.h"

void ReadChamberState(const QString& text, double& p, double& t, double& x) {
    if (text.isEmpty()) return;
    double* values[3] = {&p, &t, &x};
    qsizetype position = 0;
    for (double* value : values) {
        QStringView part;
        if (position < text.size()) {
            qsizetype end = text.indexOf(QLatin1Char(';'), position);
            if (end < 0) end = text.size();
            part = QStringView(text).mid(position, end - position);
            position = end + 1;
        } else {
            position = text.size() + 1;
        }
        if (part.isEmpty()) {
            *value = 0;
            continue;
        }
        // One point stands for the separator, whatever the locale's separator is.
        QString withComma;
        if (const qsizetype point = part.indexOf(QLatin1Char('.')); point >= 0) {
            withComma = part.toString();
            withComma[point] = QLatin1Char(',');
            part = withComma;
        }
        if (const auto number = parseFloat(part, QLatin1Char(',')))
            *value = *number;
        else
            showMessage(QStringLiteral("Ошибка ввода данных"));
    }
}
