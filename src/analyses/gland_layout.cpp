/*
 * Sets up the usual steam connections of every present group's seals: the outermost chamber goes
 * to suction, the next one inward to sealing steam, and the rest are closed. It reuses suitable
 * headers of the project and adds one only where none fits. Running it again on its own result
 * leaves matching chambers, and the solved state they hold, untouched.
 */
#include "analyses/gland_layout.h"

#include <algorithm>

namespace {
// A header id not taken yet: `base`, `base2`, `base3`, ...
QString freeId(const Project& project, const QString& base) {
    // Ends at the latest one step past the number of headers, since each taken id can block only
    // one candidate.
    for (int k = 1;; ++k) {
        const QString id = k == 1 ? base : base + QString::number(k);
        if (std::none_of(project.headers.begin(), project.headers.end(),
                         [&](const GlandHeader& h) { return h.id == id; }))
            return id;
    }
}

// The returned reference points into project.headers, so it holds only until another header is
// added.
GlandHeader& sealingHeader(Project& project) {
    for (GlandHeader& h : project.headers)
        if (!h.free && h.p && (h.t || h.x)) return h;
    const QString id = freeId(project, QStringLiteral("seal"));
    project.headers.push_back(GlandHeader{.id = id,
                                          .name = QStringLiteral("Уплотняющий пар"),
                                          .p = kTypicalSealingPressure,
                                          .t = kTypicalSealingTemperature});
    return project.headers.back();
}

// Picks the lowest fixed pressure among headers without a source; on a tie the earlier one stays.
// The id is returned by value because sealingHeader may add a header afterwards and move the list.
QString suctionHeader(Project& project) {
    const GlandHeader* lowest = nullptr;
    for (const GlandHeader& h : project.headers)
        if (!h.free && h.p && !h.hasSource() && (!lowest || *h.p < *lowest->p)) lowest = &h;
    if (lowest) return lowest->id;
    const QString id = freeId(project, QStringLiteral("suction"));
    project.headers.push_back(GlandHeader{.id = id, .name = QStringLiteral("Отсос"), .p = kTypicalSuctionPressure});
    return id;
}

void connect(ChamberNode& chamber, ChamberConnection connection, const QString& header) {
    // A chamber already connected this way keeps its solved state; a real change drops it, as it
    // belonged to the old connection.
    if (chamber.connection == connection && chamber.header == header) return;
    chamber.connection = connection;
    chamber.header = header;
    chamber.solved.reset();
}
} // namespace

void applyTypicalGlandLayout(Project& project) {
    // Must come before sealingHeader: adding a suction header later could leave the reference to
    // the sealing header dangling.
    const QString suction = suctionHeader(project);
    GlandHeader& header = sealingHeader(project);
    // A header's own limits are the engineer's; one without any gets the plant's usual ones.
    if (header.limits.empty())
        header.limits = {.tMin = kTypicalSealingTMin, .tMax = kTypicalSealingTMax,
                         .superheatMin = kTypicalSealingSuperheatMin};
    const QString sealing = header.id;
    for (ProjectGroup& group : project.groups) {
        if (!group.present) continue;
        const int F = std::max(group.front, 0), B = std::max(group.back, 0);
        // Only ever grows the list; chambers beyond F + B are kept and left as they are.
        group.chambers.resize(std::max<std::size_t>(group.chambers.size(), F + B));
        // Chambers are numbered from the body outward in each seal.
        for (const auto& [first, count] : {std::pair{0, F}, std::pair{F, B}})
            for (int c = 0; c < count; ++c) {
                ChamberNode& chamber = group.chambers[first + c];
                // With three chambers, c = 2 goes to suction, 1 to sealing steam and 0 is closed.
                // A single chamber goes to suction.
                if (c == count - 1)
                    connect(chamber, ChamberConnection::Header, suction);
                else if (c == count - 2)
                    connect(chamber, ChamberConnection::Header, sealing);
                else
                    connect(chamber, ChamberConnection::Closed, QString());
            }
    }
}
