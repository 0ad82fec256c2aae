/*
 * Reads a finished scheme back into a flat list of items and writes that list out as CSV.
 * readResults walks the present groups of the shared Turbine, so that state must still hold the
 * turbine the scheme was computed for; resultsCsv needs only the list. Cell texts are carried over
 * as the scheme gives them, without parsing. The quoting and joining for both parts of the CSV is
 * done by csvLine through csvField.
 */
#include "project/results.h"

#include "calc/control_names.h"

namespace {
// Left in the back seal also points at the body: both comparisons are then false, hence equal, and
// inward is true.
QString flowWords(Seal seal, FlowMark mark) {
    if (mark == FlowMark::Tie) return QStringLiteral("нет");
    // Right points at the body from the front seal, away from it in the back seal.
    const bool inward = (seal == Seal::Front) == (mark == FlowMark::Right);
    return inward ? QStringLiteral("к корпусу") : QStringLiteral("наружу");
}

} // namespace

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too: a"b;c becomes "a""b;c".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields)
        out << csvField(f);
    return out.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

RunResults readResults(const SchemePort& scheme, const RunMarks& marks, const QList<RunMessage>& messages,
                       LeakageModel model) {
    RunResults results;
    results.model = model;
    results.messages = messages;
    for (Group g : presentGroups(Turbine.get())) {
        const TCylinder* cylinder = groupCylinder(Turbine.get(), g);
        const int F = std::max(frontCount(cylinder), 0), B = std::max(backCount(cylinder), 0);
        const int index = groupPosition(Turbine.get(), g) - 1;
        for (int n = 0; n < F + B; ++n) {
            const Seal seal = n < F ? Seal::Front : Seal::Back;
            // Front columns run towards the body, back columns away from it. With F = 3, section 0
            // is in column 6 and its chamber in 5, section 2 in 2 and its chamber in 1; back
            // section 3 is in column 1 and its chamber in 2, section 4 in 3 and its chamber in 4.
            const int sectionColumn = seal == Seal::Front ? 2 * F - 2 * n : 2 * (n - F) + 1;
            const int chamberColumn = seal == Seal::Front ? sectionColumn - 1 : sectionColumn + 1;
            const QString field = controlName(g, ControlKind::Field, n);
            ResultItem section{g,
                               seal,
                               n,
                               true,
                               scheme.cellText(seal, index, sectionColumn, 0),
                               scheme.cellText(seal, index, sectionColumn, 1),
                               QString(),
                               marks.choked.value(field)};
            // Without a mark the direction stays empty, which differs from a tie, shown as a word
            // of its own.
            if (marks.sections.contains(field))
                section.direction = flowWords(seal, marks.sections.value(field));
            ResultItem chamber{
                g, seal, n, false, QString(), scheme.cellText(seal, index, chamberColumn, 1), QString()};
            if (marks.chambers.contains(field))
                chamber.direction = marks.chambers.value(field) == ChamberMark::Down
                                        ? QStringLiteral("вниз")
                                        : QStringLiteral("вверх");
            // The order matters: runStudy takes the last section of a seal as its outermost.
            results.items << section << chamber;
        }
    }
    return results;
}

QByteArray resultsCsv(const RunResults& results) {
    const bool critical = results.model == LeakageModel::Critical;
    QString text = QStringLiteral("\uFEFF");
    QStringList header{QStringLiteral("Группа"),     QStringLiteral("Уплотнение"), QStringLiteral("Номер"),
                       QStringLiteral("Элемент"),    QStringLiteral("Z, шт."),     QStringLiteral("G, кг/с"),
                       QStringLiteral("Направление")};
    if (critical) header << QStringLiteral("Критический режим");
    text += csvLine(header);
    for (const ResultItem& item : results.items) {
        QStringList row{groupTitle(item.group),
                        item.seal == Seal::Front ? QStringLiteral("переднее") : QStringLiteral("заднее"),
                        QString::number(item.number + 1),
                        item.section ? QStringLiteral("отсек") : QStringLiteral("камера"),
                        item.z,
                        item.g,
                        item.direction};
        // Chambers get an empty cell so that their rows keep the width of the header.
        if (critical)
            row << (item.section ? (item.choked ? QStringLiteral("да") : QStringLiteral("нет")) : QString());
        text += csvLine(row);
    }
    text += QStringLiteral("\r\n") + csvLine({QStringLiteral("Сообщения")});
    for (const RunMessage& m : results.messages)
        text += csvLine({m.where, m.text});
    return text.toUtf8();
}
