#pragma once
// The gland steam system as a network program: nodes (the steam in front of a seal, chambers),
// elements between pairs of nodes, and headers. A node's pressure is given or one of the
// unknowns; its enthalpy is given or the mix of what flows into it. Each element gives its flow
// and the flow's slopes; one assembly builds the Jacobian from them, whatever nodes they join.
//
// The chambers on a header share its pressure (the header's unknown, when it is free); each keeps
// its own mix of what enters it and what the header feeds it.
#include "calc/gland.h"
#include "network/elements.h"

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <array>
#include <limits>
#include <vector>

namespace network {

inline constexpr double kPa = 100000.0;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The imbalance a solution may keep, relative to the largest element flow.
inline constexpr double kTolerance = 1e-9;
// Pressures closer than this (relative) are equal: the flow between them, which falls as the
// square root of the difference, is below what doubles resolve.
inline constexpr double kTieBand = 1e-12;

// The hall is where seals with an outer section end: a given pressure that takes steam and sends
// none (what it sends is air, which the steam network never carries).
enum class NodeKind { Fixed, Closed, OnHeader, Hall };

class StartStates;

struct Node {
    Group group = Group::CND;
    Seal seal = Seal::Front;
    int chamber = -1; // -1: the steam in front of the seal
    NodeKind kind = NodeKind::Fixed;
    int header = -1;  // OnHeader: index into the headers
    int unknown = -1; // index of its pressure among the unknowns
    double pFixed = 0;    // bar
    double hGiven = kNaN; // J/kg where the typed state gives it
    std::vector<int> elements;
    // The evaluation's values.
    double p = 0, h = kNaN, hLast = kNaN;
    double hSent = kNaN, vSent = kNaN; // the state it sends steam at (J/kg, m³/kg)
    double dvdpSent = kNaN;            // and that volume's slope against p at fixed h, per Pa
    double inflow = 0, inflowH = 0, outflow = 0;
    bool needsState = false; // sends steam on with no state of its own and none entering
    // A header's own node, where elements end on the header: what enters it is the header's
    // intake, what leaves it the header's supply, at the steam the header feeds.
    bool ofHeader = false;
};

// A fixed header mixes what its chambers send in with what it draws on its source (a state, or
// the fed steam of another header: `source`), feeds its chambers and the headers drawing on it,
// and spills any surplus (calc's mixHeader). The draw between two headers is no flow of
// pressures: both ends' pressures are given, and the draw is what the branch's balance asks.
struct Header {
    const GlandHeader* def = nullptr;
    std::vector<int> members; // its chambers, and its own node where an element ends on it
    int node = -1;            // its own node
    int unknown = -1;
    int source = -1;        // the header it draws on
    std::vector<int> branches; // the headers drawing on it
    double hSource = kNaN;  // J/kg of its source's steam, where that is a state
    double hSet = kNaN, hWater = kNaN; // J/kg: its desuperheater's set point and spray water
    // The evaluation's values. hFed is the steam the pass fed its chambers at; the balance (mix)
    // carries over from the last pass as the guess a pass starts from, where a header is
    // processed before what it depends on.
    double supply = 0, intake = 0, intakeH = 0, hFed = kNaN;
    double drawn = 0;          // kg/s its branches draw, as its mix took it
    double hSourceUsed = kNaN; // J/kg its source gave, as its mix took it
    HeaderMix mix;
    bool done = false; // processed in this pass
};

class Network {
public:
    explicit Network(const Project& project) : m_project(project), m_model(project.leakageModel) {}

    // build.cpp
    bool build();
    int unknowns() const { return int(m_unknownNodes.size()); }
    const std::vector<Node>& nodes() const { return m_nodes; }
    const std::vector<Element>& elements() const { return m_elements; }
    // Numbers the unknowns anew (unknown u becomes order[u]): nothing of the solve depends on
    // the numbering, which is what this lets a test show.
    void renumber(const std::vector<int>& order);

    // evaluate.cpp
    // Flows and mixes at the unknowns x (ln p, bar), each node's enthalpy from what enters it.
    void evaluate(const std::vector<double>& x);
    // The same with every enthalpy held at the last evaluation's: what the Jacobian describes.
    void evaluateAtEnthalpies(const std::vector<double>& x);
    double residual(int u) const; // kg/s into the unknown's node (or header) less what leaves
    std::vector<double> residuals() const;
    // d residual / d ln p, assembled from the last evaluation's element slopes.
    const Eigen::SparseMatrix<double>& jacobian();

    // start.cpp
    void initialGuess(const GlandSolution* start);
    // sensitivity.cpp: the network at given unknowns, near a converged solution.
    std::vector<double> startAt(const GlandSolution& solution);
    std::vector<double> residualsAt(const std::vector<double>& x);
    GlandSolution stateAt(const std::vector<double>& x);
    // d residual / d ln p of the whole evaluation, every mix recomputed, by central differences
    // (2 evaluations a column); the network is left evaluated at x.
    Eigen::MatrixXd wholeJacobian(const std::vector<double>& x);
    // solve.cpp
    void solve();
    GlandSolution result() const;
    const std::vector<double>& unknownValues() const { return m_x; }

private:
    void fail(const Node* node, const QString& text, const QString& header = {});
    void failHeader(const Header& h, const QString& text);
    static QString where(const Node& n); // "ЦВД, переднее уплотнение"
    static QString chamberName(const Node& n);

    // build.cpp
    bool addSeal(Group g, Seal seal, int first, int count, const InletState& inlet);
    bool addChamber(Node& n, const ChamberNode& chamber);
    bool addOuter(Group g, Seal seal, int outermost);
    int addElement(ElementKind kind, int inner, int outer, const TSealGeometry& geometry, int section);
    int headerNode(int header, const Node& near);
    void addPipes();
    void addHeaders();
    bool checkHeaders();
    bool checkConnected();
    void reportUnanchored(int u);

    // evaluate.cpp
    double pressureOf(const Node& n, const std::vector<double>& x) const;
    void resetFlows(const std::vector<double>& x);
    std::vector<double> sentEnthalpies() const;
    void settleEnthalpy(int self);
    void flowOut(int self);
    void unsend(int self);
    void onePass(const std::vector<double>& x);
    void settleBalances();
    bool passSettled() const;
    double sourceEnthalpy(const Header& header) const;
    double branchDraw(const Header& branch, double hSource) const;
    double branchesDraw(const Header& header) const;
    HeaderMix mixOf(const Header& header, double feed, double hSource) const;
    HeaderMix balanceOf(Header& header, double supply) const;
    void processHeader(Header& header);
    void processFixedHeader(Header& header, std::vector<double>& fed);
    void takeFromMembers(Header& header, std::vector<double>& fed);
    void feedMember(Header& header, int member, double& fed);
    void fillDeadEnds();
    void buildPattern();
    void elementSlopes(Element& e, double& dInner, double& dOuter);
    double largestFlow() const;
    double largestImbalance() const;

    // start.cpp
    std::pair<double, double> givenRange() const;
    double freeHeaderStart(const Header& header) const;
    void startAlongSeals();
    void startClosedRun(std::size_t i, std::size_t j, std::size_t end, double floor);
    void startEnthalpies(const StartStates& states);
    void startFrom(const GlandSolution& start, const StartStates& states);

    // solve.cpp
    bool newtonStep(std::vector<double>& x);
    bool lineSearch(std::vector<double>& x, const Eigen::VectorXd& dx);
    void sweep(std::vector<double>& x);
    void polish(std::vector<double>& x);
    void settleOne(std::vector<double>& x, int u, double lo, double hi);
    bool jumpedAcross(double fa, double fb, double a, double b) const;
    GlandChamberState chamberResult(const Node& n) const;
    GlandHeaderState headerResult(const Header& h) const;
    void snapTies();
    // checks.cpp
    double localBalance(int self, double p) const;
    bool jumpsOverZero(int self) const;
    bool checkJumps();
    bool checkSolution();
    bool checkFeeds(double tolerance);
    bool checkProperties(double tolerance);
    void checkLimits();
    void checkHall();
    void airSide(GlandSolution& s) const;
    QString feedWithoutState(const Header& h) const;
    void reportFailure();

    const Project& m_project;
    LeakageModel m_model;
    std::vector<Node> m_nodes;
    std::vector<Element> m_elements;
    std::vector<Header> m_headers;
    struct Pipe {
        int chamber, header;
        Orifice orifice;
    };
    std::vector<Pipe> m_pipes; // chambers reaching their header through an orifice, as built
    std::vector<int> m_unknownNodes; // a node of each unknown (for a free header, its first member)
    std::vector<int> m_unknownHeader; // the header of each unknown, or -1 for a closed chamber
    std::vector<double> m_x;          // ln p (bar) of the unknowns
    std::vector<double> m_exact;      // bar, where a tie gives an unknown its neighbour's pressure exactly
    std::vector<int> m_order;
    // Every entry an element may ever give is in the matrix, zero or not, so that one ordering of
    // the LU serves the whole solve; each element knows where its four entries are.
    Eigen::SparseMatrix<double> m_jacobian;
    std::vector<std::array<int, 4>> m_slots; // (outer, inner), (outer, outer), (inner, inner), (inner, outer)
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::NaturalOrdering<int>> m_lu;
    bool m_analysed = false;
    std::vector<GlandMessage> m_messages;
    std::vector<GlandWarning> m_warnings;
    bool m_branched = false; // some header draws on another
    std::vector<const Node*> m_jumps; // where a balance changes sign across the critical jump
    int m_iterations = 0;
    int m_evaluations = 0;
    bool m_converged = false;
};

} // namespace network
