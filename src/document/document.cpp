#include "document/document.h"

#include "calc/gland.h"
#include "model/shared_view.h"
#include "analyses/cases.h"
#include "routines/control_names.h"

#include <QUndoCommand>
#include <algorithm>
#include <functional>
#include <utility>

namespace {
// An edit that sets one value of the project: `set(value, notify)` puts it in place.
class SetValue : public QUndoCommand {
public:
    SetValue(const QString& text, std::function<void(bool undo, bool notify)> apply,
             QUndoCommand* parent = nullptr)
        : QUndoCommand(text, parent), m_apply(std::move(apply)) {}
    void redo() override {
        m_apply(false, !m_first);
        m_first = false;
    }
    void undo() override { m_apply(true, true); }

private:
    std::function<void(bool, bool)> m_apply;
    bool m_first = true;
};

// One user action that changed several values: its commands, already applied, as one step.
class Batch : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;
    void redo() override {
        if (!std::exchange(m_first, false)) QUndoCommand::redo();
    }

private:
    bool m_first = true;
};

bool sameRecord(const TSealGeometry& a, const TSealGeometry& b) {
    if (a.Stepped != b.Stepped) return false;
    for (int k = 1; k <= 7; ++k)
        if (a.value(k) != b.value(k)) return false;
    return true;
}

// A section's step is named for the one value it changed ("Зазор: ЦВД, переднее уплотнение,
// отсек 3"), or for the section's geometry where it changed several or was stored as it stood.
QString sectionStepName(const TSealGeometry& before, const TSealGeometry& after, const QString& section) {
    static const QString names[8] = {QStringLiteral("Тип уплотнения"),
                                     QStringLiteral("Зазор"),
                                     QStringLiteral("Диаметр вала"),
                                     QStringLiteral("Толщина гребня"),
                                     QStringLiteral("Шаг гребней"),
                                     QStringLiteral("µy"),
                                     QStringLiteral("ky"),
                                     QStringLiteral("Число гребней")};
    std::vector<int> changed;
    if (before.Stepped != after.Stepped) changed.push_back(0);
    for (int k = 1; k <= 7; ++k)
        if (before.value(k) != after.value(k)) changed.push_back(k);
    const QString what = changed.size() == 1 ? names[changed.front()] : QStringLiteral("Геометрия");
    return QStringLiteral("%1: %2").arg(what, section);
}

struct SectionValue {
    TSealGeometry record;
    bool stored = false;
};
} // namespace

Document::Document(QObject* parent) : QObject(parent), m_stack(new QUndoStack(this)) {}

void Document::reset(const Project& project) {
    m_project = project;
    writeSharedState(m_project);
    m_stack->clear();
    m_stack->setClean();
    emit casesChanged();
}

template <class T, class Set> void Document::push(const QString& text, T before, T after, Set set) {
    pushCommand(text,
                [this, before, after, set](bool undo, bool notify) { set(undo ? before : after, notify); });
}

void Document::pushCommand(const QString& text, std::function<void(bool, bool)> set) {
    // The shared state shows the project as it is after every step. A step whose views read it
    // writes it itself before telling them (`showState`).
    auto apply = [this, set = std::move(set)](bool undo, bool notify) {
        set(undo, notify);
        showState();
    };
    if (!m_action) {
        m_stack->push(new SetValue(text, std::move(apply)));
        return;
    }
    // Applied now, as a push would; the step goes on the stack at the end of the action.
    (new SetValue(text, std::move(apply), m_action))->redo();
}

void Document::beginAction(const QString& text) {
    if (m_actionDepth++ == 0) m_action = new Batch(text);
}

void Document::endAction() {
    if (m_actionDepth == 0 || --m_actionDepth > 0) return;
    QUndoCommand* step = std::exchange(m_action, nullptr);
    if (step->childCount() == 0) {
        delete step;
        return;
    }
    // A single change keeps its own name.
    if (step->childCount() == 1) step->setText(step->child(0)->text());
    m_stack->push(step);
}

bool Document::setChamberText(Group group, int chamber, const QString& text) {
    ProjectGroup& g = m_project.group(group);
    if (chamber < 0 || chamber >= int(g.chambers.size()) || g.chambers[chamber].text == text) return false;
    const QString title = controlTitle(group, ControlKind::Field, chamber, g.front);
    // The engineer's own text makes the chamber typed again: a solve never writes over it.
    ChamberNode typed = g.chambers[chamber];
    typed.text = text;
    typed.connection = ChamberConnection::Typed;
    typed.header.clear();
    typed.solved.reset();
    const bool wasGland = g.chambers[chamber].connection != ChamberConnection::Typed;
    push(QStringLiteral("ввод в поле «%1»").arg(title), g.chambers[chamber], typed,
         [this, group, chamber, wasGland](const ChamberNode& value, bool notify) {
             m_project.group(group).chambers[chamber] = value;
             if (notify) emit chamberChanged(group, chamber);
             // The connection changed too: its look, the headers' pipes and the panel follow.
             if (wasGland) emit glandChanged();
         });
    return true;
}

namespace {
// A case's source header or set point that its headers no longer allow goes, and with it an
// override left with nothing to say.
void tidyCaseSources(const std::vector<GlandHeader>& headers, std::vector<LoadCase>& cases) {
    Project alone;
    alone.headers = headers;
    for (LoadCase& c : cases) {
        for (HeaderOverride& o : c.headers) {
            const auto h = std::find_if(headers.begin(), headers.end(), [&](const GlandHeader& x) { return x.id == o.id; });
            if (h != headers.end() && !h->desuperheater) o.desuperheaterT.reset();
        }
        if (sourceFault(projectForCase(alone, c).headers))
            for (HeaderOverride& o : c.headers)
                o.from.reset();
        std::erase_if(c.headers, [](const HeaderOverride& o) {
            return !o.state.p && !o.state.t && !o.state.x && !o.from && !o.desuperheaterT;
        });
    }
}
} // namespace

bool Document::setGland(const std::vector<GlandHeader>& headers,
                        const std::array<std::vector<ChamberNode>, 3>& chambers,
                        const std::optional<Hall>& hall,
                        const std::optional<std::vector<OuterSection>>& outer) {
    struct Gland {
        std::vector<GlandHeader> headers;
        std::array<std::vector<ChamberNode>, 3> chambers;
        std::vector<LoadCase> cases;
        Hall hall;
        std::vector<OuterSection> outer;
    };
    Gland before{m_project.headers, {}, m_project.cases, m_project.hall, m_project.outerSections};
    Gland after{
        headers, {}, m_project.cases, hall.value_or(m_project.hall), outer.value_or(m_project.outerSections)};
    // What would make the saved file unreadable goes with the edit that made it so: a source
    // header removed or made free, and a case's values for a header removed or made free.
    const auto fixed = [&](const QString& id) {
        return std::any_of(headers.begin(), headers.end(), [&](const GlandHeader& h) { return h.id == id && !h.free; });
    };
    for (GlandHeader& h : after.headers)
        if (!h.from.isEmpty() && (h.free || !fixed(h.from))) h.from.clear();
    // A cycle of sources is the panel's to refuse, with its reason, before it gets here.
    if (sourceFault(after.headers)) return false;
    for (LoadCase& c : after.cases)
        std::erase_if(c.headers, [&](const HeaderOverride& o) { return !fixed(o.id); });
    tidyCaseSources(after.headers, after.cases);
    for (Group g : kGroups) {
        before.chambers[int(g)] = m_project.group(g).chambers;
        // Only how each chamber is connected changes here; its text stays the document's.
        after.chambers[int(g)] = before.chambers[int(g)];
        for (std::size_t n = 0; n < after.chambers[int(g)].size() && n < chambers[int(g)].size(); ++n) {
            ChamberNode& c = after.chambers[int(g)][n];
            c.connection = chambers[int(g)][n].connection;
            c.header = chambers[int(g)][n].header;
            c.orifice = chambers[int(g)][n].orifice;
            c.solved = chambers[int(g)][n].solved;
        }
    }
    // An outer section whose outermost chamber no longer has a known pressure goes with the edit
    // that closed it (one undo brings both back).
    Project check;
    check.groups = m_project.groups;
    check.headers = after.headers;
    for (Group g : kGroups)
        check.group(g).chambers = after.chambers[int(g)];
    std::erase_if(after.outer,
                  [&](const OuterSection& o) { return outerSectionFault(check, o).has_value(); });
    if (before.headers == after.headers && before.chambers == after.chambers && before.hall == after.hall &&
        before.outer == after.outer)
        return false;
    push(QStringLiteral("система уплотнений"), before, after, [this](const Gland& value, bool) {
        m_project.headers = value.headers;
        m_project.hall = value.hall;
        m_project.outerSections = value.outer;
        for (Group g : kGroups)
            m_project.group(g).chambers = value.chambers[int(g)];
        m_project.cases = value.cases;
        // The panel's edit is not on the scheme yet: the views are told even on the first redo.
        emit glandChanged();
    });
    return true;
}

bool Document::applySolvedChambers(const std::array<std::vector<ChamberNode>, 3>& chambers) {
    std::array<std::vector<ChamberNode>, 3> before;
    for (Group g : kGroups)
        before[int(g)] = m_project.group(g).chambers;
    if (before == chambers) return false;
    push(QStringLiteral("расчёт системы уплотнений"), before, chambers,
         [this](const std::array<std::vector<ChamberNode>, 3>& value, bool notify) {
             for (Group g : kGroups) {
                 std::vector<ChamberNode>& mine = m_project.group(g).chambers;
                 const std::vector<ChamberNode> old = mine;
                 mine = value[int(g)];
                 for (int n = 0; n < int(mine.size()); ++n)
                     if (n >= int(old.size()) || !(old[n] == mine[n])) emit chamberChanged(g, n);
             }
             emit glandChanged();
             if (notify) emit solveRestored();
         });
    return true;
}

bool Document::sectionMatches(Group group, int section, const TSealGeometry& record, bool stored) const {
    const ProjectGroup& g = m_project.group(group);
    if (section < 0 || section >= int(g.sections.size())) return true;
    const bool documentStored = section < int(g.stored.size()) && g.stored[section];
    return documentStored == stored && sameRecord(g.sections[section], record);
}

bool Document::setSection(Group group, int section, const TSealGeometry& record, bool stored) {
    ProjectGroup& g = m_project.group(group);
    if (sectionMatches(group, section, record, stored)) return false;
    if (int(g.stored.size()) <= section) g.stored.resize(section + 1, false);
    const QString title = controlTitle(group, ControlKind::Button, section, g.front);
    push(sectionStepName(g.sections[section], record, title),
         SectionValue{g.sections[section], g.stored[section]}, SectionValue{record, stored},
         [this, group, section](const SectionValue& value, bool notify) {
             ProjectGroup& pg = m_project.group(group);
             pg.sections[section] = value.record;
             pg.stored[section] = value.stored;
             showState();
             if (notify) emit sectionChanged(group, section);
         });
    return true;
}

bool Document::setInlet(Group group, Seal seal, const InletState& state) {
    ProjectGroup& g = m_project.group(group);
    InletState& inlet = seal == Seal::Front ? g.frontInlet : g.backInlet;
    if (inlet == state) return false;
    push(QStringLiteral("пар перед уплотнением (%1, %2)").arg(groupTitle(group), sealTitle(seal)), inlet,
         state, [this, group, seal](const InletState& value, bool notify) {
             ProjectGroup& pg = m_project.group(group);
             (seal == Seal::Front ? pg.frontInlet : pg.backInlet) = value;
             showState();
             if (notify) emit inletChanged(group, seal);
         });
    return true;
}

bool Document::setProperties(const ProjectProperties& properties) {
    if (m_project.properties == properties) return false;
    push(QStringLiteral("свойства проекта"), m_project.properties, properties,
         [this](const ProjectProperties& value, bool) { m_project.properties = value; });
    return true;
}

bool Document::setCases(const std::vector<LoadCase>& cases, const QString& loadUnit) {
    using Cases = std::pair<std::vector<LoadCase>, QString>;
    const Cases now{m_project.cases, m_project.loadUnit}, next{cases, loadUnit};
    if (now == next) return false;
    push(QStringLiteral("режимы"), now, next, [this](const Cases& value, bool notify) {
        m_project.cases = value.first;
        m_project.loadUnit = value.second;
        if (notify) emit casesChanged();
    });
    return true;
}

bool Document::setTolerances(const std::optional<Tolerances>& tolerances) {
    if (m_project.tolerances == tolerances) return false;
    push(QStringLiteral("допуски"), m_project.tolerances, tolerances,
         [this](const std::optional<Tolerances>& value, bool) { m_project.tolerances = value; });
    return true;
}

bool Document::setDiagnosis(const std::vector<Measurement>& measurements,
                            const std::optional<FitSettings>& fit) {
    using Diagnosis = std::pair<std::vector<Measurement>, std::optional<FitSettings>>;
    const Diagnosis now{m_project.measurements, m_project.fit}, next{measurements, fit};
    if (now == next) return false;
    push(QStringLiteral("измерения"), now, next, [this](const Diagnosis& value, bool) {
        m_project.measurements = value.first;
        m_project.fit = value.second;
    });
    return true;
}

bool Document::applySections(const Project& worn, const QString& what) {
    std::array<std::vector<TSealGeometry>, 3> before, after;
    for (Group g : kGroups) {
        before[int(g)] = m_project.group(g).sections;
        after[int(g)] = worn.group(g).sections;
        after[int(g)].resize(before[int(g)].size());
    }
    bool same = true;
    for (Group g : kGroups)
        for (std::size_t n = 0; n < before[int(g)].size(); ++n)
            same = same && sameRecord(before[int(g)][n], after[int(g)][n]);
    if (same) return false;
    // Not on the screen yet: every redo, the first too, tells the views.
    pushCommand(what, [this, before, after](bool undo, bool) {
        std::vector<std::pair<Group, int>> changed;
        for (Group g : kGroups) {
            std::vector<TSealGeometry>& mine = m_project.group(g).sections;
            const std::vector<TSealGeometry>& value = undo ? before[int(g)] : after[int(g)];
            for (int n = 0; n < int(mine.size()) && n < int(value.size()); ++n)
                if (!sameRecord(mine[n], value[n])) {
                    mine[n] = value[n];
                    changed.push_back({g, n});
                }
        }
        showState();
        for (const auto& [g, n] : changed)
            emit sectionChanged(g, n);
    });
    return true;
}

bool Document::setTurbine(const Project& described) {
    // What the wizard may change once the scheme stands: the chamber counts and groups never.
    struct Cylinders {
        bool single;
        std::array<std::int32_t, 3> counts;
        bool operator==(const Cylinders&) const = default;
    };
    Cylinders before{m_project.singleCylinder, {}}, after{described.singleCylinder, {}};
    for (Group g : kGroups) {
        before.counts[int(g)] = m_project.group(g).cylinders;
        after.counts[int(g)] =
            described.group(g).present ? described.group(g).cylinders : before.counts[int(g)];
    }
    if (before == after) return false;
    push(QStringLiteral("число цилиндров"), before, after, [this](const Cylinders& value, bool) {
        m_project.singleCylinder = value.single;
        for (Group g : kGroups)
            m_project.group(g).cylinders = value.counts[int(g)];
    });
    return true;
}

void Document::showState() const {
    writeSharedState(m_project);
}

bool Document::setLeakageModel(LeakageModel model) {
    if (m_project.leakageModel == model) return false;
    push(QStringLiteral("модель утечки"), m_project.leakageModel, model,
         [this](LeakageModel value, bool notify) {
             m_project.leakageModel = value;
             showState();
             if (notify) emit leakageModelChanged();
         });
    return true;
}
