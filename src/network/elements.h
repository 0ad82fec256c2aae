#pragma once
// The elements of the gland network. Each kind gives the flow from its upstream node to its
// downstream one and the flow's slopes against both pressures and the upstream volume; the
// dispatcher picks the kind, and the assembly needs nothing else of it.
#include "model/project.h"

namespace network {

// A seal's sections, the section from its outermost chamber to the hall (steam it lets out
// leaves the network; the air it lets in never enters it), and the orifice of a chamber's pipe to
// its header.
enum class ElementKind { Section, Outer, Orifice };

struct Element {
    ElementKind kind = ElementKind::Section;
    int inner = -1, outer = -1; // nodes; the flow is counted positive from inner to outer
    Group group = Group::CND;
    Seal seal = Seal::Front;
    int section = 0;        // over the group, from 0; -1 for the section to the hall
    TSealGeometry geometry; // a section's
    Orifice orifice;        // an orifice's
    // What it belongs to, by which its flow is reported and summed: a seal's innermost section
    // gives what enters the seal, its outermost what leaves it; an element to the hall, one that
    // ends on a header (its index).
    bool innermost = false, outermost = false, toHall = false;
    int header = -1;
    QString title; // how a message names it: "ЦВД, переднее уплотнение, отсек 3"
    bool conducts = false; // passes any flow at all
    // The evaluation's values: the flow from the node upstream and its slopes (per Pa, per m³/kg).
    double g = 0; // kg/s from inner to outer
    bool fromInner = true;
    double dgdp1 = 0, dgdp2 = 0, dgdv1 = 0;
    bool failed = false;
};

struct ElementFlow {
    double g = 0; // kg/s, ≥ 0, from the upstream node
    double dgdp1 = 0, dgdp2 = 0, dgdv1 = 0;
    bool failed = false; // the law gives no value here
};

// Whether the element passes any flow (a section needs fins and a passage).
bool conducts(const Element& e);
// The flow from the node at (p1 Pa, v1) down to the node at p2 Pa.
ElementFlow elementFlow(const Element& e, LeakageModel model, double p1, double v1, double p2);

} // namespace network
