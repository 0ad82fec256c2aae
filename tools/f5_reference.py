#!/usr/bin/python3
"""What `sealcalc-batch` must print for a project (F5's results), worked out here without the
program's code. tools/gen_golden.py writes the examples' expected outputs with it.

A second calculation, written from the method's description (chamber texts, the leakage formula,
the walks along a seal, the group run, the result cells and the chamber balances), with water
and steam properties from Debian's python3-iapws 1.5.2. Below 16.5 MPa: IAPWS-IF97 regions 1, 2
and 4, the inverse v(p, h) solved here by bisection on the package's forward equations, not
taken from its backward equations. From 16.5 MPa to 100 MPa (region 3 and the saturation line
above 16.529 MPa): the package's IAPWS97 class, with wet steam interpolated here between its
saturated states (its own wet states are off that line near the critical point, and its
(p, h) states take a wet state for region 3). Every state stays below
800 °C (region 5 is not done here).

The decimal separator of the output is the comma (the tests run the tool under ru_RU).

Choices the method leaves open, made as the program makes them:
- a seal of one chamber: its innermost section, when the chamber is upstream, takes the chamber's
  own state; its balance shows the section's leakage in the chamber's cell and marks the chamber
  with the downward arrow when its pressure is above the inlet pressure;
- a state of neither temperature nor dryness gives h = 0, for which v(p, 0) does not exist
  (colder than 0 °C) and the section's leakage is -1, as is any leakage that is not finite;
- a given temperature together with a dryness is wet steam of that dryness when the temperature
  is not above the saturation temperature (the examples avoid such states).
"""
import json
import math
import pathlib
import re
from decimal import Decimal, ROUND_HALF_UP

from iapws import IAPWS97
from iapws import iapws97 as m

ROOT = pathlib.Path(__file__).resolve().parent.parent
GROUPS = ["CND", "CSD", "CVD"]
SEP = ","

# ---- water and steam (p in MPa, T in K, h in kJ/kg; the program's units are Pa and J/kg)

P_TRIPLE = 611.213e-6


def tsat(p):
    return m._TSat_P(p)


def h_pt(p, T):
    if T <= 623.15 and p >= m._PSat_T(T):
        return m._Region1(T, p)["h"]
    return m._Region2(T, p)["h"]


def v_pt(p, T):
    if T <= 623.15 and p >= m._PSat_T(T):
        return m._Region1(T, p)["v"]
    return m._Region2(T, p)["v"]


def solve_t(f, h, lo, hi):
    """T in [lo, hi] with f(T) = h, f rising. An h that the conversion to J/kg and back moved a
    unit in the last place beyond an end is that end (0 °C liquid is a state like any other)."""
    f_lo, f_hi = f(lo), f(hi)
    slack = 1e-12 * max(abs(f_lo), abs(f_hi), 1.0)
    if f_lo - slack <= h < f_lo:
        return lo
    if f_hi < h <= f_hi + slack:
        return hi
    if not (f_lo <= h <= f_hi):
        return None
    for _ in range(200):
        mid = (lo + hi) / 2
        if f(mid) < h:
            lo = mid
        else:
            hi = mid
        if hi - lo < 1e-13 * hi:
            break
    return (lo + hi) / 2


# Outside IF97's range (no pressure, below the triple point's pressure without vapour, colder than
# 0 °C, a dryness outside 0 to 1) a property is NaN, as the program's library gives it.

def wsp_tsp(p_pa):
    p = p_pa / 1e6
    if not (P_TRIPLE <= p <= 22.064):
        return math.nan
    return tsat(p)


P_HIGH, P_CRITICAL = 16.5, 22.064


def wsp_hptx(p_pa, T, x):
    p = p_pa / 1e6
    if not (0 < p <= 100) or not (T >= 273.15) or not (0 <= x <= 1):
        return math.nan
    assert T <= 1073.15, "the projects stay below 800 °C"
    if p >= P_HIGH:
        if x > 0 and p < P_CRITICAL and T <= tsat(p) + 1e-6:
            # Between the package's saturated states: its own wet states near the critical point
            # are not on that line.
            liquid, vapour = IAPWS97(P=p, x=0), IAPWS97(P=p, x=1)
            return (liquid.h + x * (vapour.h - liquid.h)) * 1000
        return IAPWS97(P=p, T=T).h * 1000
    if x > 0 and P_TRIPLE <= p and T <= tsat(p) + 1e-6:
        Ts = tsat(p)
        hl, hv = m._Region1(Ts, p)["h"], m._Region2(Ts, p)["h"]
        return (hl + x * (hv - hl)) * 1000
    return h_pt(p, T) * 1000


def wsp_vph(p_pa, h_j):
    p, h = p_pa / 1e6, h_j / 1000
    if not (0 < p <= 100) or math.isnan(h):
        return math.nan
    if p >= P_HIGH:
        if p < P_CRITICAL:
            liquid, vapour = IAPWS97(P=p, x=0), IAPWS97(P=p, x=1)
            if liquid.h <= h <= vapour.h:
                x = (h - liquid.h) / (vapour.h - liquid.h)
                return liquid.v + x * (vapour.v - liquid.v)
        try:
            state = IAPWS97(P=p, h=h)
        except (NotImplementedError, ValueError, ZeroDivisionError):
            return math.nan
        return state.v if state.status and state.T <= 1073.15 else math.nan
    if p < P_TRIPLE:
        # No liquid below the triple point's pressure: only vapour of region 2.
        T = solve_t(lambda t: m._Region2(t, p)["h"], h, 273.15, 1073.15)
        return math.nan if T is None else m._Region2(T, p)["v"]
    Ts = tsat(p)
    liquid, vapour = m._Region1(Ts, p), m._Region2(Ts, p)
    if liquid["h"] <= h <= vapour["h"]:
        x = (h - liquid["h"]) / (vapour["h"] - liquid["h"])
        return liquid["v"] + x * (vapour["v"] - liquid["v"])
    if h < liquid["h"]:
        T = solve_t(lambda t: m._Region1(t, p)["h"], h, 273.15, Ts)
        return math.nan if T is None else m._Region1(T, p)["v"]
    T = solve_t(lambda t: m._Region2(t, p)["h"], h, Ts, 1073.15)
    return math.nan if T is None else m._Region2(T, p)["v"]


# ---- the leakage formula

def smooth_choking_ratio(z):
    """The ratio e* in (0, 1) that maximises (1 - e^2) / (z - ln e): where its derivative
    vanishes, 2 e^2 (z - ln e) = 1 - e^2. Plain bisection; the left side minus the right rises
    from -1 at 0 to 2 z at 1."""
    lo, hi = 0.0, 1.0
    for _ in range(300):
        mid = (lo + hi) / 2
        if mid in (lo, hi):
            break
        if 2 * mid * mid * (z - math.log(mid)) - (1 - mid * mid) < 0:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def section_leakage(ky, mu, d, delta, v1, p1, p2, z, model="method"):
    """(G, choked). Under the critical model a section with p2/p1 below 0.85 / sqrt(Z + 1.5)
    passes ky mu 3.1416 d delta 1e-6 sqrt(p1 / ((Z + 1.5) v1)); under the smooth model every
    section passes ky mu 3.1416 d delta 1e-6 sqrt(p1 / v1) sqrt((1 - e^2) / (Z - ln e)), e the
    pressure ratio or e* where that is larger (choked)."""
    if not (v1 > 0) or not (z > 0) or not (p1 > 0):
        return -1.0, False
    a = math.sqrt(p1 / v1)
    b = ky * mu * 3.1416 * d * delta * 1e-6
    r = p2 / p1
    if model == "smooth":
        star = smooth_choking_ratio(z)
        choked = r < star
        e = star if choked else r
        under = (1 - e * e) / (z - math.log(e)) if e > 0 else math.nan
        c = math.sqrt(under) if under >= 0 else math.nan
        g = a * b * c
        return (g, choked) if math.isfinite(g) else (-1.0, False)
    choked = model == "critical" and r < 0.85 / math.sqrt(z + 1.5)
    under = 1 / (z + 1.5) if choked else (1 - r * r) / z
    # A negative downstream pressure can leave nothing to take the root of: no value, as in C.
    c = math.sqrt(under) if under >= 0 else math.nan
    g = a * b * c
    return (g, choked) if math.isfinite(g) else (-1.0, False)


# ---- geometry the formula cannot take

GROUP_TITLES = {"CND": "ЦНД", "CSD": "ЦСД", "CVD": "ЦВД"}


def geometry_rule(r):
    """The first rule of the values the formula takes that the section breaks, or None. A section
    without fins has no geometry yet."""
    z = r.get("finCount", 0.0)
    if z == 0:
        return None
    for key, rule in (("clearance", "зазор должен быть больше нуля"),
                      ("shaftDiameter", "диаметр вала должен быть больше нуля"),
                      ("muY", "µy должен быть больше нуля"),
                      ("kY", "ky должен быть больше нуля")):
        if not r.get(key, 0.0) > 0:
            return rule
    return "число гребней не может быть отрицательным" if z < 0 else None


# ---- number texts

NUMBER = re.compile(r"^ *[+-]?[0-9]+(,[0-9]+)?([eE][+-]?[0-9]+)? *$")


def parse_float(text):
    """The strict decimal grammar with the comma; None when it is not a number."""
    if not NUMBER.match(text):
        return None
    value = float(text.strip().replace(",", "."))
    return None if math.isinf(value) else value


def format_result(value):
    """The general format with three significant digits, ties away from zero."""
    if not math.isfinite(value):
        return "-1"
    if value == 0:
        return "0"
    d = Decimal(abs(value))
    exp = d.adjusted()  # value = d1.d2d3... x 10^exp
    q = d.scaleb(-exp).quantize(Decimal("1.00"), rounding=ROUND_HALF_UP)
    if q >= 10:
        q, exp = (q / 10).quantize(Decimal("1.00"), rounding=ROUND_HALF_UP), exp + 1
    digits = str(q).replace(".", "").rstrip("0") or "0"
    E = exp + 1
    sign = "-" if value < 0 else ""
    if -3 <= E <= 3:
        if E <= 0:
            return sign + "0" + SEP + "0" * (-E) + digits
        whole = (digits + "0" * E)[:E]
        rest = digits[E:]
        return sign + whole + (SEP + rest if rest else "")
    return sign + digits[0] + (SEP + digits[1:] if len(digits) > 1 else "") + "E" + str(E - 1)


# ---- one F5 over a project

class Run:
    def __init__(self, project):
        self.project = project
        self.messages = []
        self.details = []
        # Where the run is: the group, the seal, the section being computed and the chamber whose
        # text or state is being taken, for "messageDetails".
        self.group, self.seal, self.section, self.chamber, self.texts = None, "front", -1, -1, []

    def message(self, text, chamber=None):
        chamber = self.chamber if chamber is None else chamber
        self.messages.append(text)
        if self.group is None:
            return
        if chamber >= 0:
            place = f": камера {chamber + 1}, «{self.texts[chamber]}»"
        elif self.section >= 0:
            place = f": отсек {self.section + 1}"
        else:
            place = ""
        self.details.append({"group": self.group, "seal": self.seal,
                             "chamber": chamber + 1 if chamber >= 0 else None,
                             "section": self.section + 1 if self.section >= 0 else None,
                             "text": text + place})

    def read_chamber_state(self, text, p, t, x):
        if text == "":
            return p, t, x
        values = [p, t, x]
        pos = 0
        for i in range(3):
            end = text.find(";", pos)
            if end < 0:
                part, pos = text[pos:], len(text)
            else:
                part, pos = text[pos:end], end + 1
            part = part.replace(".", ",", 1)
            if part == "":
                values[i] = 0.0
                continue
            number = parse_float(part)
            if number is None:
                self.message("Ошибка ввода данных")
            else:
                values[i] = number
        return tuple(values)


def compute(project):
    run = Run(project)
    present = [g for g in GROUPS if g in project["groups"]]
    results = []
    for position, name in enumerate(present):
        results.append(compute_group(run, project, name, position))
    return {"groups": results, "messages": run.messages, "messageDetails": run.details}


def has_gland(project):
    gland = project.get("gland")
    if not gland:
        return False
    if gland.get("headers"):
        return True
    return any(v != "typed" for g, chambers in gland.get("connections", {}).items() if g in project["groups"]
               for v in chambers.values())


def piped_chambers(project, name, F, B, exact, arrows, marks, write):
    """In a project with a gland system, a chamber piped to a header shows what its sections take
    out less what they bring in (from the formula's leakages), marked down where that is fed and up
    where it is drawn off; a closed chamber shows 0 and no arrow. Other chambers stay as the method
    marks them."""
    if not has_gland(project):
        return
    connections = project["gland"].get("connections", {}).get(name, {})
    for key, connection in connections.items():
        c = int(key) - 1
        if connection == "typed" or not 0 <= c < F + B:
            continue
        front = c < F
        # The chamber's column: one toward the body from its inner section's in the front grid,
        # one outward in the back grid.
        shift = -1 if front else 1
        if connection == "closed":
            write(c, 0.0, 1, shift)
            marks[c] = "none"
            continue
        last = F - 1 if front else F + B - 1
        balance, largest = 0.0, 0.0
        for k in (c, c + 1):
            if k > last:
                continue
            g = exact[k]
            if g is None or g == -1 or not math.isfinite(g):
                balance = None
                break
            if arrows[k] == "none":
                continue
            largest = max(largest, g)
            inward = arrows[k] == ("right" if front else "left")
            balance += g if (k == c) == inward else -g
        if balance is None:
            continue
        # What two solves leave of a balance, far below the flows, is none.
        if abs(balance) <= 1e-9 * largest:
            balance = 0.0
        write(c, abs(balance), 1, shift)
        marks[c] = "down" if balance > 0 else "up" if balance < 0 else "none"


def compute_group(run, project, name, grid):
    layout = project["groups"][name]
    if layout["flow"] == "double":
        F = B = layout["end"]
    else:
        F, B = layout["front"], layout["back"]
    texts = project.get("chambers", {}).get(name, [])
    texts = [t if t is not None else "0;0;0" for t in texts] + ["0;0;0"] * (F + B - len(texts))
    records = project.get("sections", {}).get(name, [])
    geometry = [r if r else {} for r in records] + [{}] * (F + B - len(records))
    inlets = project.get("inlets", {}).get(name, {})

    def inlet(side):
        s = inlets.get(side) or {}
        return s.get("p", 0.0), s.get("t", 0.0), s.get("x", 0.0)

    front_inlet, back_inlet = inlet("front"), inlet("back")
    front_row = [""] * (2 * F + 1)  # G row, column 0 unused
    back_row = [""] * (2 * B + 1)
    z_front = [""] * (2 * F + 1)
    z_back = [""] * (2 * B + 1)
    arrows = ["none"] * (F + B)
    choked = [False] * (F + B)
    model = project.get("leakageModel", "method")
    marks = ["up"] * (F + B)
    exact = [None] * (F + B)  # each section's leakage as the formula gives it

    def write(section, value, row, shift):
        text = format_result(value)
        if section < F:
            (z_front if row == 0 else front_row)[2 * F - 2 * section + shift] = text
        else:
            (z_back if row == 0 else back_row)[2 * (section - F) + 1 + shift] = text

    for n, r in enumerate(records):
        if r:
            write(n, float(r.get("finCount", 0)), 0, 0)

    run.group, run.texts = name, texts

    def read(k, p=0.0, t=0.0, x=0.0):
        run.chamber = k
        try:
            return run.read_chamber_state(texts[k], p, t, x)
        finally:
            run.chamber = -1

    def take(state, missing, chamber=-1):
        p, t, x = state
        if t == 0 and x == 0:
            run.message(missing, chamber)
            return 0.0
        if t == 0:
            t = wsp_tsp(p * 1e5) - 273.15
        return wsp_hptx(p * 1e5, t + 273.15, x)

    def take_chamber(k, state):
        return take(state, "Необходимо задать t или x в камере " + str(k + 1), k)

    def walk(a, b, outward, lo, hi, inlet_state, inlet_message):
        if a < lo or a > hi:  # one chamber: its own state
            return take_chamber(b, read(b))
        while True:
            sa, sb = read(a), read(b)
            if not outward:
                if sa[0] < sb[0] and b > lo:
                    a, b = b, b - 1
                    continue
                if b > lo or sa[0] > sb[0]:
                    return take_chamber(a, sa)
                if sb[0] < inlet_state[0]:
                    return take(inlet_state, inlet_message)
                return take_chamber(b, sb)
            if sa[0] < sb[0] and b < hi:
                a, b = b, b + 1
                continue
            if sa[0] < sb[0]:
                return take_chamber(b, sb)
            return take_chamber(a, sa)

    work = {"p1": 0.0, "t1": 0.0, "x1": 0.0, "p2": 0.0, "t2": 0.0, "x2": 0.0}

    def section(k, lo, hi, inlet_state, inlet_message, front):
        w = work
        w["p1"], w["t1"], w["x1"] = read(k, w["p1"], w["t1"], w["x1"])
        if k > lo:
            w["p2"], w["t2"], w["x2"] = read(k - 1, w["p2"], w["t2"], w["x2"])
        else:
            w["p2"], w["t2"], w["x2"] = inlet_state
        p1, p2 = w["p1"], w["p2"]
        if k > lo:
            outer_up = p1 >= p2
            h = walk(k, k - 1, outer_up, lo, hi, inlet_state, inlet_message)
        elif p1 > p2:
            outer_up = True
            h = walk(lo + 1, lo, True, lo, hi, inlet_state, inlet_message)
        else:
            outer_up = False
            t2, x2 = w["t2"], w["x2"]
            if t2 == 0 and x2 == 0:
                run.message("Необходимо ввести t и x перед " + ("передним" if front else "задним") + " уплотнением")
            if t2 == 0 and x2 != 0:
                t2 = wsp_tsp(p2 * 1e5) - 273.15
            h = wsp_hptx(p2 * 1e5, t2 + 273.15, x2)
        p_up, p_down = (p1, p2) if outer_up else (p2, p1)
        v1 = wsp_vph(p_up * 1e5, h)
        r = geometry[k]
        g, choked[k] = section_leakage(r.get("kY", 0.0), r.get("muY", 0.0), r.get("shaftDiameter", 0.0),
                                       r.get("clearance", 0.0), v1, p_up * 1e5, p_down * 1e5,
                                       r.get("finCount", 0.0), model)
        rule = geometry_rule(r)
        if rule:
            g, choked[k] = -1.0, False
            run.message(f"{GROUP_TITLES[name]}, {'переднее' if front else 'заднее'} уплотнение, отсек {k + 1}: {rule}",
                        -1)
        exact[k] = g
        if p1 > p2:
            arrows[k] = "right" if front else "left"
        elif p1 < p2:
            arrows[k] = "left" if front else "right"
        else:
            arrows[k] = "none"
        write(k, g, 1, 0)

    def balance(count, first, inlet_p, front):
        row = front_row if front else back_row

        def leak(c):  # section first + c, as its cell reads back
            column = 2 * count - 2 * c if front else 2 * c + 1
            return parse_float(row[column])

        def pressure(k, p):
            return read(k, p, 0.0, 0.0)[0]

        chamber_shift = 1  # balance of chamber first + c goes one column toward the outside
        outer_shift = -1 if front else 1
        if count == 1:
            write(first, leak(0), 1, outer_shift)
            p = pressure(first, 0.0)
            marks[first] = "down" if p > inlet_p else "up"
            return
        p_prev = p = p_next = 0.0
        for c in range(count - 1):
            if c == 0:
                p_prev = inlet_p
            else:
                p_prev = pressure(first + c - 1, p_prev)
            p = pressure(first + c, p)
            p_next = pressure(first + c + 1, p_next)
            gin, gout = leak(c), leak(c + 1)
            if gin == -1 or gout == -1:
                value = 0.0
            elif (p_prev < p < p_next) or (p_prev > p > p_next):
                value = abs(gin - gout)
            else:
                value = abs(gin + gout)
            write(first + c + 1 if front else first + c, value, 1, chamber_shift)
            marks[first + c] = "down" if (p_prev < p and p > p_next) else "up"
            if c == count - 2:
                write(first + c + 1, gout, 1, outer_shift)
        p_prev = pressure(first + count - 1, p_prev)
        p = pressure(first + count - 2, p)
        marks[first + count - 1] = "down" if p_prev > p else "up"

    front_msg = "Необходимо задать t или x перед передним уплотнением"
    back_msg = "Необходимо задать t или x перед задним уплотнением"
    run.seal = "front"
    for k in range(F - 1, -1, -1):
        run.section = k
        section(k, 0, F - 1, front_inlet, front_msg, True)
    run.section = -1
    balance(F, 0, front_inlet[0], True)
    run.seal = "back"
    for k in range(F + B - 1, F - 1, -1):
        run.section = k
        section(k, F, F + B - 1, back_inlet, back_msg, False)
    run.section = -1
    balance(B, F, back_inlet[0], False)
    piped_chambers(project, name, F, B, exact, arrows, marks, write)
    front = {"Z": z_front[1:], "G": front_row[1:]}
    back = {"Z": z_back[1:], "G": back_row[1:]}
    if model != "method":
        front["choked"] = [n for n in range(F) if choked[n]]
        back["choked"] = [n for n in range(F, F + B) if choked[n]]
    return {
        "group": name,
        "gridIndex": grid,
        "front": front,
        "back": back,
        "sectionArrows": arrows,
        "chamberArrows": marks,
    }
