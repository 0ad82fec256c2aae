#!/usr/bin/python3
"""Writes tests/data/iapws_reference.csv: states computed by Debian's python3-iapws, a second
opinion for our steam library. Run with Debian's own python3 (/usr/bin/python3).

Columns: p [Pa], T [K], x (-1 for a single-phase state), h [J/kg], v [m3/kg].
Single-phase states of regions 1, 2 and 5 come from IAPWS97(P, T); region 3 states from the
basic equation f(rho, T) alone (the package's region-3 v(p,T) is a backward approximation);
wet states only below 16.529 MPa, where the package's saturation is region 1 and 2.
"""
import math
import iapws
from iapws import iapws97 as m


def saturated_densities(T):
    """Auxiliary saturated liquid and vapour densities (IAPWS 1992), to keep away from the dome."""
    t = 1 - T / m.Tc
    liquid = 1 + 1.99274064 * t ** (1 / 3) + 1.09965342 * t ** (2 / 3) - 0.510839303 * t ** (5 / 3) \
        - 1.75493479 * t ** (16 / 3) - 45.5170352 * t ** (43 / 3) - 6.74694450e5 * t ** (110 / 3)
    vapour = -2.03150240 * t ** (2 / 6) - 2.68302940 * t ** (4 / 6) - 5.38626492 * t ** (8 / 6) \
        - 17.2991605 * t ** (18 / 6) - 44.7586581 * t ** (37 / 6) - 63.9201063 * t ** (71 / 6)
    return m.rhoc * liquid, m.rhoc * math.exp(vapour)

rows = []
pressures = [0.002, 0.005, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 3, 5, 7, 10, 12, 15, 16.5, 18, 20, 22, 25, 30, 40, 50]
temperatures = [280, 300, 330, 373.15, 400, 450, 500, 550, 600, 620, 650, 700, 750, 800, 900, 1000, 1073, 1200, 1500]
for p in pressures:
    for T in temperatures:
        region = m._Bound_TP(T, p)
        if region not in (1, 2, 5):
            continue
        st = m.IAPWS97(P=p, T=T)
        rows.append((p * 1e6, T, -1, st.h * 1e3, st.v))
for p in [0.002, 0.01, 0.05, 0.1, 0.5, 1, 2, 5, 8, 10, 12, 14, 16]:
    for x in [0.02, 0.1, 0.3, 0.5, 0.7, 0.9, 0.98]:
        st = m.IAPWS97(P=p, x=x)
        rows.append((p * 1e6, st.T, x, st.h * 1e3, st.v))
for T in [630, 640, 645, 650, 660, 680, 700, 750, 800]:
    for rho in [120, 150, 200, 250, 300, 322, 350, 400, 450, 500, 550, 600, 650]:
        r = m._Region3(rho, T)
        p = r["P"]
        if not (m.Pmin < p <= 100) or m._Bound_TP(T, p) != 3:
            continue
        if T < m.Tc:
            rho_l, rho_v = saturated_densities(T)
            if 0.97 * rho_v < rho < 1.03 * rho_l:
                continue
        rows.append((p * 1e6, T, -1, r["h"] * 1e3, 1 / rho))

print(f"# python3-iapws {iapws.__version__}: p_Pa,T_K,x,h_J_per_kg,v_m3_per_kg")
for r in rows:
    print(",".join(repr(float(v)) for v in r))
