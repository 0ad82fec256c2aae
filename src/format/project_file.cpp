/*
 * Turns a Project into indented JSON and JSON text back into a Project, refusing with a Russian
 * message what the format does not allow. Reading goes from readProjectFile through parseProject:
 * Qt parses the text, checkStrict scans the bytes again, and readProject fills the Project part by
 * part, later parts being checked against earlier ones. A reader that meets a fault throws
 * Invalid, which parseProject turns into the result's error; meanwhile the thread-local
 * readingText lets failAt name the line and column. writeProject mirrors the readers, so a new key
 * belongs in the list of known keys, in its reader and in the writer.
 */
#include "format/project_file.h"

#include "calc/geometry_rules.h"
#include "calc/gland.h"
#include "calc/number_text.h"

#include "analyses/cases.h"
#include "analyses/diagnosis.h"
#include "format/file_io.h"
#include "analyses/tolerance.h"
#include "routines/control_names.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
const char* const kFormat = "sealcalc-project";
// The order is the field numbering of TSealGeometry::value(k): name k - 1 belongs to field k, so
// "clearance" is field 1 and "finCount" field 7. The readers, geometryJson and the positions of
// geometry faults go by it; reordering the names would load existing files into the wrong fields.
const char* const kGeometryKeys[7] = {"clearance", "shaftDiameter", "finThickness", "finPitch", "muY",
                                      "kY",        "finCount"};

// Thrown inside the reader; becomes the error of the result.
struct Invalid {
    // The finished Russian message, with line and column already in it when it came through
    // failAt. parseProject returns it unchanged.
    QString what;
};

// Since it does not return, callers test and then go on without an else: after `if (!v) fail(...)`
// the value is known to be there. The half-filled Project is dropped as the exception leaves
// readProject, so a reader has nothing to undo before failing.
[[noreturn]] void fail(const QString& what) {
    throw Invalid{what};
}

// A name from the file, as a message quotes it: a huge key must not make a huge message.
QString quoted(const QString& name) {
    // A name of 80 characters is shown whole; one of 81 is cut to its first 80 and an ellipsis.
    constexpr int kLongest = 80;
    return QLatin1Char('"') + (name.size() > kLongest ? name.left(kLongest) + QChar(0x2026) : name) +
           QLatin1Char('"');
}

// The same text is the group's key in the file; groupOfPrefix is the way back from a key to the
// group.
QString groupName(Group g) {
    return QLatin1String(groupPrefix(g));
}

// An absent key arrives as an undefined value, which is no object either, so a missing part and
// one of the wrong type end in the same message.
QJsonObject objectAt(const QJsonValue& v, const QString& where) {
    if (!v.isObject()) fail(QStringLiteral("%1 должно быть объектом").arg(where));
    return v.toObject();
}

// For required numbers: absent and null are faults here, while optionalNumberAt takes both as "not
// given". The message carries no position, because this goes through fail and not failAt.
double numberAt(const QJsonValue& v, const QString& where) {
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        fail(QStringLiteral("%1 должно быть числом").arg(where));
    return v.toDouble();
}

std::int32_t wholeAt(const QJsonValue& v, const QString& where, double lo, double hi) {
    // Anything but a number becomes NaN. Comparisons with NaN are false, so the negated range test
    // below refuses it without a branch of its own.
    const double d = v.isDouble() ? v.toDouble() : NAN;
    // The range is tested before the cast, since converting a double that does not fit into int32
    // is undefined. With bounds 1 and 100, the values 0 and 101 fail the range, and 2.5 passes it
    // but differs from its floor.
    if (!(d >= lo && d <= hi) || std::floor(d) != d)
        fail(QStringLiteral("%1 должно быть целым числом от %2 до %3")
                 .arg(where)
                 .arg(lo, 0, 'f', 0)
                 .arg(hi, 0, 'f', 0));
    return static_cast<std::int32_t>(d);
}

// The groups present in the file; data for any other key is an error.
void checkGroupKeys(const QJsonObject& o, const Project& p, const QString& section) {
    // Once this returns, groupOfPrefix has a value for every key of `o` and that group is present.
    // eachGroup relies on it when it dereferences the result without a test.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const auto g = groupOfPrefix(it.key());
        if (!g) fail(QStringLiteral("в \"%1\" неизвестная группа %2").arg(section, quoted(it.key())));
        if (!p.groups[int(*g)].present)
            fail(QStringLiteral("в \"%1\" есть группа %2, которой нет в \"groups\"").arg(section, it.key()));
    }
}

ProjectGroup readGroup(Group g, const QJsonValue& value) {
    const QString where = QStringLiteral("группа %1").arg(groupName(g));
    const QJsonObject o = objectAt(value, where);
    ProjectGroup group;
    group.present = true;
    // A missing or non-string "flow" becomes an empty string, matches none of the three names and
    // gets the same error as a misspelt one.
    const QString flow = o.value("flow").toString();
    if (flow == QLatin1String("single"))
        group.flow = FlowType::Single;
    else if (flow == QLatin1String("double"))
        group.flow = FlowType::Double;
    else if (flow == QLatin1String("loop"))
        group.flow = FlowType::Loop;
    else
        fail(QStringLiteral(
                 "у группы %1 неизвестный тип потока \"flow\" (нужен \"single\", \"double\" или \"loop\")")
                 .arg(groupName(g)));
    // Optional: without the key the group keeps the count ProjectGroup starts with. The bounds are
    // those of the type, so they guard the conversion and do not judge the number.
    if (o.contains("cylinders"))
        group.cylinders =
            wholeAt(o.value("cylinders"), where + QStringLiteral(": \"cylinders\""), INT32_MIN, INT32_MAX);
    // Each count is from 1 to 100, which also bounds the vectors sized from them below: a group
    // has at most 200 chambers whatever the file says.
    auto count = [&](const char* key) {
        return wholeAt(o.value(QLatin1String(key)),
                       QStringLiteral("у группы %1 число камер \"%2\"").arg(groupName(g), key), 1, 100);
    };
    // A double-flow group has two equal ends and the file gives one count for both: "end": 3 makes
    // front and back 3 each, six chambers in all. writeProject counts on this equality when it
    // writes the front count alone as "end".
    if (group.flow == FlowType::Double) {
        group.front = group.back = count("end");
    } else {
        group.front = count("front");
        group.back = count("back");
    }
    // The three vectors get one slot per chamber and keep that length; the later readers fill them
    // by index. The front end comes first: with front 4 and back 3 there are 7 slots, and sections
    // 0 to 3 are the front ones, as geometryWarnings reads them.
    const int sections = group.front + group.back;
    group.chambers.assign(sections, ChamberNode{});
    group.sections.assign(sections, TSealGeometry{});
    group.stored.assign(sections, false);
    return group;
}

// The file keeps t and x as numbers, 0 for "not given", so that older copies of the program read it.
InletState readInlet(const QJsonValue& v, const QString& where) {
    // A key left out keeps what TSteamState starts with. inletState turns the three numbers into
    // the form the project holds, and writeProject goes back through steamState.
    TSteamState s;
    if (v.isUndefined() || v.isNull()) return inletState(s);
    const QJsonObject o = objectAt(v, where);
    if (o.contains("p")) s.P = numberAt(o.value("p"), where + QStringLiteral(": \"p\""));
    if (o.contains("t")) s.T = numberAt(o.value("t"), where + QStringLiteral(": \"t\""));
    if (o.contains("x")) s.X = numberAt(o.value("x"), where + QStringLiteral(": \"x\""));
    return inletState(s);
}

QJsonArray arrayFor(const QJsonValue& v, const QString& where, int limit, const QString& what) {
    if (!v.isArray()) fail(QStringLiteral("%1 должно быть массивом").arg(where));
    const QJsonArray a = v.toArray();
    // A longer array is refused because the callers use the entry's number as an index into the
    // group's vectors. A shorter one is accepted, and the slots past its end keep their initial
    // values.
    if (a.size() > limit)
        fail(
            QStringLiteral("%1: %2 записей, а %3 в группе %4").arg(where).arg(a.size()).arg(what).arg(limit));
    return a;
}

// The text being read, for the line and column of a fault found after parsing.
thread_local const QByteArray* readingText = nullptr;

std::pair<int, int> lineAndColumn(const QByteArray& text, int offset);

// Where the key at the end of `path` stands in the text (array elements by their index); the
// nearest enclosing key found when it is not there.
int offsetOfKey(const QByteArray& text, const QStringList& path) {
    // One open object or array. In an object `key` is the key whose value is being passed, in an
    // array `index` is the element's number from 0; the frames from the outermost inwards
    // therefore spell the path of the current place.
    struct Frame {
        bool object;
        bool expectKey;
        QString key;
        int index;
    };
    std::vector<Frame> stack;
    // Stays 0, the start of the text, when not even the first step of the path is found. An array
    // element has no key of its own, so a path ending in one, such as "cases", "0", gives the
    // place of "cases".
    int best = 0;
    size_t bestDepth = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            stack.push_back({c == '{', c == '{', QString(), 0});
        } else if (c == '}' || c == ']') {
            if (!stack.empty()) stack.pop_back();
        } else if (c == ',') {
            if (!stack.empty()) {
                if (stack.back().object)
                    stack.back().expectKey = true;
                else
                    ++stack.back().index;
            }
        } else if (c == '"') {
            // The opening quote is the offset reported. The whole string is consumed here, whether
            // key or value, so braces, brackets and commas inside it are not taken for structure.
            const int start = i;
            QByteArray raw;
            for (++i; i < n && text[i] != '"'; ++i) {
                // A backslash takes the next character along, so an escaped quote does not end the
                // string.
                if (text[i] == '\\' && i + 1 < n) raw += text[i++];
                raw += text[i];
            }
            // A string that is a value or an array element ends here: just the first string after
            // an opening brace or after a comma in an object is a key.
            if (stack.empty() || !stack.back().object || !stack.back().expectKey) continue;
            stack.back().expectKey = false;
            stack.back().key = QJsonDocument::fromJson("[\"" + raw + "\"]").array().first().toString();
            // How much of the path this key's place matches.
            size_t depth = 0;
            // Compares the open levels with the path from the outermost inwards and stops at the
            // first that differs.
            while (depth < stack.size() && depth < size_t(path.size()) &&
                   (stack[depth].object ? stack[depth].key : QString::number(stack[depth].index)) ==
                       path[depth])
                ++depth;
            // A depth equal to the number of open levels means that this key itself lies on the
            // path and is not a namesake elsewhere. In {"a":{"b":1}} with the path a, b, the key
            // at offset 1 matches one level and is kept as the best so far; the key at offset 6
            // matches both, the whole path, and is returned.
            if (depth == stack.size() && depth > bestDepth) {
                best = start;
                bestDepth = depth;
                if (depth == size_t(path.size())) return best;
            }
        }
    }
    return best;
}

[[noreturn]] void failAt(const QStringList& path, const QString& what) {
    // readingText is set by parseProject for the length of one read; without it the message goes
    // out with no position.
    if (!readingText) fail(what);
    // The text is scanned for the place only when a fault has been found, so a file without faults
    // costs nothing here.
    const auto [line, column] = lineAndColumn(*readingText, offsetOfKey(*readingText, path));
    fail(QStringLiteral("в строке %1, столбце %2: %3").arg(line).arg(column).arg(what));
}


// A key the format does not know is refused: a misspelt one would silently leave its default.
void refuseUnknownKeys(const QJsonValue& value, const QStringList& at, std::initializer_list<const char*> known,
                       const QString& where) {
    if (!value.isObject()) return; // said by its reader
    const QJsonObject o = value.toObject();
    // QJsonObject keeps its keys sorted, so with several unknown keys the first in sorted order is
    // reported, which need not be the first in the text.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == QLatin1String(k); }))
            continue;
        QStringList names;
        for (const char* k : known)
            names << QLatin1String(k);
        failAt(at + QStringList{it.key()}, QStringLiteral("%1: неизвестный ключ %2 (нужны %3)")
                                               .arg(where, quoted(it.key()), names.join(QStringLiteral(", "))));
    }
}

// The highest pressure the property formulation covers, bar.
constexpr double kHighestPressure = 1000;
// A radial clearance no shaft end has, mm.
constexpr double kLargestClearance = 100;

// A number where given: {"key": number}; nothing where absent or null.
std::optional<double> optionalNumberAt(const QJsonObject& o, const char* key, const QStringList& at, const QString& what) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        failAt(at + QStringList{QLatin1String(key)},
               QStringLiteral("%1: \"%2\" должно быть числом").arg(what, QLatin1String(key)));
    return v.toDouble();
}

// {"t": °C, "waterT": °C}, both required, checked at the header's pressure `p` (bar).
Desuperheater readDesuperheater(const QJsonValue& value, const QStringList& at, const QString& what, double p) {
    if (!value.isObject())
        failAt(at, QStringLiteral("%1: \"desuperheater\" должно быть объектом {\"t\", \"waterT\"}").arg(what));
    const QJsonObject o = value.toObject();
    refuseUnknownKeys(o, at, {"t", "waterT"}, what + QStringLiteral(", охладитель"));
    Desuperheater d;
    // Binds each key to the field it fills. A missing key cannot be pointed at, so that fault is
    // placed at the cooler itself.
    for (const auto& [key, target] : {std::pair{"t", &d.t}, std::pair{"waterT", &d.waterT}}) {
        const auto v = optionalNumberAt(o, key, at, what + QStringLiteral(", охладитель"));
        if (!v) failAt(at, QStringLiteral("%1: у охладителя нет \"%2\"").arg(what, QLatin1String(key)));
        *target = *v;
    }
    // The check needs both temperatures and the pressure, hence after the loop. `water` says which
    // of the two temperatures is at fault and so which key the position goes to.
    if (const auto fault = desuperheaterFault(p, d))
        failAt(at + QStringList{fault->water ? "waterT" : "t"}, QStringLiteral("%1: %2").arg(what, fault->text));
    return d;
}

// {"t": °C}: the outlet of a fixed header's gland condenser.
void readCondenser(const QJsonValue& value, const QStringList& at, const QString& what, GlandHeader& h) {
    if (value.isUndefined() || value.isNull()) return;
    if (h.free) failAt(at, QStringLiteral("%1: у свободного коллектора нет конденсатора").arg(what));
    if (!value.isObject())
        failAt(at, QStringLiteral("%1: \"condenser\" должно быть объектом {\"t\"}").arg(what));
    const QJsonObject o = value.toObject();
    const QString part = what + QStringLiteral(", конденсатор");
    refuseUnknownKeys(o, at, {"t"}, part);
    const auto t = optionalNumberAt(o, "t", at, part);
    if (!t) failAt(at, QStringLiteral("%1: у конденсатора нет \"t\"").arg(what));
    // A fixed header has its pressure by now: readGland refuses one without "p" before it calls
    // readHeaderSource, and free headers were refused above. The 0 is just what value_or needs.
    if (const auto fault = condenserFault(h.p.value_or(0), *t))
        failAt(at + QStringList{"t"}, QStringLiteral("%1: %2").arg(what, *fault));
    h.condenserT = *t;
}

// "hall": {"p": bar a, "t": °C}, each optional.
Hall readHall(const QJsonValue& value, const QStringList& at) {
    Hall hall;
    if (value.isUndefined() || value.isNull()) return hall;
    if (!value.isObject()) failAt(at, QStringLiteral("\"hall\" должно быть объектом {\"p\", \"t\"}"));
    const QJsonObject o = value.toObject();
    const QString what = QStringLiteral("машинный зал");
    refuseUnknownKeys(o, at, {"p", "t"}, what);
    // What is left out keeps the value Hall starts with: {"p": 1} sets the pressure alone.
    hall.p = optionalNumberAt(o, "p", at, what).value_or(hall.p);
    hall.t = optionalNumberAt(o, "t", at, what).value_or(hall.t);
    // hallFault judges the two values together and does not name a key, so the position goes to
    // "p" when the file gives it and to "t" otherwise.
    if (const auto fault = hallFault(hall)) failAt(at + QStringList{o.contains("p") ? "p" : "t"}, *fault);
    return hall;
}

// A section's geometry record: {"stepped", "clearance", ...}, every value a number, and (for the
// sections the file adds to the turbine's) none of them breaking the geometry's rules.
TSealGeometry readOuterGeometry(const QJsonValue& value, const QStringList& at, const QString& what) {
    if (!value.isObject()) failAt(at, QStringLiteral("%1 должен быть объектом").arg(what));
    const QJsonObject o = value.toObject();
    refuseUnknownKeys(o, at,
                      {"stepped", kGeometryKeys[0], kGeometryKeys[1], kGeometryKeys[2], kGeometryKeys[3],
                       kGeometryKeys[4], kGeometryKeys[5], kGeometryKeys[6]},
                      what);
    TSealGeometry r;
    const QJsonValue stepped = o.value("stepped");
    if (!stepped.isUndefined() && !stepped.isBool())
        failAt(at + QStringList{"stepped"},
               QStringLiteral("%1: \"stepped\" должно быть true или false").arg(what));
    // Absent means false: the test above lets an undefined value through, and toBool gives false
    // for it.
    r.Stepped = stepped.toBool();
    // A key left out or null becomes 0 and is then judged by outerGeometryFaults just as a written
    // 0 would be.
    for (int k = 1; k <= 7; ++k)
        r.value(k) = optionalNumberAt(o, kGeometryKeys[k - 1], at, what).value_or(0);
    // The magnitude is compared, so a large negative number is stopped here as well; exactly 100
    // passes. readProject puts the same limit on the turbine's own sections.
    if (std::fabs(r.Clearance) > kLargestClearance)
        failAt(at + QStringList{QLatin1String(kGeometryKeys[0])},
               QStringLiteral("%1: зазор больше любого возможного (не больше %2 мм)")
                   .arg(what)
                   .arg(kLargestClearance));
    // failAt throws in the first pass, so one fault is reported although the call may give
    // several. Fields are numbered from 1, hence the - 1 for the key.
    for (const GeometryFault& fault : outerGeometryFaults(r))
        failAt(at + QStringList{QLatin1String(kGeometryKeys[fault.field - 1])},
               QStringLiteral("%1: %2").arg(what, fault.rule));
    return r;
}

// "outerSections": {"CND": {"front": {geometry}, "back": {...}}, ...}: each seal's section to the
// hall. Its outermost chamber must have a known pressure: typed, or on a fixed header.
void readOuterSections(const QJsonValue& value, const QStringList& at, Project& p) {
    if (value.isUndefined() || value.isNull()) return;
    if (!value.isObject()) failAt(at, QStringLiteral("\"outerSections\" должно быть объектом"));
    const QJsonObject groups = value.toObject();
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QStringList here = at + QStringList{it.key()};
        const auto g = groupOfPrefix(it.key());
        if (!g || !p.groups[int(*g)].present)
            failAt(here, QStringLiteral("в \"outerSections\" группа %1, которой нет в \"groups\"")
                             .arg(quoted(it.key())));
        if (!it.value().isObject())
            failAt(here,
                   QStringLiteral("концевые отсеки группы %1 должны быть объектом {\"front\", \"back\"}")
                       .arg(it.key()));
        refuseUnknownKeys(it.value(), here, {"front", "back"},
                          QStringLiteral("концевые отсеки группы %1").arg(it.key()));
        const QJsonObject seals = it.value().toObject();
        // Going through the seals by name puts front before back in p.outerSections whatever the
        // order in the file. A seal that is not named gets no outer section.
        for (const Seal seal : {Seal::Front, Seal::Back}) {
            const char* key = seal == Seal::Front ? "front" : "back";
            if (!seals.contains(QLatin1String(key))) continue;
            const QStringList place = here + QStringList{QLatin1String(key)};
            const QString what =
                QStringLiteral("%1, %2, концевой отсек").arg(groupTitle(*g), sealTitle(seal));
            OuterSection outer{*g, seal, readOuterGeometry(seals.value(QLatin1String(key)), place, what)};
            // The seal's chamber and its header are looked up in `p`, so the chamber texts, the
            // headers and the connections must be there already. readProject reads "chambers"
            // before "gland", and readGland calls this function last.
            if (const auto fault = outerSectionFault(p, outer))
                failAt(place, QStringLiteral("%1: %2").arg(what, *fault));
            p.outerSections.push_back(outer);
        }
    }
}

// A header's "from", "desuperheater" and "limits".
void readHeaderSource(const QJsonObject& o, const QStringList& here, GlandHeader& h) {
    const QString what = QStringLiteral("коллектор %1").arg(quoted(h.id));
    const QJsonValue from = o.value("from");
    if (!from.isUndefined() && !from.isNull()) {
        if (!from.isString() || from.toString().isEmpty())
            failAt(here + QStringList{"from"},
                   QStringLiteral("%1: \"from\" должно быть обозначением коллектора").arg(what));
        // The id is kept unresolved, since a header may draw from one further down the list.
        // readGland checks the sources with sourceFault once the last header is in.
        h.from = from.toString();
    }
    const QJsonValue cooler = o.value("desuperheater");
    if (!cooler.isUndefined() && !cooler.isNull()) {
        if (h.free)
            failAt(here + QStringList{"desuperheater"},
                   QStringLiteral("%1: у свободного коллектора нет охладителя").arg(what));
        // The cooler is checked at the header's pressure, so "p" has to be read before this
        // function is called. For a fixed header it is present by then, and a free one was refused
        // just above.
        h.desuperheater = readDesuperheater(cooler, here + QStringList{"desuperheater"}, what, h.p.value_or(0));
    }
    readCondenser(o.value("condenser"), here + QStringList{"condenser"}, what, h);
    const QJsonValue limits = o.value("limits");
    // This return makes the limits the last part that can be read here: anything added below it
    // would be skipped for a header without limits.
    if (limits.isUndefined() || limits.isNull()) return;
    const QStringList at = here + QStringList{"limits"};
    if (!limits.isObject())
        failAt(at, QStringLiteral("%1: \"limits\" должно быть объектом {\"tMin\", \"tMax\", \"superheatMin\"}").arg(what));
    const QJsonObject l = limits.toObject();
    refuseUnknownKeys(l, at, {"tMin", "tMax", "superheatMin"}, what + QStringLiteral(", пределы"));
    h.limits.tMin = optionalNumberAt(l, "tMin", at, what);
    h.limits.tMax = optionalNumberAt(l, "tMax", at, what);
    h.limits.superheatMin = optionalNumberAt(l, "superheatMin", at, what);
    // Written as a negated >=, so that 0 passes and negative numbers do not.
    if (h.limits.superheatMin && !(*h.limits.superheatMin >= 0))
        failAt(at + QStringList{"superheatMin"},
               QStringLiteral("%1: перегрев \"superheatMin\" не может быть отрицательным").arg(what));
    // Compared only when both are given, and equal limits are allowed: 100 and 100 pass, 120 and
    // 100 fail at "tMax".
    if (h.limits.tMin && h.limits.tMax && *h.limits.tMin > *h.limits.tMax)
        failAt(at + QStringList{"tMax"},
               QStringLiteral("%1: \"tMax\" меньше \"tMin\"").arg(what));
}

void readConnections(const QJsonValue& connections, const QStringList& at, Project& p);

// "tolerances": {"samples", "seed", "distribution", "clearance": {"relative"} or {"mm"}, "wear":
// {"min", "max"}, "muY": {"relative"}, "kY": {"relative"}}.
Tolerances readTolerances(const QJsonValue& value, const Project& p) {
    const QStringList at{QStringLiteral("tolerances")};
    const QString what = QStringLiteral("допуски");
    if (!value.isObject())
        failAt(at, QStringLiteral("\"tolerances\" должно быть объектом"));
    const QJsonObject o = value.toObject();
    refuseUnknownKeys(o, at, {"samples", "seed", "distribution", "clearance", "wear", "muY", "kY"}, what);
    // A key left out below keeps the value Tolerances starts with.
    Tolerances t;
    if (const auto n = optionalNumberAt(o, "samples", at, what)) {
        // The upper bound also keeps the conversion to int within range. 1 and 1000000 pass; 0 and
        // 10.5 do not.
        if (!(*n >= 1 && *n <= 1e6) || std::floor(*n) != *n)
            failAt(at + QStringList{"samples"}, QStringLiteral("допуски: \"samples\" должно быть целым числом от 1 до 1000000"));
        t.samples = int(*n);
    }
    if (const auto s = optionalNumberAt(o, "seed", at, what)) {
        // 2^53 is the bound up to which a double holds every whole number exactly. JSON numbers
        // are read and written as doubles here, so a seed within it comes back the same after
        // saving.
        if (!(*s >= 0 && *s <= 9007199254740992.0) || std::floor(*s) != *s)
            failAt(at + QStringList{"seed"}, QStringLiteral("допуски: \"seed\" должно быть целым числом от 0 до 2^53"));
        t.seed = *s;
    }
    const QJsonValue distribution = o.value("distribution");
    if (!distribution.isUndefined() && !distribution.isNull()) {
        // "uniform" sets nothing and so means the same as an absent key. A value that is no string
        // becomes an empty one and is refused with the misspelt names.
        if (distribution.toString() == QLatin1String("normal"))
            t.distribution = ToleranceDistribution::Normal;
        else if (distribution.toString() != QLatin1String("uniform"))
            failAt(at + QStringList{"distribution"},
                   QStringLiteral("допуски: \"distribution\" должно быть \"uniform\" или \"normal\""));
    }
    // A relative half-width is a share of the value, from 0 up to (not including) 1.
    const auto relative = [&](const char* key, bool mmAllowed) -> std::optional<ToleranceWidth> {
        // An absent or null entry means no tolerance on this quantity, which differs from a width
        // of 0: the first leaves the optional empty, the second fills it.
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        const QStringList here = at + QStringList{QLatin1String(key)};
        const QString part = QStringLiteral("допуски, \"%1\"").arg(QLatin1String(key));
        if (!v.isObject())
            failAt(here, QStringLiteral("%1 должно быть объектом {\"relative\"%2}").arg(part, mmAllowed ? QStringLiteral(" или {\"mm\"}") : QString()));
        const QJsonObject w = v.toObject();
        if (mmAllowed)
            refuseUnknownKeys(w, here, {"relative", "mm"}, part);
        else
            refuseUnknownKeys(w, here, {"relative"}, part);
        if (w.contains("relative") && w.contains("mm"))
            failAt(here + QStringList{"mm"}, QStringLiteral("%1: задайте либо \"relative\", либо \"mm\"").arg(part));
        ToleranceWidth width;
        // The key present chooses the unit and the value read next: {"mm": 0.05} gives mm = true
        // and 0.05, {"relative": 0.1} gives mm = false and 0.1. An empty object counts as relative
        // and then fails for having no value.
        width.mm = w.contains("mm");
        const auto n = optionalNumberAt(w, width.mm ? "mm" : "relative", here, part);
        if (!n) failAt(here, QStringLiteral("%1: нет полуширины допуска").arg(part));
        width.value = *n;
        // At 1 the lower edge of the band would reach zero. With 0.1, a value of 0.5 ranges from
        // 0.45 to 0.55.
        if (!width.mm && !(*n >= 0 && *n < 1))
            failAt(here + QStringList{"relative"}, QStringLiteral("%1: относительная полуширина должна быть от 0 до 1 (не включая 1)").arg(part));
        if (width.mm && !(*n >= 0 && *n <= 100))
            failAt(here + QStringList{"mm"}, QStringLiteral("%1: полуширина в мм должна быть от 0 до 100").arg(part));
        return width;
    };
    t.clearance = relative("clearance", true);
    // The band is checked against the project, and readProject has put the sections and the gland
    // into `p` by the time it asks for the tolerances.
    if (const auto fault = clearanceBandFault(t.clearance, p))
        failAt(at + QStringList{"clearance", "mm"}, QStringLiteral("допуски, \"clearance\": %1").arg(*fault));
    // The bare number is enough for muY and kY: without mm allowed the width can only be relative,
    // and writeProject writes it back under that key.
    if (const auto w = relative("muY", false)) t.muY = w->value;
    if (const auto w = relative("kY", false)) t.kY = w->value;
    const QJsonValue wear = o.value("wear");
    if (!wear.isUndefined() && !wear.isNull()) {
        const QStringList here = at + QStringList{"wear"};
        const QString part = QStringLiteral("допуски, \"wear\"");
        if (!wear.isObject()) failAt(here, QStringLiteral("%1 должно быть объектом {\"min\", \"max\"}").arg(part));
        const QJsonObject w = wear.toObject();
        refuseUnknownKeys(w, here, {"min", "max"}, part);
        t.wearMin = optionalNumberAt(w, "min", here, part);
        t.wearMax = optionalNumberAt(w, "max", here, part);
        // Both ends or no "wear" at all; writeProject likewise writes the pair only when both are
        // set. The tests after this one leave 0 < min <= max <= 100, so {"min": 1, "max": 1.5}
        // passes, and so do two equal ends.
        if (!t.wearMin || !t.wearMax) failAt(here, QStringLiteral("%1: нужны и \"min\", и \"max\"").arg(part));
        if (!(*t.wearMin > 0))
            failAt(here + QStringList{"min"}, QStringLiteral("%1: \"min\" должно быть больше нуля").arg(part));
        if (*t.wearMin > *t.wearMax)
            failAt(here + QStringList{"max"}, QStringLiteral("%1: \"min\" больше \"max\"").arg(part));
        if (!(*t.wearMax <= 100))
            failAt(here + QStringList{"max"}, QStringLiteral("%1: \"max\" не больше 100").arg(part));
    }
    return t;
}

// "gland": {"headers": [{"id", "name", "p", "t", "x", "free", "from", "desuperheater", "limits",
// "condenser"}, ...], "hall", "outerSections", "connections": {"CVD": {"3": "closed", "2": "link"}, ...}},
// chambers numbered from 1 over the group as the studies number them.
void readGland(const QJsonValue& value, Project& p) {
    const QStringList at{QStringLiteral("gland")};
    if (!value.isObject()) failAt(at, QStringLiteral("\"gland\" должно быть объектом"));
    const QJsonObject gland = value.toObject();
    for (auto it = gland.begin(); it != gland.end(); ++it)
        if (it.key() != QLatin1String("headers") && it.key() != QLatin1String("connections") &&
            it.key() != QLatin1String("hall") && it.key() != QLatin1String("outerSections"))
            failAt(at + QStringList{it.key()},
                   QStringLiteral("в \"gland\" неизвестный ключ %1").arg(quoted(it.key())));
    const QJsonValue headers = gland.value("headers");
    // Only an absent key means "no headers"; null is refused here. For an absent one toArray gives
    // an empty array and the loop below does not run.
    if (!headers.isUndefined() && !headers.isArray())
        failAt(at + QStringList{"headers"}, QStringLiteral("\"headers\" должно быть массивом"));
    const QJsonArray list = headers.toArray();
    for (int i = 0; i < list.size(); ++i) {
        // The index goes into the path as text, the form in which offsetOfKey compares array
        // elements. Paths count from 0, messages from 1.
        const QStringList here = at + QStringList{"headers", QString::number(i)};
        if (!list[i].isObject()) failAt(here, QStringLiteral("коллектор %1 должен быть объектом").arg(i + 1));
        const QJsonObject o = list[i].toObject();
        refuseUnknownKeys(
            o, here, {"id", "name", "free", "p", "t", "x", "from", "desuperheater", "limits", "condenser"},
            QStringLiteral("коллектор %1").arg(i + 1));
        GlandHeader h;
        // An id that is missing or no string becomes an empty one, which isHeaderId refuses.
        h.id = o.value("id").toString();
        if (!isHeaderId(h.id))
            failAt(
                here + QStringList{"id"},
                QStringLiteral("\"id\" коллектора %1 должно состоять из 1-32 латинских букв, цифр, \"_\" или "
                               "\"-\" и не быть \"typed\" или \"closed\"")
                    .arg(i + 1));
        // Compared with the headers already taken, so the later of two equal ids is the one
        // reported. Connections, sources and cases find a header by its id, so it must be unique.
        for (const GlandHeader& other : p.headers)
            if (other.id == h.id)
                failAt(here + QStringList{"id"},
                       QStringLiteral("коллектор %1 задан дважды").arg(quoted(h.id)));
        if (o.contains("name") && !o.value("name").isString())
            failAt(here + QStringList{"name"},
                   QStringLiteral("\"name\" коллектора %1 должно быть строкой").arg(quoted(h.id)));
        h.name = o.value("name").toString();
        if (o.contains("free") && !o.value("free").isBool())
            failAt(here + QStringList{"free"},
                   QStringLiteral("\"free\" коллектора %1 должно быть true или false").arg(quoted(h.id)));
        h.free = o.value("free").toBool();
        // An absent value leaves the optional empty and does not turn into 0. That difference lets
        // glandJson leave the key out again on writing.
        for (const auto& [key, target] : {std::pair{"p", &h.p}, std::pair{"t", &h.t}, std::pair{"x", &h.x}}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isUndefined() || v.isNull()) continue;
            if (!v.isDouble() || !std::isfinite(v.toDouble()))
                failAt(here + QStringList{QLatin1String(key)},
                       QStringLiteral("\"%1\" коллектора %2 должно быть числом")
                           .arg(QLatin1String(key), quoted(h.id)));
            *target = v.toDouble();
        }
        // Must stay ahead of readHeaderSource, whose cooler and condenser are checked at this
        // pressure.
        if (!h.free && !h.p)
            failAt(here + QStringList{"id"},
                   QStringLiteral("у коллектора %1 нет давления \"p\" (или он должен быть \"free\": true)")
                       .arg(quoted(h.id)));
        if (!h.free && h.p && !(*h.p > 0 && *h.p <= kHighestPressure))
            failAt(here + QStringList{"p"},
                   QStringLiteral("давление коллектора %1 должно быть больше нуля и не больше %2 бар")
                       .arg(quoted(h.id))
                       .arg(kHighestPressure));
        // The steam of a free header is judged without a pressure, even if the file gives one. The
        // position goes to "x" when there is one, to "t" otherwise.
        if (const auto fault = headerSteamFault(h.free ? std::nullopt : h.p, h.t, h.x))
            failAt(here + QStringList{h.x ? "x" : "t"}, QStringLiteral("коллектор %1: %2").arg(quoted(h.id), *fault));
        readHeaderSource(o, here, h);
        p.headers.push_back(h);
    }
    // Done after the loop because a source may stand later in the list than the header that names
    // it. fault->header is an index into p.headers, which equals the index in the file since each
    // entry was appended in turn.
    if (const auto fault = sourceFault(p.headers))
        failAt(at + QStringList{"headers", QString::number(fault->header), "from"},
               QStringLiteral("коллектор %1: %2").arg(quoted(p.headers[fault->header].id), fault->text));
    p.hall = readHall(gland.value("hall"), at + QStringList{"hall"});
    // The order matters: a connection names a header, so the headers come first, and an outer
    // section depends on how its chamber is connected, so the connections come before the outer
    // sections.
    readConnections(gland.value("connections"), at, p);
    readOuterSections(gland.value("outerSections"), at + QStringList{"outerSections"}, p);
}

// A chamber's connection: "typed", "closed" or a header's id, or {"header": id, "orifice": {"area"
// (mm²), "cd"}} for a pipe with a resistance ({"header": id} alone is the id). Its target.
QString connectionTarget(const QJsonValue& value, const QStringList& at, const QString& chamber, const QString& group,
                         ChamberNode& node) {
    // A plain string is handed back unexamined; readConnections tells "typed", "closed" and the
    // ids apart and refuses the rest.
    if (value.isString()) return value.toString();
    if (!value.isObject())
        failAt(at, QStringLiteral("подключение камеры %1 группы %2 должно быть строкой (\"typed\", \"closed\" или "
                                  "обозначение коллектора) или объектом {\"header\", \"orifice\"}")
                       .arg(chamber, group));
    const QString what = QStringLiteral("камера %1 группы %2").arg(chamber, group);
    const QJsonObject o = value.toObject();
    refuseUnknownKeys(o, at, {"header", "orifice"}, what);
    // When "header" is missing there is no key to point at, so the position is that of the
    // chamber.
    if (!o.value("header").isString() || o.value("header").toString().isEmpty())
        failAt(o.contains("header") ? at + QStringList{"header"} : at,
               QStringLiteral("%1: \"header\" должно быть обозначением коллектора").arg(what));
    const QJsonValue orifice = o.value("orifice");
    if (!orifice.isUndefined() && !orifice.isNull()) {
        const QStringList here = at + QStringList{"orifice"};
        const QString part = what + QStringLiteral(", дроссель");
        if (!orifice.isObject()) failAt(here, QStringLiteral("%1: \"orifice\" должно быть объектом {\"area\", \"cd\"}").arg(what));
        refuseUnknownKeys(orifice, here, {"area", "cd"}, part);
        Orifice d;
        // Both numbers are required once an orifice is given.
        for (const auto& [k, target] : {std::pair{"area", &d.area}, std::pair{"cd", &d.cd}}) {
            const auto v = optionalNumberAt(orifice.toObject(), k, here, part);
            if (!v) failAt(here, QStringLiteral("%1: нет \"%2\"").arg(part, QLatin1String(k)));
            *target = *v;
        }
        // Which key to point at is read from the message: one that contains «площадь» is about the
        // area, another about "cd". Rewording the texts of orificeFault can therefore move the
        // reported position.
        if (const auto fault = orificeFault(d))
            failAt(here + QStringList{fault->contains(QStringLiteral("площадь")) ? "area" : "cd"},
                   QStringLiteral("%1: %2").arg(what, *fault));
        // Written straight into the chamber, before its target is known to exist. If the target
        // turns out unknown, the exception discards the whole project with it.
        node.orifice = d;
    }
    const QString target = o.value("header").toString();
    // The two words are meant for the plain string form. In the object form the pipe must lead to
    // a header, and isHeaderId keeps headers from bearing these names.
    if (target == QLatin1String("typed") || target == QLatin1String("closed"))
        failAt(at + QStringList{"header"}, QStringLiteral("%1: \"header\" должно быть обозначением коллектора").arg(what));
    return target;
}

void readConnections(const QJsonValue& connections, const QStringList& at, Project& p) {
    // Without the key the chambers keep the connection ChamberNode starts with. null is not taken
    // for absent and is refused below.
    if (connections.isUndefined()) return;
    if (!connections.isObject())
        failAt(at + QStringList{"connections"}, QStringLiteral("\"connections\" должно быть объектом"));
    const QJsonObject groups = connections.toObject();
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QStringList here = at + QStringList{"connections", it.key()};
        const auto g = groupOfPrefix(it.key());
        if (!g || !p.groups[int(*g)].present)
            failAt(here, QStringLiteral("в \"connections\" группа %1, которой нет в \"groups\"")
                             .arg(quoted(it.key())));
        if (!it.value().isObject())
            failAt(here, QStringLiteral("подключения группы %1 должны быть объектом").arg(it.key()));
        ProjectGroup& group = p.groups[int(*g)];
        const QJsonObject chambers = it.value().toObject();
        for (auto c = chambers.begin(); c != chambers.end(); ++c) {
            const QStringList key = here + QStringList{c.key()};
            bool number = false;
            const int n = c.key().toInt(&number);
            // The number must be spelled as QString::number spells it, so "03" is refused and one
            // chamber cannot be given under two different keys. In a group of 5 chambers "1" to
            // "5" pass, and "3" is element 2 of the vector.
            if (!number || n < 1 || n > int(group.chambers.size()) || c.key() != QString::number(n))
                failAt(key, QStringLiteral("у группы %1 нет камеры %2 (камеры от 1 до %3)")
                                .arg(it.key(), quoted(c.key()))
                                .arg(group.chambers.size()));
            ChamberNode& node = group.chambers[n - 1];
            // A chamber connected by a plain string has no orifice; connectionTarget fills it for
            // the object form alone.
            node.orifice.reset();
            const QString target = connectionTarget(c.value(), key, c.key(), it.key(), node);
            if (target == QLatin1String("typed")) {
                node.connection = ChamberConnection::Typed;
            } else if (target == QLatin1String("closed")) {
                node.connection = ChamberConnection::Closed;
            } else if (std::any_of(p.headers.begin(), p.headers.end(),
                                   [&](const GlandHeader& h) { return h.id == target; })) {
                // The id is stored only after it was found in p.headers, which must be complete by
                // now.
                node.connection = ChamberConnection::Header;
                node.header = target;
            } else {
                failAt(key, QStringLiteral("камера %1 группы %2 подключена к неизвестному коллектору %3")
                                .arg(c.key(), it.key(), quoted(target)));
            }
        }
    }
}

// {"p", "t", "x"}, each a number where given.
StateOverride readOverride(const QJsonValue& value, const QStringList& at, const QString& what,
                           const char* keys = "p, t, x") {
    if (!value.isObject()) failAt(at, QStringLiteral("%1 должно быть объектом {\"p\", \"t\", \"x\"}").arg(what));
    StateOverride s;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Points at the optional to fill, and is null for an unknown key. The same pointer tells
        // further down whether the value just read was the pressure.
        std::optional<double>* target = it.key() == QLatin1String("p")   ? &s.p
                                        : it.key() == QLatin1String("t") ? &s.t
                                        : it.key() == QLatin1String("x") ? &s.x
                                                                         : nullptr;
        if (!target)
            failAt(at + QStringList{it.key()},
                   QStringLiteral("%1: неизвестный ключ %2 (нужны %3)").arg(what, quoted(it.key()), QLatin1String(keys)));
        // null is refused here: a case keeps the project's value by leaving the key out.
        if (!it.value().isDouble() || !std::isfinite(it.value().toDouble()))
            failAt(at + QStringList{it.key()}, QStringLiteral("%1: \"%2\" должно быть числом").arg(what, it.key()));
        *target = it.value().toDouble();
        // The pressure range needs nothing but the number itself and is tested at once. How t and
        // x go with a header's pressure is checked in readCases, where the values the case leaves
        // alone are known.
        if (target == &s.p && !(*s.p > 0 && *s.p <= kHighestPressure))
            failAt(at + QStringList{it.key()},
                   QStringLiteral("%1: давление должно быть больше нуля и не больше %2 бар").arg(what).arg(kHighestPressure));
    }
    return s;
}

// {"p", "t", "x", "from", "desuperheater": {"t"}}: what a case changes of a fixed header.
HeaderOverride readHeaderOverride(const QJsonValue& value, const QStringList& at, const QString& what, const QString& id) {
    if (!value.isObject())
        failAt(at, QStringLiteral("%1 должно быть объектом {\"p\", \"t\", \"x\", \"from\", \"desuperheater\"}").arg(what));
    // A copy, from which the two keys special to headers are taken out below. What remains goes to
    // readOverride, which accepts p, t and x and refuses any other key.
    QJsonObject state = value.toObject();
    HeaderOverride o;
    o.id = id;
    if (state.contains("from")) {
        const QJsonValue from = state.take("from");
        if (!from.isString() || from.toString().isEmpty())
            failAt(at + QStringList{"from"}, QStringLiteral("%1: \"from\" должно быть обозначением коллектора").arg(what));
        o.from = from.toString();
    }
    if (state.contains("desuperheater")) {
        const QJsonValue cooler = state.take("desuperheater");
        const QStringList coolerAt = at + QStringList{"desuperheater"};
        if (!cooler.isObject())
            failAt(coolerAt, QStringLiteral("%1: \"desuperheater\" должно быть объектом {\"t\"}").arg(what));
        refuseUnknownKeys(cooler.toObject(), coolerAt, {"t"}, what + QStringLiteral(", охладитель"));
        // "t" may be missing: an empty object leaves desuperheaterT unset, and the case then
        // changes nothing about the cooler.
        o.desuperheaterT = optionalNumberAt(cooler.toObject(), "t", coolerAt, what + QStringLiteral(", охладитель"));
    }
    o.state = readOverride(state, at, what, "p, t, x, from, desuperheater");
    // Only what the case itself gives is compared here. A pressure beside "from" is allowed, as
    // the conflict is about the steam.
    if (o.from && (o.state.t || o.state.x))
        failAt(at + QStringList{"from"},
               QStringLiteral("%1: заданы и пар источника (t, x), и коллектор-источник \"from\"; источник у "
                              "коллектора один")
                   .arg(what));
    return o;
}

// "cases": [{"name", "load", "inlets": {"CVD": {"front": {"p", "t", "x"}}}, "headers": {"seal": {"p"}}}, ...]
void readCases(const QJsonValue& value, Project& p) {
    const QStringList at{QStringLiteral("cases")};
    if (!value.isArray()) failAt(at, QStringLiteral("\"cases\" должно быть массивом режимов"));
    const QJsonArray list = value.toArray();
    QSet<QString> names;
    for (int i = 0; i < list.size(); ++i) {
        const QStringList here = at + QStringList{QString::number(i)};
        if (!list[i].isObject()) failAt(here, QStringLiteral("режим %1 должен быть объектом").arg(i + 1));
        const QJsonObject o = list[i].toObject();
        LoadCase c;
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != QLatin1String("name") && it.key() != QLatin1String("load") &&
                it.key() != QLatin1String("inlets") && it.key() != QLatin1String("headers"))
                failAt(here + QStringList{it.key()},
                       QStringLiteral("в режиме %1 неизвестный ключ %2 (нужны name, load, inlets, headers)")
                           .arg(i + 1)
                           .arg(quoted(it.key())));
        // Trimming serves the test for a blank name alone; the name itself is stored as written.
        if (!o.value("name").isString() || o.value("name").toString().trimmed().isEmpty())
            failAt(here + QStringList{"name"}, QStringLiteral("у режима %1 нет названия \"name\"").arg(i + 1));
        c.name = o.value("name").toString();
        const QString what = QStringLiteral("режим «%1»").arg(c.name);
        // Measurements refer to a case by its name and nothing else, so two cases of one name
        // could not be told apart.
        if (names.contains(c.name))
            failAt(here + QStringList{"name"}, QStringLiteral("%1 задан дважды: названия режимов не повторяются").arg(what));
        names.insert(c.name);
        if (o.contains("load") && !o.value("load").isNull()) {
            if (!o.value("load").isDouble() || !std::isfinite(o.value("load").toDouble()))
                failAt(here + QStringList{"load"}, QStringLiteral("%1: \"load\" должно быть числом").arg(what));
            c.load = o.value("load").toDouble();
        }
        if (o.contains("inlets")) {
            const QStringList inletsAt = here + QStringList{"inlets"};
            if (!o.value("inlets").isObject())
                failAt(inletsAt, QStringLiteral("%1: \"inlets\" должно быть объектом").arg(what));
            const QJsonObject groups = o.value("inlets").toObject();
            for (auto g = groups.begin(); g != groups.end(); ++g) {
                const auto group = groupOfPrefix(g.key());
                // The group must be one the project has, which is why "groups" is read long before
                // "cases".
                if (!group || !p.groups[int(*group)].present)
                    failAt(inletsAt + QStringList{g.key()},
                           QStringLiteral("%1: группы %2 нет в \"groups\"").arg(what, quoted(g.key())));
                if (!g.value().isObject())
                    failAt(inletsAt + QStringList{g.key()},
                           QStringLiteral("%1: состояния перед уплотнениями группы %2 должны быть объектом")
                               .arg(what, g.key()));
                const QJsonObject seals = g.value().toObject();
                for (auto s = seals.begin(); s != seals.end(); ++s) {
                    const bool front = s.key() == QLatin1String("front"), back = s.key() == QLatin1String("back");
                    if (!front && !back)
                        failAt(inletsAt + QStringList{g.key(), s.key()},
                               QStringLiteral("%1: неизвестное уплотнение %2 (нужны front, back)")
                                   .arg(what, quoted(s.key())));
                    // One entry per seal named. A seal the case does not mention gets no entry,
                    // and neither does a group without seals.
                    c.inlets.push_back({*group, front ? Seal::Front : Seal::Back,
                                        readOverride(s.value(), inletsAt + QStringList{g.key(), s.key()},
                                                     QStringLiteral("%1, %2, %3").arg(what, g.key(), s.key()))});
                }
            }
        }
        if (o.contains("headers")) {
            const QStringList headersAt = here + QStringList{"headers"};
            if (!o.value("headers").isObject())
                failAt(headersAt, QStringLiteral("%1: \"headers\" должно быть объектом").arg(what));
            const QJsonObject headers = o.value("headers").toObject();
            for (auto h = headers.begin(); h != headers.end(); ++h) {
                // The project's own header is needed, not just its id: whether it is free or has a
                // cooler decides what the case may say about it.
                const auto known = std::find_if(p.headers.begin(), p.headers.end(),
                                                [&](const GlandHeader& x) { return x.id == h.key(); });
                if (known == p.headers.end())
                    failAt(headersAt + QStringList{h.key()},
                           QStringLiteral("%1: неизвестный коллектор %2").arg(what, quoted(h.key())));
                if (known->free)
                    failAt(headersAt + QStringList{h.key()},
                           QStringLiteral("%1: коллектор %2 свободный, его давление и пар не задаются")
                               .arg(what, quoted(h.key())));
                const QStringList hereHeader = headersAt + QStringList{h.key()};
                const QString whatHeader = QStringLiteral("%1, коллектор %2").arg(what, h.key());
                c.headers.push_back(readHeaderOverride(h.value(), hereHeader, whatHeader, h.key()));
                const HeaderOverride& given = c.headers.back();
                // A case can move the set point of a cooler but not add one: its object takes "t"
                // alone, and the water temperature comes from the project.
                if (given.desuperheaterT && !known->desuperheater)
                    failAt(hereHeader + QStringList{"desuperheater"},
                           QStringLiteral("%1: у коллектора нет охладителя").arg(whatHeader));
                // The header as the case gives it, with what it keeps of the project's.
                LoadCase one;
                // A case may give part of the steam, and that part has to be judged together with
                // the rest. If the project has p 4 and t 200 and the case gives p 3, the state to
                // check is p 3 with t 200. projectForCase does the merging, on a project and a
                // case that hold this one header, so front() is the header wanted.
                one.headers.push_back(given);
                Project alone;
                alone.headers = {*known};
                const GlandHeader atCase = projectForCase(alone, one).headers.front();
                if (const auto fault = headerSteamFault(atCase.p, atCase.t, atCase.x))
                    failAt(hereHeader, QStringLiteral("%1, коллектор %2: %3").arg(what, quoted(h.key()), *fault));
            }
            // Sources link headers to each other, so they are checked again over the full list
            // with the whole case applied, including headers the case does not name. A change to
            // one header can break the source of another.
            Project atCase;
            atCase.headers = p.headers;
            atCase = projectForCase(atCase, c);
            if (const auto fault = sourceFault(atCase.headers))
                failAt(headersAt + QStringList{atCase.headers[fault->header].id},
                       QStringLiteral("%1, коллектор %2: %3")
                           .arg(what, quoted(atCase.headers[fault->header].id), fault->text));
            // What the header's pressure or set point must be is checked at the case's.
            for (const GlandHeader& h : atCase.headers) {
                // Finds what the case says about this header. Headers it leaves alone are skipped
                // on the next line: their condenser and cooler were checked at the project's
                // pressure when the gland was read.
                const auto given = std::find_if(c.headers.begin(), c.headers.end(),
                                                [&](const HeaderOverride& o) { return o.id == h.id; });
                if (h.free || !h.p || given == c.headers.end()) continue;
                const QStringList place = headersAt + QStringList{h.id};
                const QString whatHeader = QStringLiteral("%1, коллектор %2").arg(what, quoted(h.id));
                // A case has no key for the condenser, so a fault here comes from the pressure and
                // is placed at "p".
                if (h.condenserT)
                    if (const auto fault = condenserFault(*h.p, *h.condenserT))
                        failAt(place + QStringList{"p"}, QStringLiteral("%1: %2").arg(whatHeader, *fault));
                // The fault is placed at "desuperheater" when the case gives a set point and the
                // water is not to blame, otherwise at "p". If the case has no "p", offsetOfKey
                // falls back to the header's own key.
                if (h.desuperheater)
                    if (const auto fault = desuperheaterFault(*h.p, *h.desuperheater))
                        failAt(place + QStringList{given->desuperheaterT && !fault->water ? "desuperheater" : "p"},
                               QStringLiteral("%1: %2").arg(whatHeader, fault->text));
            }
        }
        p.cases.push_back(c);
    }
}

// "measurements": [{"case", "quantity", "value", "sigma"}, ...]; a case named must be the
// project's, and the quantity one its solve gives there.
void readMeasurements(const QJsonValue& value, Project& p) {
    const QStringList at{QStringLiteral("measurements")};
    if (!value.isArray()) failAt(at, QStringLiteral("\"measurements\" должно быть массивом измерений"));
    const QJsonArray list = value.toArray();
    // The value is the index from 0 of the measurement that took the pair first, so that the
    // message about a repeat can name it.
    QHash<QString, int> measured; // case and quantity → the measurement
    // Built from the project as read so far, so the cases must already be in `p`.
    UnitProjects units(p);
    for (int i = 0; i < list.size(); ++i) {
        const QStringList here = at + QStringList{QString::number(i)};
        const QString what = QStringLiteral("измерение %1").arg(i + 1);
        if (!list[i].isObject()) failAt(here, QStringLiteral("%1 должно быть объектом").arg(what));
        const QJsonObject o = list[i].toObject();
        refuseUnknownKeys(o, here, {"case", "quantity", "value", "sigma"}, what);
        Measurement m;
        // Absent or null leaves caseName empty: the measurement belongs to no named case. A value
        // of another type is refused, and toVariant is there to show it in the message.
        const QJsonValue c = o.value("case");
        if (!c.isUndefined() && !c.isNull()) {
            if (!c.isString() || !units.hasCase(c.toString()))
                failAt(
                    here + QStringList{"case"},
                    QStringLiteral("%1: неизвестный режим %2").arg(what, quoted(c.toVariant().toString())));
            m.caseName = c.toString();
        }
        const QJsonValue q = o.value("quantity");
        if (!q.isString())
            failAt(here + QStringList{"quantity"}, QStringLiteral("%1: нет величины \"quantity\"").arg(what));
        // The names are asked for the measurement's own case, so the case has to be settled before
        // the quantity.
        if (!units.names(m.caseName).contains(q.toString()))
            failAt(here + QStringList{"quantity"},
                   QStringLiteral("%1: неизвестная величина %2 (нужна величина расчёта, например "
                                  "header.ID.spill или chamber.CVD.3.p)")
                       .arg(what, quoted(q.toString())));
        m.quantity = q.toString();
        // The case name and the quantity joined by a line break make one key. Without a case the
        // first half is empty, which matches no real case because readCases refuses blank names.
        // The same quantity may thus be measured once in each case and once outside them.
        const QString key = m.caseName.value_or(QString()) + QLatin1Char('\n') + m.quantity;
        if (const auto earlier = measured.constFind(key); earlier != measured.constEnd())
            failAt(here + QStringList{"quantity"},
                   QStringLiteral("%1: величина %2 уже измерена в измерении %3; одна величина — одно измерение")
                       .arg(what, quoted(m.quantity))
                       .arg(*earlier + 1));
        measured.insert(key, i);
        const auto v = optionalNumberAt(o, "value", here, what);
        if (!v) failAt(here, QStringLiteral("%1: нет значения \"value\"").arg(what));
        if (const auto fault = measuredValueFault(*v))
            failAt(here + QStringList{"value"}, QStringLiteral("%1: \"value\": %2").arg(what, *fault));
        // Stored only after measuredValueFault has passed it; the same order holds for sigma
        // below.
        m.value = *v;
        const auto sigma = optionalNumberAt(o, "sigma", here, what);
        if (!sigma) failAt(here, QStringLiteral("%1: нет СКО \"sigma\"").arg(what));
        if (!(*sigma > 0))
            failAt(here + QStringList{"sigma"},
                   QStringLiteral("%1: \"sigma\" должно быть больше нуля").arg(what));
        if (const auto fault = measuredSigmaFault(*sigma))
            failAt(here + QStringList{"sigma"}, QStringLiteral("%1: \"sigma\": %2").arg(what, *fault));
        m.sigma = *sigma;
        p.measurements.push_back(m);
    }
}

// "fit": {"parameters": ["wear.CVD.front", ...], "prior": {"value", "sigma"}}.
FitSettings readFit(const QJsonValue& value, const Project& p) {
    const QStringList at{QStringLiteral("fit")};
    const QString what = QStringLiteral("подбор износа");
    if (!value.isObject())
        failAt(at, QStringLiteral("\"fit\" должно быть объектом {\"parameters\", \"prior\"}"));
    const QJsonObject o = value.toObject();
    refuseUnknownKeys(o, at, {"parameters", "prior"}, what);
    FitSettings fit;
    const QJsonValue parameters = o.value("parameters");
    if (!parameters.isArray())
        failAt(at + QStringList{"parameters"},
               QStringLiteral("%1: \"parameters\" должно быть массивом").arg(what));
    const QJsonArray list = parameters.toArray();
    for (int i = 0; i < list.size(); ++i) {
        // A non-string element becomes an empty name; the isString test on the next line refuses
        // it, and the message shows the original value.
        const QString name = list[i].toString();
        if (!list[i].isString() || !wearParameter(p, name))
            failAt(
                at + QStringList{"parameters", QString::number(i)},
                QStringLiteral("%1: %2 не уплотнение проекта (нужно wear.ГРУППА.front или wear.ГРУППА.back)")
                    .arg(what, quoted(list[i].toVariant().toString())));
        // Each parameter may be listed once. The order of the file is kept, and writeProject
        // writes the list back in it.
        if (fit.parameters.contains(name))
            failAt(at + QStringList{"parameters", QString::number(i)},
                   QStringLiteral("%1: %2 указано дважды").arg(what, quoted(name)));
        fit.parameters << name;
    }
    const QJsonValue prior = o.value("prior");
    if (!prior.isUndefined() && !prior.isNull()) {
        const QStringList here = at + QStringList{"prior"};
        const QString part = what + QStringLiteral(", априорное");
        if (!prior.isObject())
            failAt(here,
                   QStringLiteral("%1: \"prior\" должно быть объектом {\"value\", \"sigma\"}").arg(what));
        refuseUnknownKeys(prior.toObject(), here, {"value", "sigma"}, part);
        // Either number may be missing and then keeps what FitSettings starts with, so {"prior":
        // {"sigma": 0.3}} changes the sigma alone.
        if (const auto v = optionalNumberAt(prior.toObject(), "value", here, part)) {
            // The test uses the constants while the message spells the bounds out as text, so the
            // two have to be changed together.
            if (!(*v >= kWearLowest && *v <= kWearHighest))
                failAt(here + QStringList{"value"},
                       QStringLiteral("%1: \"value\" должно быть от 0,2 до 5").arg(part));
            fit.priorValue = *v;
        }
        if (const auto sigma = optionalNumberAt(prior.toObject(), "sigma", here, part)) {
            if (!(*sigma > 0))
                failAt(here + QStringList{"sigma"},
                       QStringLiteral("%1: \"sigma\" должно быть больше нуля").arg(part));
            if (const auto fault = priorSigmaFault(*sigma))
                failAt(here + QStringList{"sigma"}, QStringLiteral("%1: \"sigma\": %2").arg(part, *fault));
            fit.priorSigma = *sigma;
        }
    }
    return fit;
}

Project readProject(const QJsonObject& root) {
    // Format and version are tested before the keys, so that some other JSON file is told it is no
    // project instead of getting a complaint about its first unfamiliar key.
    if (root.value("format").toString() != QLatin1String(kFormat))
        fail(QStringLiteral("нет ключа \"format\" со значением \"%1\"").arg(kFormat));
    // Compared as a number: 1 and 1.0 pass, the string "1" does not.
    if (!root.value("version").isDouble() || root.value("version").toDouble() != 1)
        fail(QStringLiteral("поддерживается только \"version\": 1"));
    refuseUnknownKeys(root, {},
                      {"format", "version", "singleCylinder", "leakageModel", "study", "properties", "groups",
                       "inlets", "chambers", "sections", "gland", "cases", "loadUnit", "tolerances",
                       "measurements", "fit"},
                      QStringLiteral("проект"));
    refuseUnknownKeys(root.value("study"), {QStringLiteral("study")}, {"what", "from", "to", "steps"},
                      QStringLiteral("\"study\""));
    // What each group's parts may hold (their groups are checked where they are read).
    const QJsonObject groupLayouts = root.value("groups").toObject();
    // The keys inside groups, inlets and sections are checked ahead of their readers because this
    // pass knows each path and can name the line; those readers report through fail, without one.
    // Where a part has the wrong type, toObject gives an empty object, the pass finds nothing, and
    // the reader reports the type later.
    for (auto it = groupLayouts.begin(); it != groupLayouts.end(); ++it)
        refuseUnknownKeys(it.value(), {QStringLiteral("groups"), it.key()}, {"flow", "cylinders", "front", "back", "end"},
                          QStringLiteral("группа %1").arg(quoted(it.key())));
    const QJsonObject inletGroups = root.value("inlets").toObject();
    for (auto g = inletGroups.begin(); g != inletGroups.end(); ++g) {
        const QStringList at{QStringLiteral("inlets"), g.key()};
        refuseUnknownKeys(g.value(), at, {"front", "back"}, QStringLiteral("\"inlets\" группы %1").arg(quoted(g.key())));
        for (const char* seal : {"front", "back"})
            refuseUnknownKeys(g.value().toObject().value(QLatin1String(seal)), at + QStringList{QLatin1String(seal)},
                              {"p", "t", "x"},
                              QStringLiteral("\"inlets\" группы %1, \"%2\"").arg(quoted(g.key()), QLatin1String(seal)));
    }
    const QJsonObject sectionGroups = root.value("sections").toObject();
    for (auto g = sectionGroups.begin(); g != sectionGroups.end(); ++g) {
        const QJsonArray records = g.value().toArray();
        // Records are counted from 0 here, in the path and in the message alike. A null record is
        // no object: refuseUnknownKeys passes it over, and it has no clearance to test.
        for (int n = 0; n < records.size(); ++n) {
            const QStringList at{QStringLiteral("sections"), g.key(), QString::number(n)};
            const QString where = QStringLiteral("\"sections\" группы %1: запись %2").arg(quoted(g.key())).arg(n);
            refuseUnknownKeys(records[n], at,
                              {"stepped", kGeometryKeys[0], kGeometryKeys[1], kGeometryKeys[2], kGeometryKeys[3],
                               kGeometryKeys[4], kGeometryKeys[5], kGeometryKeys[6]},
                              where);
            const QJsonValue clearance = records[n].toObject().value(QLatin1String(kGeometryKeys[0]));
            // Exactly 100 passes and 100.5 does not, and the sign makes no difference. A clearance
            // that is no number is left to the section reader below.
            if (clearance.isDouble() && std::fabs(clearance.toDouble()) > kLargestClearance)
                failAt(at + QStringList{QLatin1String(kGeometryKeys[0])},
                       QStringLiteral("%1: зазор %2 мм больше любого возможного (не больше %3 мм)")
                           .arg(where, formatGeneral(clearance.toDouble(), 6, decimalSeparator()))
                           .arg(kLargestClearance));
        }
    }
    Project p;
    if (root.contains("singleCylinder")) {
        if (!root.value("singleCylinder").isBool())
            fail(QStringLiteral("\"singleCylinder\" должно быть true или false"));
        p.singleCylinder = root.value("singleCylinder").toBool();
    }
    if (root.contains("leakageModel")) {
        // A model that is no string becomes an empty one and is refused. "method" sets nothing and
        // so equals leaving the key out.
        const QString model = root.value("leakageModel").toString();
        if (model == QLatin1String("critical"))
            p.leakageModel = LeakageModel::Critical;
        else if (model == QLatin1String("smooth"))
            p.leakageModel = LeakageModel::Smooth;
        else if (model != QLatin1String("method"))
            fail(QStringLiteral("\"leakageModel\" должно быть \"method\", \"critical\" или \"smooth\""));
    }
    if (root.contains("study")) {
        constexpr int kLongestStudyName = 80;
        const QString where = QStringLiteral("\"study\"");
        const QJsonObject o = objectAt(root.value("study"), where);
        StudySettings study;
        const QJsonValue what = o.value("what");
        if (!what.isString() || what.toString().isEmpty() || what.toString().size() > kLongestStudyName)
            fail(QStringLiteral("%1: \"what\" должно быть названием величины").arg(where));
        study.what = what.toString();
        study.from = numberAt(o.value("from"), where + QStringLiteral(": \"from\""));
        study.to = numberAt(o.value("to"), where + QStringLiteral(": \"to\""));
        // A study has at least 2 steps and at most kMaxStudySteps; fractions are refused by
        // wholeAt.
        study.steps = wholeAt(o.value("steps"), where + QStringLiteral(": \"steps\""), 2, kMaxStudySteps);
        p.study = study;
    }
    if (root.contains("properties")) {
        const QStringList at{QStringLiteral("properties")};
        if (!root.value("properties").isObject()) failAt(at, QStringLiteral("\"properties\" должно быть объектом"));
        const QJsonObject o = root.value("properties").toObject();
        // The table serves both as the list of known keys and as the map from key to field: the
        // loop below refuses a key not found in it and writes the value through the pointer of the
        // row it did find. writeProject has a table of its own, so a new field goes into both.
        const std::pair<const char*, QString*> fields[] = {{"turbine", &p.properties.turbine},
                                                           {"organisation", &p.properties.organisation},
                                                           {"author", &p.properties.author},
                                                           {"note", &p.properties.note}};
        for (auto it = o.begin(); it != o.end(); ++it) {
            const auto field = std::find_if(std::begin(fields), std::end(fields),
                                            [&](const auto& f) { return it.key() == QLatin1String(f.first); });
            if (field == std::end(fields))
                failAt(at + QStringList{it.key()},
                       QStringLiteral("в \"properties\" неизвестный ключ %1 (нужны turbine, organisation, author, "
                                      "note)")
                           .arg(quoted(it.key())));
            if (!it.value().isString())
                failAt(at + QStringList{it.key()},
                       QStringLiteral("\"%1\" в \"properties\" должно быть строкой").arg(it.key()));
            *field->second = it.value().toString();
        }
    }
    // The first part that is required. It sets which groups are present and sizes their vectors,
    // and the parts below depend on both.
    const QJsonObject groups = objectAt(root.value("groups"), QStringLiteral("\"groups\""));
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const auto g = groupOfPrefix(it.key());
        if (!g) fail(QStringLiteral("неизвестная группа %1 (нужны CND, CSD, CVD)").arg(quoted(it.key())));
        p.groups[int(*g)] = readGroup(*g, it.value());
    }
    // Elements 1 and 2 are the groups other than CND, the one such a turbine may have.
    if (p.singleCylinder && (p.groups[1].present || p.groups[2].present))
        fail(QStringLiteral(
            "у одноцилиндровой турбины (\"singleCylinder\": true) может быть только группа CND"));

    // The optional per-group parts: each names only groups the file has.
    auto eachGroup = [&](const char* part, const auto& read) {
        // An absent part is no error: the groups keep the empty values readGroup gave them.
        if (!root.contains(QLatin1String(part))) return;
        const QJsonObject o = objectAt(root.value(QLatin1String(part)), QStringLiteral("\"%1\"").arg(part));
        checkGroupKeys(o, p, QLatin1String(part));
        // The dereference inside relies on checkGroupKeys just above, which has thrown for any key
        // that is unknown or names an absent group.
        for (auto it = o.begin(); it != o.end(); ++it)
            read(p.groups[int(*groupOfPrefix(it.key()))], it.value(),
                 QStringLiteral("\"%1\" группы %2").arg(part, it.key()));
    };
    eachGroup("inlets", [](ProjectGroup& group, const QJsonValue& v, const QString& where) {
        const QJsonObject o = objectAt(v, where);
        // A seal that is not given reaches readInlet as an undefined value and gets the state made
        // from an untouched TSteamState.
        group.frontInlet = readInlet(o.value("front"), where + QStringLiteral(", \"front\""));
        group.backInlet = readInlet(o.value("back"), where + QStringLiteral(", \"back\""));
    });
    eachGroup("chambers", [](ProjectGroup& group, const QJsonValue& v, const QString& where) {
        const QJsonArray a = arrayFor(v, where, group.front + group.back, QStringLiteral("камер"));
        for (int n = 0; n < a.size(); ++n) {
            // null leaves the chamber's text as readGroup made it. The index stays within the
            // vector because arrayFor refused longer arrays.
            if (a[n].isNull()) continue;
            if (!a[n].isString()) fail(QStringLiteral("%1: запись %2 должна быть строкой").arg(where).arg(n));
            group.chambers[n].text = a[n].toString();
        }
    });
    eachGroup("sections", [](ProjectGroup& group, const QJsonValue& v, const QString& where) {
        const QJsonArray a = arrayFor(v, where, group.front + group.back, QStringLiteral("секций"));
        for (int n = 0; n < a.size(); ++n) {
            // null marks a section that was not stored, the form writeProject uses for gaps, so
            // its flag stays false.
            if (a[n].isNull()) continue;
            const QString entry = QStringLiteral("%1: запись %2").arg(where).arg(n);
            const QJsonObject o = objectAt(a[n], entry);
            TSealGeometry& r = group.sections[n];
            if (o.contains("stepped")) {
                if (!o.value("stepped").isBool())
                    fail(entry + QStringLiteral(": \"stepped\" должно быть true или false"));
                r.Stepped = o.value("stepped").toBool();
            }
            // A key left out keeps the value of a fresh TSealGeometry. Broken geometry rules are
            // not refused here, unlike those of an outer section: geometryWarnings reports them
            // once the project has been read.
            for (int k = 1; k <= 7; ++k) {
                const QLatin1String key(kGeometryKeys[k - 1]);
                if (o.contains(key))
                    r.value(k) = numberAt(o.value(key), entry + QStringLiteral(": \"%1\"").arg(key));
            }
            // Any object counts as a stored section, even one without keys.
            group.stored[n] = true;
        }
    });
    // The order follows what each part is checked against: the gland needs the groups and the
    // chamber texts, the cases need the headers, the measurements need the cases, and tolerances
    // and fit are given the project as well. Moving one ahead of what it needs would make it
    // refuse good files.
    if (root.contains("gland")) readGland(root.value("gland"), p);
    if (root.contains("tolerances")) p.tolerances = readTolerances(root.value("tolerances"), p);
    if (root.contains("cases")) readCases(root.value("cases"), p);
    if (root.contains("measurements")) readMeasurements(root.value("measurements"), p);
    if (root.contains("fit")) p.fit = readFit(root.value("fit"), p);
    if (root.contains("loadUnit")) {
        const QJsonValue unit = root.value("loadUnit");
        const auto control = [](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; };
        const QString unitText = unit.toString();
        // The length is counted before trimming, and 16 is the longest allowed. Control and format
        // characters are refused because the unit is a label to be displayed on one line.
        if (!unit.isString() || unitText.size() > 16 || std::any_of(unitText.begin(), unitText.end(), control))
            failAt({QStringLiteral("loadUnit")},
                   QStringLiteral("\"loadUnit\" должно быть строкой не длиннее 16 знаков без управляющих символов "
                                  "(например \"%\" или \"МВт\")"));
        p.loadUnit = unit.toString().trimmed();
    }
    return p;
}

// What QJsonDocument does not refuse: raw control characters inside strings and a key given twice
// in one object (Qt would keep the last value silently). The text is already known to be valid
// JSON otherwise. Returns the offset of the fault and what it is.
struct StrictFault {
    int offset;
    QString what;
};

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, as JSON writes a number; Qt takes ".5" and "1." too.
bool isJsonNumber(const QByteArray& t) {
    // The position reached so far; `digits` moves it over a run of digits and returns how many
    // there were, so that 0 means a required digit is missing. "-0.5e+3" is consumed whole. ".5"
    // fails at the integer part and "1." at the fraction.
    int i = 0;
    const int n = int(t.size());
    const auto digits = [&] {
        const int start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i;
        return i - start;
    };
    if (i < n && t[i] == '-') ++i;
    // A leading zero stands alone. In "01" the position stops at 1, no later part takes the next
    // digit, and the final comparison with the length refuses the number.
    if (i < n && t[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < n && t[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Leftover characters make the number invalid, such as the second point in "1.2.3".
    return i == n;
}

std::optional<StrictFault> checkStrict(const QByteArray& text) {
    // One open object or array. The set of keys belongs to a single object, so the same key in a
    // neighbouring or nested object is no repeat.
    struct Frame {
        bool object;
        bool expectKey;
        QSet<QString> keys;
    };
    std::vector<Frame> stack;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            stack.push_back({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (!stack.empty()) stack.pop_back();
        } else if (c == ',') {
            // In an object the string after a comma is a key again; in an array a comma changes
            // nothing.
            if (!stack.empty() && stack.back().object) stack.back().expectKey = true;
        } else if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            // Takes the longest run of characters a number can contain, well formed or not, and
            // leaves the verdict to isJsonNumber. The words true, false and null begin with none
            // of the characters tested above and are passed over letter by letter.
            int end = i;
            while (end < n && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                               text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
                ++end;
            if (!isJsonNumber(text.mid(i, end - i))) return StrictFault{i, QStringLiteral("недопустимое число")};
            // One short of the end, because the loop's own ++i follows.
            i = end - 1;
        } else if (c == '"') {
            const int start = i;
            QByteArray raw;
            for (++i; i < n && text[i] != '"'; ++i) {
                // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would
                // be negative there and count as control characters.
                if (static_cast<unsigned char>(text[i]) < 0x20)
                    return StrictFault{i, QStringLiteral("управляющий символ внутри строки")};
                if (text[i] == '\\' && i + 1 < n) raw += text[i++];
                raw += text[i];
            }
            if (!stack.empty() && stack.back().object && stack.back().expectKey) {
                stack.back().expectKey = false;
                // The key as JSON means it, escapes decoded.
                const QString key = QJsonDocument::fromJson("[\"" + raw + "\"]").array().first().toString();
                if (stack.back().keys.contains(key))
                    return StrictFault{start, QStringLiteral("ключ %1 повторяется").arg(quoted(key))};
                stack.back().keys.insert(key);
            }
        }
    }
    return std::nullopt;
}

QString russianParseError(QJsonParseError::ParseError error) {
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("объект не закрыт");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("нет двоеточия после имени");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("массив не закрыт");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("нет запятой между значениями");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("недопустимое значение");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("текст оборван на числе");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("недопустимое число");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("недопустимая escape-последовательность");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("недопустимая последовательность UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("строка не закрыта");
    case QJsonParseError::MissingObject:
        return QStringLiteral("ожидался объект");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("слишком глубокая вложенность");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("документ слишком велик");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("лишний текст после конца документа");
    // Takes in error codes that have no text of their own above.
    default:
        return QStringLiteral("ошибка разбора");
    }
}

// Line and column (from 1) of a character offset into the text.
std::pair<int, int> lineAndColumn(const QByteArray& text, int offset) {
    int line = 1, column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((text[i] & 0xC0) != 0x80) {
            ++column; // count characters, not the continuation bytes of UTF-8
        }
    }
    return {line, column};
}
} // namespace

bool isHeaderId(const QString& id) {
    // The two words are refused because a connection is written as a plain string, where a header
    // of that name could not be told from the state it names.
    if (id.isEmpty() || id.size() > 32 || id == QLatin1String("typed") || id == QLatin1String("closed"))
        return false;
    for (const QChar c : id)
        if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter()) || c == QLatin1Char('_') ||
              c == QLatin1Char('-')))
            return false;
    return true;
}

QStringList geometryWarnings(const Project& project) {
    QStringList warnings;
    for (Group g : kGroups) {
        const ProjectGroup& group = project.group(g);
        if (!group.present) continue;
        // Bounded by the vector as well as by the counts, so a project whose vector is shorter
        // than its counts is not read past the end. Sections below group.front belong to the front
        // seal, the rest to the back one.
        for (int n = 0; n < int(group.sections.size()) && n < group.front + group.back; ++n)
            if (const auto fault = formulaFault(group.sections[n]))
                warnings << geometryMessage(g, n < group.front ? Seal::Front : Seal::Back, n, *fault);
    }
    return warnings;
}

ProjectReadResult parseProject(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // For faults in the JSON itself, whose byte offset is already known; faults of content get
    // their position through failAt.
    auto faultAt = [&](int offset, const QString& what) {
        const auto [line, column] = lineAndColumn(json, offset);
        return ProjectReadResult{
            std::nullopt,
            QStringLiteral("ошибка в JSON в строке %1, столбце %2: %3").arg(line).arg(column).arg(what)};
    };
    if (error.error != QJsonParseError::NoError) return faultAt(error.offset, russianParseError(error.error));
    // Has to follow the successful parse: checkStrict follows just brackets, commas, strings and
    // numbers and relies on the text being valid JSON otherwise.
    if (const auto fault = checkStrict(json)) return faultAt(fault->offset, fault->what);
    if (!doc.isObject()) return {std::nullopt, QStringLiteral("файл должен содержать объект JSON")};
    struct Reading {
        // Sets the text that failAt searches and clears it on every way out, the exception
        // included. It stores the address of the caller's `json`, which must not be kept beyond
        // this call.
        explicit Reading(const QByteArray& text) { readingText = &text; }
        ~Reading() { readingText = nullptr; }
    } reading(json);
    try {
        const Project project = readProject(doc.object());
        // Warnings go along with a project that was read; they do not stop it from opening.
        return {project, QString(), geometryWarnings(project) + caseWarnings(project)};
    } catch (const Invalid& e) {
        return {std::nullopt, e.what};
    }
}

ProjectReadResult readProjectFile(const QString& path) {
    // Checked before opening, because opening a FIFO could already block.
    if (const auto reason = notARegularFile(path))
        return {std::nullopt, QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, *reason)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt,
                QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, russianFileError(file))};
    if (file.size() > kMaxProjectFileSize)
        return {std::nullopt, QStringLiteral("Файл «%1» слишком велик для проекта").arg(path)};
    // The read is limited whatever size() said, so a file that grows after the test above cannot
    // fill the memory.
    const QByteArray data = file.read(kMaxProjectFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt,
                QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(path, russianFileError(file))};
    ProjectReadResult result = parseProject(data);
    // Adds the file's name to what parseProject reported. With a project there is no error text to
    // wrap, and the warnings pass through as they are.
    if (!result.project)
        result.error = QStringLiteral("Файл «%1» не является проектом sealcalc: %2").arg(path, result.error);
    return result;
}

namespace {
QJsonObject geometryJson(const TSealGeometry& r) {
    // Writes each of the seven values, zeros included, under the keys both geometry readers know.
    // The turbine's sections and the outer sections share this form.
    QJsonObject record{{"stepped", r.Stepped}};
    for (int k = 1; k <= 7; ++k)
        record[QLatin1String(kGeometryKeys[k - 1])] = r.value(k);
    return record;
}

QJsonObject glandJson(const Project& p) {
    QJsonArray headers;
    for (const GlandHeader& h : p.headers) {
        QJsonObject o{{"id", h.id}, {"name", h.name}};
        // Here and below a key is written only when there is something to say, so that the
        // reader's "absent" matches the empty optional or the false it came from.
        if (h.free) o["free"] = true;
        if (h.p) o["p"] = *h.p;
        if (h.t) o["t"] = *h.t;
        if (h.x) o["x"] = *h.x;
        if (!h.from.isEmpty()) o["from"] = h.from;
        if (h.desuperheater)
            o["desuperheater"] = QJsonObject{{"t", h.desuperheater->t}, {"waterT", h.desuperheater->waterT}};
        if (!h.limits.empty()) {
            QJsonObject limits;
            if (h.limits.tMin) limits["tMin"] = *h.limits.tMin;
            if (h.limits.tMax) limits["tMax"] = *h.limits.tMax;
            if (h.limits.superheatMin) limits["superheatMin"] = *h.limits.superheatMin;
            o["limits"] = limits;
        }
        if (h.condenserT) o["condenser"] = QJsonObject{{"t", *h.condenserT}};
        headers.append(o);
    }
    QJsonObject connections;
    for (Group g : kGroups) {
        const ProjectGroup& group = p.group(g);
        if (!group.present) continue;
        QJsonObject chambers;
        for (int n = 0; n < int(group.chambers.size()); ++n) {
            const ChamberNode& c = group.chambers[n];
            // A typed chamber is left out, being what a chamber is when not listed. An orifice is
            // written only with a header; without one the connection is the bare id, the shorter
            // of the two forms connectionTarget accepts.
            if (c.connection == ChamberConnection::Closed)
                chambers[QString::number(n + 1)] = QStringLiteral("closed");
            else if (c.connection == ChamberConnection::Header && c.orifice)
                chambers[QString::number(n + 1)] =
                    QJsonObject{{"header", c.header},
                                {"orifice", QJsonObject{{"area", c.orifice->area}, {"cd", c.orifice->cd}}}};
            else if (c.connection == ChamberConnection::Header)
                chambers[QString::number(n + 1)] = c.header;
        }
        if (!chambers.isEmpty()) connections[QLatin1String(groupPrefix(g))] = chambers;
    }
    QJsonObject gland{{"headers", headers}, {"connections", connections}};
    // With outer sections the hall is written even at its default values, so the file then states
    // the conditions those sections lead to.
    if (!p.outerSections.empty() || p.hall != Hall{})
        gland["hall"] = QJsonObject{{"p", p.hall.p}, {"t", p.hall.t}};
    QJsonObject outer;
    for (const OuterSection& o : p.outerSections) {
        const QString group = QLatin1String(groupPrefix(o.group));
        // value() gives a copy, so the group's object is fetched, extended and put back. Without
        // that the second seal of a group would replace the first.
        QJsonObject seals = outer.value(group).toObject();
        seals[o.seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back")] =
            geometryJson(o.geometry);
        outer[group] = seals;
    }
    if (!outer.isEmpty()) gland["outerSections"] = outer;
    return gland;
}
} // namespace

QByteArray writeProject(const Project& p) {
    QJsonObject root;
    root["format"] = QLatin1String(kFormat);
    root["version"] = 1;
    root["singleCylinder"] = p.singleCylinder;
    // Any model other than the two named is written as "method".
    root["leakageModel"] = p.leakageModel == LeakageModel::Critical ? "critical"
                           : p.leakageModel == LeakageModel::Smooth ? "smooth"
                                                                    : "method";
    QJsonObject groups, inlets, chambers, sections;
    for (Group g : kGroups) {
        const ProjectGroup& group = p.groups[int(g)];
        if (!group.present) continue;
        QJsonObject o;
        const bool two = group.flow == FlowType::Double;
        o["flow"] = two ? "double" : group.flow == FlowType::Loop ? "loop" : "single";
        o["cylinders"] = group.cylinders;
        if (two) {
            // One number for both ends: a double-flow group has as many chambers at the front as
            // at the back, which readGroup sees to.
            o["end"] = group.front;
        } else {
            o["front"] = group.front;
            o["back"] = group.back;
        }
        groups[groupName(g)] = o;
        // steamState gives the three plain numbers of the file, undoing inletState. The keys are
        // written in each case, so nothing is left to the reader's defaults.
        auto inlet = [](const InletState& i) {
            const TSteamState s = steamState(i);
            return QJsonObject{{"p", s.P}, {"t", s.T}, {"x", s.X}};
        };
        inlets[groupName(g)] =
            QJsonObject{{"front", inlet(group.frontInlet)}, {"back", inlet(group.backInlet)}};
        chambers[groupName(g)] = QJsonArray::fromStringList(group.chamberTexts());
        QJsonArray records;
        // Index of the last stored section, -1 when there is none. For the flags yes, no, yes, no
        // it ends at 2 and the array becomes record, null, record; with -1 the loop below does not
        // run and the array stays empty.
        int last = -1;
        for (int n = 0; n < int(group.stored.size()); ++n)
            if (group.stored[n]) last = n;
        for (int n = 0; n <= last; ++n) {
            if (!group.stored[n]) {
                // The gap has to be filled, since a record belongs to its section by its place in
                // the array.
                records.append(QJsonValue::Null);
                continue;
            }
            records.append(geometryJson(group.sections[n]));
        }
        sections[groupName(g)] = records;
    }
    root["groups"] = groups;
    root["inlets"] = inlets;
    root["chambers"] = chambers;
    root["sections"] = sections;
    // A closed chamber alone is reason enough to write the gland, even with no headers.
    const bool connected = std::any_of(p.groups.begin(), p.groups.end(), [](const ProjectGroup& g) {
        return std::any_of(g.chambers.begin(), g.chambers.end(),
                           [](const ChamberNode& c) { return c.connection != ChamberConnection::Typed; });
    });
    // Files without a gland system stay exactly as they were.
    if (!p.headers.empty() || connected || !p.outerSections.empty() || p.hall != Hall{})
        root["gland"] = glandJson(p);
    if (!p.cases.empty()) {
        // Shared by inlets and headers: only the values the case changes are written, since a key
        // that is there overrides the project's.
        const auto state = [](const StateOverride& s) {
            QJsonObject o;
            if (s.p) o["p"] = *s.p;
            if (s.t) o["t"] = *s.t;
            if (s.x) o["x"] = *s.x;
            return o;
        };
        QJsonArray cases;
        for (const LoadCase& c : p.cases) {
            QJsonObject o{{"name", c.name}};
            if (c.load) o["load"] = *c.load;
            QJsonObject inlets;
            for (const InletOverride& in : c.inlets) {
                // The overrides come one by one, so the group's object is fetched, gets its seal
                // and is put back, as in glandJson.
                QJsonObject group = inlets.value(QLatin1String(groupPrefix(in.group))).toObject();
                group[in.seal == Seal::Front ? QStringLiteral("front") : QStringLiteral("back")] = state(in.state);
                inlets[QLatin1String(groupPrefix(in.group))] = group;
            }
            if (!inlets.isEmpty()) o["inlets"] = inlets;
            QJsonObject headers;
            for (const HeaderOverride& h : c.headers) {
                QJsonObject o = state(h.state);
                if (h.from) o["from"] = *h.from;
                if (h.desuperheaterT) o["desuperheater"] = QJsonObject{{"t", *h.desuperheaterT}};
                headers[h.id] = o;
            }
            if (!headers.isEmpty()) o["headers"] = headers;
            cases.append(o);
        }
        root["cases"] = cases;
    }
    // The reader leaves Project's own initial unit when the key is absent, so the unit left out
    // here has to stay the one a Project starts with.
    if (p.loadUnit != QLatin1String("%")) root["loadUnit"] = p.loadUnit;
    if (!p.measurements.empty()) {
        QJsonArray measurements;
        for (const Measurement& m : p.measurements) {
            QJsonObject o{{"quantity", m.quantity}, {"value", m.value}, {"sigma", m.sigma}};
            // Written only for a measurement that names a case; the reader takes the missing key
            // as none.
            if (m.caseName) o["case"] = *m.caseName;
            measurements.append(o);
        }
        root["measurements"] = measurements;
    }
    // The prior is written in full, so a saved fit keeps its numbers even if the starting values
    // of FitSettings change later.
    if (p.fit)
        root["fit"] =
            QJsonObject{{"parameters", QJsonArray::fromStringList(p.fit->parameters)},
                        {"prior", QJsonObject{{"value", p.fit->priorValue}, {"sigma", p.fit->priorSigma}}}};
    if (p.tolerances) {
        const Tolerances& t = *p.tolerances;
        QJsonObject o{{"samples", t.samples},
                      {"seed", t.seed},
                      {"distribution", t.distribution == ToleranceDistribution::Normal ? "normal" : "uniform"}};
        // The key itself carries the unit, and there is just one of the two, as readTolerances
        // demands.
        if (t.clearance) o["clearance"] = QJsonObject{{t.clearance->mm ? "mm" : "relative", t.clearance->value}};
        if (t.wearMin && t.wearMax) o["wear"] = QJsonObject{{"min", *t.wearMin}, {"max", *t.wearMax}};
        if (t.muY) o["muY"] = QJsonObject{{"relative", *t.muY}};
        if (t.kY) o["kY"] = QJsonObject{{"relative", *t.kY}};
        root["tolerances"] = o;
    }
    if (!p.properties.empty()) {
        QJsonObject properties;
        // Empty fields are left out, and reading leaves them empty again.
        for (const auto& [key, value] : {std::pair{"turbine", p.properties.turbine},
                                         std::pair{"organisation", p.properties.organisation},
                                         std::pair{"author", p.properties.author}, std::pair{"note", p.properties.note}})
            if (!value.isEmpty()) properties[QLatin1String(key)] = value;
        root["properties"] = properties;
    }
    if (p.study)
        root["study"] = QJsonObject{
            {"what", p.study->what}, {"from", p.study->from}, {"to", p.study->to}, {"steps", p.study->steps}};
    // QJsonObject sorts its keys, so the order of the assignments above does not show in the file,
    // and equal projects give equal text.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
