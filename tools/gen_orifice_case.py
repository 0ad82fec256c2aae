#!/usr/bin/python3
"""The hand-worked orifice network of tests/test_gland.cpp (orificeByHand): ЦВД's front seal, one
section of 6 fins (d 400 mm, δ 0,5 mm, µy 0,7, ky 1) from the cylinder at 1,2 bar and 200 °C into
chamber 1, whose pipe reaches the fixed header "leak" at 1,0 bar through an orifice of 300 mm² and
cd 0,62. The chamber's pressure pc is where the section's flow (the method's formula) equals the
orifice's, cd·A·sqrt(2·(pc − ph)/v), v the chamber's steam at (pc, h of the cylinder's steam):
throttling keeps the enthalpy. Properties from python3-iapws (forward equations, T refined to h),
the root by bisection to the last bit. Prints pc (bar) and the flow (kg/s).

Run with Debian's own python3, from the repository root:
    /usr/bin/python3 tools/gen_orifice_case.py
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import f5_reference as ref  # noqa: E402
import gland_reference as gr  # noqa: E402

P1, T1, PH = 1.2, 200.0, 1.0
AREA, CD = 300.0, 0.62


def main():
    h1 = ref.wsp_hptx(P1 * 1e5, T1 + 273.15, 0)
    v1 = gr.vph(P1 * 1e5, h1)

    def section(pc):
        return ref.section_leakage(1, 0.7, 400, 0.5, v1, P1 * 1e5, pc * 1e5, 6, "method")[0]

    def orifice(pc):
        return CD * AREA * 1e-6 * ((2 * (pc - PH) * 1e5 / gr.vph(pc * 1e5, h1)) ** 0.5)

    lo, hi = PH, P1
    while True:
        mid = (lo + hi) / 2
        if not lo < mid < hi:
            break
        if section(mid) - orifice(mid) > 0:
            lo = mid
        else:
            hi = mid
    print(f"pc = {lo!r} bar, G = {section(lo)!r} kg/s (orifice {orifice(lo)!r})")


if __name__ == "__main__":
    main()
