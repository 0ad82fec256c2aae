/*
 * Lays out a turbine run as one flat list of texts and writes that list as CSV. turbineResults
 * builds the list, pairing each section with the chamber of the same number, and resultsCsv prints
 * it in that order. The numbers are formatted when the list is built, so the CSV shows the same
 * digits as the items. The quoting helpers csvField and csvLine also serve the gland system's CSV.
 */
#include "analyses/results.h"

#include "calc/number_text.h"

#include <cmath>
#include <limits>
#include "routines/control_names.h"

namespace {
QString flowWords(Seal seal, FlowMark mark) {
    if (mark == FlowMark::Tie) return QStringLiteral("нет");
    // Right points at the body from the front seal, away from it in the back seal.
    const bool inward = (seal == Seal::Front) == (mark == FlowMark::Right);
    return inward ? QStringLiteral("к корпусу") : QStringLiteral("наружу");
}

} // namespace

QString csvField(const QString& text) {
    // Text without a special character is returned unquoted. A decimal comma needs no quotes,
    // since the separator is a semicolon.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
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

namespace {
QString chamberWords(ChamberMark mark) {
    return mark == ChamberMark::Down ? QStringLiteral("вниз") : QStringLiteral("вверх");
}
} // namespace

// Chambers are read by the section's number, so a group's result needs at least as many chambers
// as sections. Chambers beyond the last section get no item.
RunResults turbineResults(const Project& project, const TurbineResult& run) {
    RunResults results;
    results.model = run.model;
    for (const ResultMessage& m : run.messages)
        results.messages.append({groupTitle(m.group) + QStringLiteral(", ") + sealTitle(m.seal), m.text});
    for (const GroupResult& r : run.groups) {
        const ProjectGroup& group = project.group(r.group);
        for (int n = 0; n < int(r.sections.size()); ++n) {
            // The front seal holds the first r.front sections: with 3, numbers 0 to 2 are front
            // and 3 onward are back.
            const Seal seal = n < r.front ? Seal::Front : Seal::Back;
            const SectionResult& s = r.sections[n];
            // The stored flags may be fewer than the sections; a section beyond them counts as not
            // stored and its Z cell stays blank.
            const bool stored = n < int(group.stored.size()) && group.stored[n];
            ResultItem section{r.group,
                               seal,
                               n,
                               true,
                               stored ? formatResult(group.sections[n].FinCount) : QString(),
                               s.computed ? formatResult(s.g) : QString(),
                               s.computed ? flowWords(seal, s.mark) : QString(),
                               s.choked};
            section.signedG = section.g;
            const ChamberResult& c = r.chambers[n];
            // A closed chamber is shown as closed even if it also has a mark; with neither, the
            // direction is blank.
            ResultItem chamber{r.group,
                               seal,
                               n,
                               false,
                               QString(),
                               c.flow ? formatResult(*c.flow) : QString(),
                               c.closed ? QStringLiteral("закрыта") : c.mark ? chamberWords(*c.mark) : QString()};
            // NaN means there is no signed balance; the chamber then falls back on its plain cell
            // text, which may itself be empty.
            const double signedFlow = signedChamberFlow(c);
            chamber.signedG = std::isnan(signedFlow) ? chamber.g : formatResult(signedFlow);
            results.items << section << chamber;
        }
    }
    return results;
}

double signedChamberFlow(const ChamberResult& c) {
    return c.fed ? resultAsShown(*c.fed) : std::numeric_limits<double>::quiet_NaN();
}

QString messagePlace(const Project& project, const ResultMessage& m) {
    const ProjectGroup& group = project.group(m.group);
    // The numbers count from 0 and a negative one means none. The chamber is tested first, so a
    // message that carries both numbers points at the chamber.
    if (m.chamber >= 0) return QStringLiteral("камера %1, «%2»").arg(m.chamber + 1).arg(group.chamberText(m.chamber));
    if (m.section >= 0) return QStringLiteral("отсек %1").arg(m.section + 1);
    return QString();
}

QString messageListText(const Project& project, const ResultMessage& m) {
    const QString place = messagePlace(project, m);
    return place.isEmpty() ? m.text : m.text + QStringLiteral(": ") + place;
}

QByteArray resultsCsv(const RunResults& results) {
    const bool critical = results.model != LeakageModel::Method; // a model that chokes
    // The byte-order mark has to be the very first character, so the text starts with it and
    // everything else is appended.
    QString text = QStringLiteral("\uFEFF");
    QStringList header{QStringLiteral("Группа"),     QStringLiteral("Уплотнение"), QStringLiteral("Номер"),
                       QStringLiteral("Элемент"),    QStringLiteral("Z, шт."),
                       QStringLiteral("G, кг/с (камера: + подвод, − отвод)"),
                       QStringLiteral("Направление")};
    if (critical) header << QStringLiteral("Критический режим");
    text += csvLine(header);
    for (const ResultItem& item : results.items) {
        QStringList row{groupTitle(item.group),
                        item.seal == Seal::Front ? QStringLiteral("переднее") : QStringLiteral("заднее"),
                        QString::number(item.number + 1),
                        item.section ? QStringLiteral("отсек") : QStringLiteral("камера"),
                        item.z,
                        item.signedG,
                        item.direction};
        // A chamber gets a blank cell here, so that under a model that chokes every item's row has
        // the same eight fields as the title row.
        if (critical)
            row << (item.section ? (item.choked ? QStringLiteral("да") : QStringLiteral("нет")) : QString());
        text += csvLine(row);
    }
    // The messages form a second block with rows of their own: the place and the text, two fields
    // instead of the table's columns. The heading is written even when there are no messages.
    text += QStringLiteral("\r\n") + csvLine({QStringLiteral("Сообщения")});
    for (const RunMessage& m : results.messages)
        text += csvLine({m.where, m.text});
    return text.toUtf8();
}
