#!/usr/bin/python3
"""A separate solve of a sealcalc project's gland steam system, to check `sealcalc-batch --solve`
against. Written from the equations, by another route than the program's:

- the chambers of a seal between two nodes of known pressure (the steam in front of the seal, a
  typed chamber, a chamber on a header) that are all closed pass one flow G, at one enthalpy
  (that of the upstream end: closed chambers only throttle). G is found by bracketing: march from
  the upstream end, each chamber's pressure being where the section passes G, and compare the
  pressure reached with the downstream end's;
- a free header's pressure is found by bracketing its balance (what its chambers send in minus
  what they take out), every run of closed chambers solved again at each try;
- the enthalpies of chambers that mix steam (on a header, or typed without t and x) and the steam
  every header feeds are found by repeating the whole solve with the mixes of the last one until
  nothing moves;
- a fixed header's balances are solved per regime, each a small linear system: spilling without
  spray, spilling with spray, drawing on its source without spray, drawing with spray; the one
  whose flows are all at or above zero (and whose mix is on the right side of the set point) holds.
  A header fed "from" another draws at that one's fed steam, and its draw is part of that one's
  feed.
- the air side: a seal's outer section passes steam from its outermost chamber to the hall where
  that chamber's pressure is above the hall's (a chamber on a header takes it from the header), and
  air from the hall into the chamber where it is below, by the same flow law with the air's state
  upstream (ideal gas, R = 287.05 J/(kg K)). The air stays out of the steam balances. A gland
  condenser lets the air out with the vapour that saturates it at the outlet temperature, by the
  partial pressures, and condenses the rest of the header's intake.

Water and steam come from tools/f5_reference.py (Debian's python3-iapws); v(p, h) here starts from
the package's backward equation T(p, h) and is refined by Newton's method on its forward
equation, which the program does not do the same way. Only states below 16.5 MPa and above 0 °C.

    /usr/bin/python3 tools/gland_reference.py PROJECT.json    prints the solve as JSON
"""
import json
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import f5_reference as ref  # noqa: E402
from iapws import iapws97 as m  # noqa: E402

GROUPS = ["CND", "CSD", "CVD"]
R_AIR, R_VAPOUR, CP_AIR = 287.05, 461.52, 1.005
TOLERANCE = 1e-12  # relative, for every bracket
DEBUG = False


def refine(region, T, p, h):
    for _ in range(20):
        state = region(T, p)
        step = (state["h"] - h) / state["cp"]
        T -= step
        if abs(step) < 1e-13 * T:
            break
    return region(T, p)


def state_ph(p_pa, h_j):
    """(T in K, v in m³/kg, x or None) at p, h."""
    p, h = p_pa / 1e6, h_j / 1000
    assert 0.000611213 <= p < 16.5, p
    Ts = ref.tsat(p)
    liquid, vapour = m._Region1(Ts, p), m._Region2(Ts, p)
    if liquid["h"] <= h <= vapour["h"]:
        x = (h - liquid["h"]) / (vapour["h"] - liquid["h"])
        return Ts, liquid["v"] + x * (vapour["v"] - liquid["v"]), x
    if h < liquid["h"]:
        s = refine(m._Region1, m._Backward1_T_Ph(p, h), p, h)
    else:
        s = refine(m._Region2, max(m._Backward2_T_Ph(p, h), Ts), p, h)
    return s["T"], s["v"], None


def vph(p_pa, h_j):
    return state_ph(p_pa, h_j)[1]


def root(f, lo, hi, f_lo, f_hi):
    """x in [lo, hi] where the falling f crosses zero (Illinois; bisection where it stalls)."""
    side = 0
    for _ in range(300):
        if hi - lo <= TOLERANCE * max(abs(lo), abs(hi), 1e-300):
            break
        x = (lo * f_hi - hi * f_lo) / (f_hi - f_lo) if f_hi != f_lo else (lo + hi) / 2
        if not (lo < x < hi):
            x = (lo + hi) / 2
        fx = f(x)
        if fx == 0:
            return x
        if fx > 0:
            lo, f_lo = x, fx
            if side == 1:
                f_hi /= 2
            side = 1
        else:
            hi, f_hi = x, fx
            if side == -1:
                f_lo /= 2
            side = -1
    return (lo + hi) / 2


class Section:
    def __init__(self, record, model):
        self.ky, self.mu = record.get("kY", 0), record.get("muY", 0)
        self.d, self.delta = record.get("shaftDiameter", 0), record.get("clearance", 0)
        self.z = record.get("finCount", 0)
        self.model = model
        self.conducts = self.z > 0 and self.ky * self.mu * self.d * self.delta > 0

    def flow(self, v1, p1, p2):
        """kg/s from p1 to p2 (bar), p1 > p2."""
        return ref.section_leakage(self.ky, self.mu, self.d, self.delta, v1, p1 * 1e5, p2 * 1e5, self.z,
                                   self.model)[0]

    def downstream(self, g, v1, p1):
        """The pressure behind the section passing g from p1; None when it cannot pass that much."""
        if g <= 0:
            return p1
        if self.flow(v1, p1, 0) < g:
            return None
        return root(lambda p2: self.flow(v1, p1, p2) - g, 0, p1, self.flow(v1, p1, 0) - g, -g)

    def upstream(self, g, p2, h):
        """The pressure in front of the section passing g into p2, at enthalpy h."""
        hi = p2 * 2 + 1
        while self.flow(vph(hi * 1e5, h), hi, p2) < g:
            hi *= 2
        return root(lambda p1: g - self.flow(vph(p1 * 1e5, h), p1, p2), p2, hi, g, g - self.flow(vph(hi * 1e5, h), hi, p2))


def chamber_state(text):
    run = ref.Run({})
    p, t, x = run.read_chamber_state(text, 0.0, 0.0, 0.0)
    assert not run.messages, text
    h = None
    if t != 0 or x != 0:
        T = t + 273.15 if t != 0 else ref.tsat(p / 10)
        h = ref.wsp_hptx(p * 1e5, T, x)
    return p, h


class Node:
    def __init__(self, kind, p=None, h=None, header=None, where=None, pipe=None):
        self.kind, self.p, self.h_given, self.header, self.where = kind, p, h, header, where
        self.h = h
        # kind "pipe": (header, area mm², cd) of an orifice to the header; its pressure is its own.
        self.pipe = pipe


def orifice_flow(pipe, p_chamber, h_chamber, p_header, h_header):
    """kg/s toward the header through the pipe's orifice: cd A sqrt(2 Δp / v), v of the steam
    upstream (the chamber's, or what the header feeds)."""
    _, area, cd = pipe
    if p_chamber >= p_header:
        return cd * area * 1e-6 * math.sqrt(2 * (p_chamber - p_header) * 1e5 / vph(p_chamber * 1e5, h_chamber))
    return -cd * area * 1e-6 * math.sqrt(2 * (p_header - p_chamber) * 1e5 / vph(p_header * 1e5, h_header))


def header_balance_regimes(I, h_I, F, h_s, cooler):
    """(source, spill, spray, h_mix, h_fed) of a fixed header taking in I at h_I and feeding F;
    h_s is its source's enthalpy (None: none); cooler (h_set, h_water) or None. Mass:
    I + S + W = F + X; energy: I h_I + S h_s + W h_w = F h_fed + X h_mix; S X = 0."""
    if I <= 0 and F <= 0:
        return 0.0, 0.0, 0.0, None, None
    if I > 0:
        # Spilling: the mix is the intake.
        if cooler is None or h_I <= cooler[0]:
            if I >= F:
                return 0.0, I - F, 0.0, h_I, h_I
        else:
            h_set, h_w = cooler
            W = F * (h_I - h_set) / (h_I - h_w)
            if I + W >= F:
                return 0.0, I + W - F, W, h_I, h_set
    if h_s is None:
        return None
    # Drawing on the source, first without spray.
    S = F - I
    h_mix = (I * (h_I or 0) + S * h_s) / F
    if cooler is None or h_mix <= cooler[0]:
        return S, 0.0, 0.0, h_mix, h_mix
    h_set, h_w = cooler
    # [1 1; h_s h_w] (S, W) = (F - I, F h_set - I h_I)
    det = h_w - h_s
    rhs1, rhs2 = F - I, F * h_set - I * (h_I or 0)
    S = (rhs1 * h_w - rhs2) / det
    W = (rhs2 - h_s * rhs1) / det
    return S, 0.0, W, (I * (h_I or 0) + S * h_s) / (I + S), h_set


def solve(project):
    model = project.get("leakageModel", "method")
    gland = project.get("gland", {})
    headers = {h["id"]: h for h in gland.get("headers", [])}
    connections = gland.get("connections", {})
    h_supply = {}
    coolers = {}
    for hid, h in headers.items():
        if h.get("t") or h.get("x"):
            T = h["t"] + 273.15 if h.get("t") else ref.tsat(h["p"] / 10)
            h_supply[hid] = ref.wsp_hptx(h["p"] * 1e5, T, h.get("x", 0) or 0)
        if h.get("desuperheater"):
            d = h["desuperheater"]
            coolers[hid] = (m._Region2(d["t"] + 273.15, h["p"] / 10)["h"] * 1000,
                            m._Region1(d["waterT"] + 273.15, h["p"] / 10)["h"] * 1000)
    hall = dict({"p": 1.013, "t": 25}, **gland.get("hall", {}))
    outer = {(g, side): Section(record, model) for g, seals_ in gland.get("outerSections", {}).items()
             for side, record in seals_.items()}
    fixed = [hid for hid, h in headers.items() if not h.get("free")]
    branches = {hid: [b for b in fixed if headers[b].get("from") == hid] for hid in fixed}
    mixes = {hid: (0.0, 0.0, 0.0, None, None) for hid in fixed}

    seals = []  # (group, side, nodes, sections)
    for g in GROUPS:
        group = project["groups"].get(g)
        if not group:
            continue
        if group["flow"] == "double":
            front = back = group["end"]
        else:
            front, back = group["front"], group["back"]
        texts = project["chambers"][g]
        records = project["sections"][g]
        conn = connections.get(g, {})
        for side, first, count in (("front", 0, front), ("back", front, back)):
            inlet = project["inlets"][g][side]
            h_in = None
            if inlet.get("t") or inlet.get("x"):
                T = inlet["t"] + 273.15 if inlet.get("t") else ref.tsat(inlet["p"] / 10)
                h_in = ref.wsp_hptx(inlet["p"] * 1e5, T, inlet.get("x", 0) or 0)
            nodes = [Node("fixed", inlet["p"], h_in, where=(g, -1))]
            for c in range(first, first + count):
                target = conn.get(str(c + 1), "typed")
                if target == "typed":
                    p, h = chamber_state(texts[c])
                    nodes.append(Node("fixed", p, h, where=(g, c)))
                elif target == "closed":
                    nodes.append(Node("closed", where=(g, c)))
                elif isinstance(target, dict) and target.get("orifice"):
                    o = target["orifice"]
                    nodes.append(Node("pipe", where=(g, c), pipe=(target["header"], o["area"], o["cd"])))
                else:
                    target = target["header"] if isinstance(target, dict) else target
                    nodes.append(Node("header", headers[target].get("p"), header=target, where=(g, c)))
            sections = [Section((records[c] if c < len(records) else None) or {}, model)
                        for c in range(first, first + count)]
            seals.append((g, side, nodes, sections))

    free = [hid for hid, h in headers.items() if h.get("free") and any(
        n.header == hid for _, _, nodes, _ in seals for n in nodes)]
    known = [n.p for _, _, nodes, _ in seals for n in nodes if n.kind not in ("closed", "pipe") and n.p is not None]
    pipes = [n for _, _, nodes, _ in seals for n in nodes if n.kind == "pipe"]
    h_start = [n.h_given for _, _, nodes, _ in seals for n in nodes if n.h_given is not None]
    h_start = sum(h_start) / len(h_start)
    for _, _, nodes, _ in seals:
        for n in nodes:
            if n.h is None:
                n.h = h_start
    supply_h = {hid: h_supply.get(hid, h_start) for hid in headers}

    def run_segments(pressures, only=None):
        """Every seal's node pressures and section flows (inner to outer positive) for the given
        free-header pressures and the node enthalpies as they stand (or the one seal `only`)."""
        out = []
        for g, side, nodes, sections in (seals if only is None else [only]):
            p = [pressures[n.where] if n.kind == "pipe" else pressures.get(n.header, n.p) if n.kind != "closed" else None
                 for n in nodes]
            flows = [0.0] * len(sections)
            hs = [n.h for n in nodes]
            knowns = [i for i, n in enumerate(nodes) if n.kind != "closed"]
            for a, b in zip(knowns, knowns[1:]):
                march(nodes, sections, p, flows, hs, a, b)
            last = knowns[-1]
            for i in range(last + 1, len(nodes)):
                p[i], hs[i] = p[last], hs[last]
            out.append((p, flows, hs))
        return out

    def march(nodes, sections, p, flows, hs, a, b):
        assert all(s.conducts for s in sections[a:b]), "random networks have fins everywhere"
        if p[a] == p[b]:
            for i in range(a + 1, b):
                p[i], hs[i] = p[a], nodes[a].h
            return
        forward = p[a] > p[b]
        up, down = (a, b) if forward else (b, a)
        h = nodes[up].h
        order = list(range(a, b)) if forward else list(range(b - 1, a - 1, -1))

        def walk(g):
            q, path = p[up], []
            for k in order:
                # Below the triple point's pressure there is no steam to march through.
                if q < 0.0062:
                    return None, path
                q = sections[k].downstream(g, vph(q * 1e5, h), q)
                if q is None:
                    return None, path
                path.append(q)
            return q, path

        g_max = sections[order[0]].flow(vph(p[up] * 1e5, h), p[up], 0)

        def f(g):
            end, _ = walk(g)
            return -p[down] - 1 if end is None else end - p[down]

        g = root(f, 0, g_max, p[up] - p[down], f(g_max))
        end, path = walk(g)
        if end is None or abs(end - p[down]) > 1e-9 * p[up]:
            # A choked section passes g whatever lies behind it: the chambers behind the first
            # one that does follow from the downstream end, marched back.
            q, choke = p[up], len(order) - 1
            for i, k in enumerate(order):
                v = vph(q * 1e5, h)
                if sections[k].flow(v, q, 0) <= g * (1 + 1e-9):
                    choke = i
                    break
                q = sections[k].downstream(g, v, q)
            path = path[:choke] + [None] * (len(order) - choke)
            path[-1] = p[down]
            for i in range(len(order) - 1, choke, -1):
                path[i - 1] = sections[order[i]].upstream(g, path[i], h)
        for i, k in enumerate(order[:-1]):
            node = k + 1 if forward else k
            p[node], hs[node] = path[i], h
        for k in order:
            flows[k] = g if forward else -g

    def to_hall(g, side, p, hs):
        """Steam let out into the hall from the seal's outermost chamber (pressure p[-1])."""
        section = outer.get((g, side))
        if section is None or not section.conducts or not p[-1] > hall["p"]:
            return 0.0
        return section.flow(vph(p[-1] * 1e5, hs[-1]), p[-1], hall["p"])

    def air_in(g, side, p):
        section = outer.get((g, side))
        if section is None or not section.conducts or not hall["p"] > p[-1]:
            return 0.0
        v_air = R_AIR * (hall["t"] + 273.15) / (hall["p"] * 1e5)
        return section.flow(v_air, hall["p"], p[-1])

    def pipe_flow(n, pressures):
        header = n.pipe[0]
        return orifice_flow(n.pipe, pressures[n.where], n.h, pressures[header], supply_h[header])

    def balances(state, pressures):
        """Per node (seal, index): inflow - outflow; per header: what its chambers take out; a
        chamber behind an orifice sends its pipe's flow on to the header."""
        net = {}
        for (g, side, nodes, sections), (p, flows, hs) in zip(seals, state):
            for k, q in enumerate(flows):
                net[(g, side, k)] = net.get((g, side, k), 0) - q
                net[(g, side, k + 1)] = net.get((g, side, k + 1), 0) + q
            last = len(sections)
            net[(g, side, last)] = net.get((g, side, last), 0) - to_hall(g, side, p, hs)
            for i, n in enumerate(nodes):
                if n.kind == "pipe":
                    net[(g, side, i)] = net.get((g, side, i), 0) - pipe_flow(n, pressures)
        return net

    def header_balance(hid, pressures):
        state = run_segments(pressures)
        net = balances(state, pressures)
        total = 0
        for g, side, nodes, _ in seals:
            for i, n in enumerate(nodes):
                if n.header == hid:
                    total += net.get((g, side, i), 0)
        total += sum(pipe_flow(n, pressures) for n in pipes if n.pipe[0] == hid)
        return total, state

    def pipe_balance(node, pressures):
        """The chamber's own balance: only its seal's flows reach it."""
        seal = next(s for s in seals if any(n is node for n in s[2]))
        (p, flows, hs), = run_segments(pressures, seal)
        i = next(k for k, n in enumerate(seal[2]) if n is node)
        inflow = (flows[i - 1] if i > 0 else 0) - (flows[i] if i < len(flows) else 0)
        if i == len(seal[3]):
            inflow -= to_hall(seal[0], seal[1], p, hs)
        return inflow - pipe_flow(node, pressures)

    pressures = {hid: h["p"] for hid, h in headers.items() if not h.get("free")}
    lo, hi = min(known), max(known)
    # A pipe's chamber and the free header it may reach start between the known pressures; without
    # pipes the free headers are found first, as always.
    for key in [n.where for n in pipes] + (free if pipes else []):
        pressures[key] = math.sqrt(lo * hi)
    for sweep in range(400 if pipes else 60):
        before = dict(pressures)
        for hid in free:
            def f(x):
                trial = dict(pressures)
                trial[hid] = x
                return header_balance(hid, trial)[0]
            pressures[hid] = root(f, lo, hi, f(lo), f(hi))
        for node in pipes:
            def f(x):
                trial = dict(pressures)
                trial[node.where] = x
                return pipe_balance(node, trial)
            pressures[node.where] = root(f, lo, hi, f(lo), f(hi))
        state = run_segments(pressures)
        net = balances(state, pressures)
        # New mixes from the flows of this solve.
        moved = 0.0
        inflow = {}
        for (g, side, nodes, sections), (p, flows, hs) in zip(seals, state):
            for k, q in enumerate(flows):
                src, dst = (k, k + 1) if q > 0 else (k + 1, k)
                if q != 0:
                    key = (g, side, dst)
                    w, wh = inflow.get(key, (0.0, 0.0))
                    inflow[key] = (w + abs(q), wh + abs(q) * hs[src])
        intake = {}
        for g, side, nodes, _ in seals:
            for i, n in enumerate(nodes):
                if n.header and net.get((g, side, i), 0) > 0:
                    a, b = intake.get(n.header, (0.0, 0.0))
                    intake[n.header] = (a + net[(g, side, i)], b + net[(g, side, i)] * inflow[(g, side, i)][1] /
                                        inflow[(g, side, i)][0])
        piped = {id(n): pipe_flow(n, pressures) for n in pipes}
        for n in pipes:
            if piped[id(n)] > 0:
                a, b = intake.get(n.pipe[0], (0.0, 0.0))
                intake[n.pipe[0]] = (a + piped[id(n)], b + piped[id(n)] * n.h)
        for hid in free:
            if hid in intake:
                supply_h[hid] = intake[hid][1] / intake[hid][0]
        feeds = {}
        for g, side, nodes, _ in seals:
            for i, n in enumerate(nodes):
                if n.header and net.get((g, side, i), 0) < 0:
                    feeds[n.header] = feeds.get(n.header, 0.0) - net[(g, side, i)]
        for n in pipes:
            if piped[id(n)] < 0:
                feeds[n.pipe[0]] = feeds.get(n.pipe[0], 0.0) - piped[id(n)]
        for hid in fixed:
            a, b = intake.get(hid, (0.0, 0.0))
            F = feeds.get(hid, 0.0) + sum(mixes[k][0] for k in branches[hid])
            h_s = supply_h[headers[hid]["from"]] if headers[hid].get("from") else h_supply.get(hid)
            mix = header_balance_regimes(a, b / a if a > 0 else None, F, h_s, coolers.get(hid))
            if mix is None:  # must draw with nothing to draw on: fed at the intake, and no solution
                mix = (F - a, 0.0, 0.0, b / a if a > 0 else None, b / a if a > 0 else None)
            mixes[hid] = mix
            if mix[4] is not None:
                moved = max(moved, abs(mix[4] - supply_h[hid]))
                supply_h[hid] = mix[4]
        for g, side, nodes, _ in seals:
            for i, n in enumerate(nodes):
                if n.h_given is not None or n.kind == "closed":
                    continue
                w, wh = inflow.get((g, side, i), (0.0, 0.0))
                fed = -net.get((g, side, i), 0) if n.header else 0
                if fed > 0:
                    w, wh = w + fed, wh + fed * supply_h[n.header]
                if n.kind == "pipe" and piped[id(n)] < 0:
                    w, wh = w + -piped[id(n)], wh + -piped[id(n)] * supply_h[n.pipe[0]]
                if w == 0 and n.header:
                    w, wh = 1.0, supply_h[n.header]  # no flow at all: it holds its header's steam
                if w > 0:
                    new = wh / w
                    moved = max(moved, abs(new - n.h))
                    n.h = new
        shifted = max([abs(pressures[k] - before[k]) / pressures[k] for k in before] + [0.0])
        if DEBUG:
            print(sweep, moved, shifted, file=sys.stderr)
        if moved < 1e-7 and (shifted < 1e-13 or not pipes) and sweep > 0:
            break

    state = run_segments(pressures)
    net = balances(state, pressures)
    result = {"chambers": [], "headers": [], "seals": [], "converged": True}
    fed_total = {hid: [0.0, 0.0] for hid in headers}
    air_of = {}
    for (g, side, nodes, sections), (p, flows, hs) in zip(seals, state):
        for i, n in enumerate(nodes[1:], start=1):
            entry = {"group": g, "chamber": n.where[1] + 1, "p": p[i], "connection": n.header or (
                     "closed" if n.kind == "closed" else "typed"),
                     "h": (n.h_given if n.kind == "fixed" and n.h_given is not None else hs[i] if n.kind == "closed"
                           else n.h) / 1000, "fromHeader": 0.0}
            if n.header:
                fed = -net.get((g, side, i), 0)
                entry["fromHeader"] = fed
                fed_total[n.header][0 if fed > 0 else 1] += abs(fed)
            if n.kind == "pipe":
                flow = pipe_flow(n, pressures)
                entry["connection"] = n.pipe[0]
                entry["fromHeader"] = -flow
                fed_total[n.pipe[0]][0 if flow < 0 else 1] += abs(flow)
                result.setdefault("orifices", []).append({"group": g, "chamber": n.where[1] + 1, "header": n.pipe[0],
                                                          "flow": flow, "dp": p[i] - pressures[n.pipe[0]]})
            result["chambers"].append(entry)
        out, air = to_hall(g, side, p, hs), air_in(g, side, p)
        result["seals"].append({"group": g, "seal": side, "outward": flows[-1], "inward": -flows[0],
                                "air": air, "toHall": out})
        if nodes[-1].header:
            air_of[nodes[-1].header] = air_of.get(nodes[-1].header, 0.0) + air
    scale = max(abs(q) for _, flows, _ in state for q in flows)
    scale = max([scale] + [s["toHall"] for s in result["seals"]])
    # A bracket may close on a jump of a free header's balance (a flow turning round changes the
    # steam it carries), not on a root: that is no balanced state.
    for hid in free:
        total = sum(net.get((g, side, i), 0) for g, side, nodes, _ in seals for i, n in enumerate(nodes)
                    if n.header == hid) + sum(pipe_flow(n, pressures) for n in pipes if n.pipe[0] == hid)
        if abs(total) > 1e-6 * scale:
            result["converged"] = False
    result["warnings"] = []
    for hid, h in headers.items():
        entry = {"id": hid, "p": pressures.get(hid), "supply": fed_total[hid][0], "intake": fed_total[hid][1],
                 "from": h.get("from")}
        p = pressures.get(hid)
        if h.get("free"):
            entry.update(source=0.0, spill=0.0, spray=0.0)
            a, b = intake.get(hid, (0.0, 0.0))
            entry["tMix"] = state_ph(p * 1e5, b / a)[0] - 273.15 if a > 0 else None
            entry["tFed"] = state_ph(p * 1e5, supply_h[hid])[0] - 273.15 if fed_total[hid][0] > 0 else None
            h_fed = supply_h[hid] if fed_total[hid][0] > 0 else None
        else:
            S, X, W, h_mix, h_fed = mixes[hid]
            drawn = sum(mixes[k][0] for k in branches[hid])
            if fed_total[hid][0] + drawn <= 0:
                h_fed = None
            entry.update(source=S, spill=X, spray=W)
            entry["tMix"] = state_ph(p * 1e5, h_mix)[0] - 273.15 if h_mix is not None else None
            entry["tFed"] = state_ph(p * 1e5, h_fed)[0] - 273.15 if h_fed is not None else None
            has_source = bool(h.get("t") or h.get("x") or h.get("from"))
            if not has_source and S > 1e-9 * scale:
                result["converged"] = False
            if h.get("from") and S > 1e-9 * scale and mixes[h["from"]][4] is None:
                result["converged"] = False
            cooler = coolers.get(hid)
            if cooler and h_mix is not None and h_fed is not None and h_mix < cooler[0]:
                result["warnings"].append({"header": hid, "kind": "colder"})
        fed = fed_total[hid][0] + (0.0 if h.get("free") else sum(mixes[k][0] for k in branches[hid]))
        # Steam that flows: a trickle below the solves' tolerance is no feed to judge.
        if h_fed is not None and fed > 1e-9 * scale:
            T, _, x = state_ph(p * 1e5, h_fed)
            t = T - 273.15
            limits = h.get("limits", {})
            if x is not None:
                result["warnings"].append({"header": hid, "kind": "wet"})
            slack = 1e-6  # K: a limit at a desuperheater's set point holds
            if "tMin" in limits and t < limits["tMin"] - slack:
                result["warnings"].append({"header": hid, "kind": "tMin"})
            if "tMax" in limits and t > limits["tMax"] + slack:
                result["warnings"].append({"header": hid, "kind": "tMax"})
            if "superheatMin" in limits and t - (ref.tsat(p / 10) - 273.15) < limits["superheatMin"] - slack:
                result["warnings"].append({"header": hid, "kind": "superheatMin"})
        entry["air"] = air_of.get(hid, 0.0)
        if h.get("condenser"):
            a, b = intake.get(hid, (0.0, 0.0))
            h_steam = (mixes[hid][3] if mixes[hid][3] is not None else (b / a if a > 0 else 0.0))
            entry["condenser"] = condenser(p, h["condenser"]["t"], entry["air"], fed_total[hid][1], h_steam,
                                           hall["t"])
        result["headers"].append(entry)
    for s in result["seals"]:
        if s["toHall"] > 1e-9 * scale:
            result["warnings"].append({"group": s["group"], "seal": s["seal"], "kind": "toHall"})
    return result


def condenser(p_bar, t, air, steam, h_steam, t_hall):
    """The gland condenser's load: the air leaves saturated with vapour at t (Dalton: the vapour's
    share of the pressure is p_s(t)), never carrying more vapour than came in."""
    T = t + 273.15
    p_s = m._PSat_T(T) * 1e6
    p = p_bar * 1e5
    vapour = min(air * 0.622 * p_s / (p - p_s), steam)
    condensate = steam - vapour
    h_liquid, h_vapour = m._Region1(T, p_s / 1e6)["h"], m._Region2(T, p_s / 1e6)["h"]
    heat = (steam * h_steam / 1000 + air * CP_AIR * t_hall - vapour * h_vapour - condensate * h_liquid
            - air * CP_AIR * t)
    return {"air": air, "vapour": vapour, "volume": (air * R_AIR + vapour * R_VAPOUR) * T / p * 3600,
            "condensate": condensate, "heat": heat}


def project_for_case(project, case):
    """The project at a load case: each inlet and header value the case gives replaces the
    project's (a t or x of 0 means not given, as in the file)."""
    p = json.loads(json.dumps(project))
    p.pop("cases", None)
    for group, seals in case.get("inlets", {}).items():
        for seal, state in seals.items():
            p["inlets"][group][seal].update(state)
    for header in p.get("gland", {}).get("headers", []):
        change = dict(case.get("headers", {}).get(header["id"], {}))
        if change.get("t") or change.get("x"):
            header.pop("from", None)
        if "from" in change:
            header.pop("t", None)
            header.pop("x", None)
        cooler = change.pop("desuperheater", None)
        if cooler and "desuperheater" in header:
            header["desuperheater"] = dict(header["desuperheater"], t=cooler["t"])
        header.update(change)
    return p


def solve_cases(project):
    """Every case solved, and per fixed header with a source the load where its draw on the
    source less its spill changes sign between two cases with loads, interpolated linearly."""
    cases = []
    for case in project["cases"]:
        result = solve(project_for_case(project, case))
        for h in result["headers"]:
            h["net"] = h["supply"] - h["intake"]
        cases.append({"name": case["name"], "load": case.get("load"), "converged": result["converged"],
                      "headers": result["headers"], "seals": result["seals"], "chambers": result["chambers"],
                      "warnings": result["warnings"]})
    points = []
    for k, header in enumerate(project["gland"]["headers"]):
        if header.get("free") or not (header.get("t") or header.get("x") or header.get("from")):
            continue
        load = same = None
        # Neighbours by load, whatever order the cases are listed in; a change of sign between two
        # cases at one load places no point.
        loaded = sorted((c for c in cases if c["load"] is not None), key=lambda c: c["load"])
        for a, b in zip(loaded, loaded[1:]):
            if load is not None or same is not None or not (a["converged"] and b["converged"]):
                continue
            draw = [c["headers"][k]["source"] - c["headers"][k]["spill"] for c in (a, b)]
            na, nb = draw
            if na == 0:
                load = a["load"]
            elif nb == 0:
                load = b["load"]
            elif (na < 0) != (nb < 0) and a["load"] == b["load"]:
                same = a["load"]
            elif (na < 0) != (nb < 0):
                load = a["load"] + (b["load"] - a["load"]) * (0 - na) / (nb - na)
        point = {"header": header["id"], "load": load}
        if same is not None:
            point["sameLoad"] = same
        points.append(point)
    return {"cases": cases, "selfSealing": points}


def number(value):
    return repr(float(value)).replace(".", ",")


def solved_project(project, result):
    """The project with every solved chamber's state written as a text "p;t;0" or "p;0;x"."""
    solved = json.loads(json.dumps(project))
    for c in result["chambers"]:
        if c["connection"] == "typed":
            continue
        T, _, x = state_ph(c["p"] * 1e5, c["h"] * 1000)
        text = f"{number(c['p'])};0;{number(x)}" if x else f"{number(c['p'])};{number(T - 273.15)};0"
        solved["chambers"][c["group"]][c["chamber"] - 1] = text
    return solved


if __name__ == "__main__":
    print(json.dumps(solve(json.loads(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8"))), indent=1,
                     ensure_ascii=False))
