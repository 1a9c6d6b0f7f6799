#!/usr/bin/env python3
"""Draws the HUD and shop sprites into assets/sprites (plain PNG, no dependency).

Each weapon has a picture (its name, the shop's identity) and a selector frame
("selecteur_" + name) that shows the same picture inside a frame of the weapon's colour.
The HUD lays a picture over its frame, so the frame draws the weapon exactly where the
picture lands (88 x 44 centred in 96 x 96). Also the crosshair and the attack button (a fist).
Rerun after changing a drawing; the files are committed.

Drawings are polygons in their own units, fitted into the picture; they are filled on a
grid SUPERSAMPLE times finer and averaged down, which gives antialiased edges. Every colour is
read from the "sprites" group of assets/palette.json.
"""
import math
import pathlib
import struct
import sys
import zlib

import palette

SUPERSAMPLE = 4
PICTURE = (128, 64)
SELECTOR = 96
# Where the HUD puts the picture inside its selector frame.
PICTURE_IN_SELECTOR = (4, 26, 88, 44)


def colours(name):
    return palette.group("sprites", name)


# Frame colour of each weapon's selector.
WEAPON_FRAMES = colours("weaponFrames")

MATERIALS = colours("materials")
OUTLINE = MATERIALS.rgb("outline")
STEEL = MATERIALS.rgb("steel")
BRIGHT_STEEL = MATERIALS.rgb("brightSteel")
GUNMETAL = MATERIALS.rgb("gunmetal")
BLACK_POLYMER = MATERIALS.rgb("blackPolymer")
WALNUT = MATERIALS.rgb("walnut")
AK_WOOD = MATERIALS.rgb("akWood")
OLIVE = MATERIALS.rgb("olive")
RUBBER = MATERIALS.rgb("rubber")
SKIN = MATERIALS.rgb("skin")
TRIGGER = MATERIALS.rgb("trigger")


# ---------------------------------------------------------------- PNG output

def png(width, height, rgba_rows):
    """rgba_rows: one bytes object of width * 4 per row, top row first."""
    raw = b"".join(b"\x00" + row for row in rgba_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# ---------------------------------------------------------------- a supersampled layer

class Layer:
    """Premultiplied RGBA floats (0..1) on a grid of fine pixels."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        size = width * height
        self.r, self.g, self.b, self.a = [0.0] * size, [0.0] * size, [0.0] * size, [0.0] * size

    def spans(self, shape):
        """(y, x0, x1) runs of fine pixels whose centres lie inside the shape (even-odd)."""
        edges = [edge for contour in contours(shape) for edge in zip(contour, contour[1:] + contour[:1])]
        ys = [p[1] for contour in contours(shape) for p in contour]
        top = max(0, int(math.floor(min(ys))))
        bottom = min(self.height - 1, int(math.ceil(max(ys))))
        for y in range(top, bottom + 1):
            cy = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    crossings.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for i in range(0, len(crossings) - 1, 2):
                start = max(0, int(math.ceil(crossings[i] - 0.5)))
                end = min(self.width - 1, int(math.floor(crossings[i + 1] - 0.5)))
                if start <= end:
                    yield y, start, end

    def fill(self, polygon, colour, alpha=1.0):
        """colour: (r, g, b) 0..255, or a function of (x, y) giving one."""
        for y, x0, x1 in self.spans(polygon):
            row = y * self.width
            for x in range(x0, x1 + 1):
                c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                self.blend(row + x, c, alpha)

    def blend(self, i, colour, alpha):
        keep = 1.0 - alpha
        self.r[i] = colour[0] / 255.0 * alpha + self.r[i] * keep
        self.g[i] = colour[1] / 255.0 * alpha + self.g[i] * keep
        self.b[i] = colour[2] / 255.0 * alpha + self.b[i] * keep
        self.a[i] = alpha + self.a[i] * keep

    def cut(self, polygon):
        for y, x0, x1 in self.spans(polygon):
            row = y * self.width
            for x in range(x0, x1 + 1):
                i = row + x
                self.r[i] = self.g[i] = self.b[i] = self.a[i] = 0.0

    def over(self, other, left, top):
        """Lays `other` (fine pixels) over this layer with its corner at (left, top)."""
        for y in range(other.height):
            ty = y + top
            if not 0 <= ty < self.height:
                continue
            for x in range(other.width):
                tx = x + left
                j = y * other.width + x
                a = other.a[j]
                if a <= 0.0 or not 0 <= tx < self.width:
                    continue
                i = ty * self.width + tx
                keep = 1.0 - a
                self.r[i] = other.r[j] + self.r[i] * keep
                self.g[i] = other.g[j] + self.g[i] * keep
                self.b[i] = other.b[j] + self.b[i] * keep
                self.a[i] = a + self.a[i] * keep

    def distance_outside(self):
        """Per fine pixel, the distance to the nearest covered pixel (0 inside), chamfer 1 / 1.414."""
        return self._chamfer([0.0 if a >= 0.5 else 1e9 for a in self.a])

    def distance_inside(self):
        return self._chamfer([1e9 if a >= 0.5 else 0.0 for a in self.a])

    def _chamfer(self, d):
        w, h = self.width, self.height
        diagonal = math.sqrt(2.0)
        for y in range(h):
            for x in range(w):
                i = y * w + x
                best = d[i]
                if x > 0 and d[i - 1] + 1.0 < best:
                    best = d[i - 1] + 1.0
                if y > 0:
                    up = i - w
                    if d[up] + 1.0 < best:
                        best = d[up] + 1.0
                    if x > 0 and d[up - 1] + diagonal < best:
                        best = d[up - 1] + diagonal
                    if x < w - 1 and d[up + 1] + diagonal < best:
                        best = d[up + 1] + diagonal
                d[i] = best
        for y in range(h - 1, -1, -1):
            for x in range(w - 1, -1, -1):
                i = y * w + x
                best = d[i]
                if x < w - 1 and d[i + 1] + 1.0 < best:
                    best = d[i + 1] + 1.0
                if y < h - 1:
                    down = i + w
                    if d[down] + 1.0 < best:
                        best = d[down] + 1.0
                    if x < w - 1 and d[down + 1] + diagonal < best:
                        best = d[down + 1] + diagonal
                    if x > 0 and d[down - 1] + diagonal < best:
                        best = d[down - 1] + diagonal
                d[i] = best
        return d

    def outline(self, width, colour, rim=0.0, rim_darkening=0.55):
        """A band `width` fine pixels wide around the drawing, under it; a darker rim `rim`
        fine pixels wide just inside its edge, so the silhouette reads on light and dark."""
        outside = self.distance_outside()
        inside = self.distance_inside() if rim > 0.0 else None
        for i in range(self.width * self.height):
            a = self.a[i]
            if inside is not None and a > 0.0 and inside[i] <= rim:
                self.r[i] *= rim_darkening
                self.g[i] *= rim_darkening
                self.b[i] *= rim_darkening
            if a < 1.0 and outside[i] <= width:
                keep = 1.0 - a
                self.r[i] += colour[0] / 255.0 * keep
                self.g[i] += colour[1] / 255.0 * keep
                self.b[i] += colour[2] / 255.0 * keep
                self.a[i] += keep

    def downsampled(self, factor):
        """Rows of straight RGBA bytes, `factor` x `factor` fine pixels averaged per pixel.
        Transparent pixels take the outline's colour so linear filtering shows no dark fringe."""
        w, h = self.width // factor, self.height // factor
        n = float(factor * factor)
        rows = []
        for y in range(h):
            row = bytearray()
            for x in range(w):
                r = g = b = a = 0.0
                for sy in range(factor):
                    base = (y * factor + sy) * self.width + x * factor
                    for sx in range(factor):
                        i = base + sx
                        r += self.r[i]
                        g += self.g[i]
                        b += self.b[i]
                        a += self.a[i]
                a /= n
                if a <= 1e-6:
                    row += bytes((*OUTLINE, 0))
                    continue
                row += bytes((channel(r / n / a), channel(g / n / a), channel(b / n / a), channel(a)))
            rows.append(bytes(row))
        return rows


def channel(value):
    return max(0, min(255, int(round(value * 255.0))))


# ---------------------------------------------------------------- shapes
# A shape is a list of points, or a Holed list of such contours filled even-odd.

class Holed(list):
    pass


def contours(shape):
    return shape if isinstance(shape, Holed) else [shape]


def points_of(shape):
    return [p for contour in contours(shape) for p in contour]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def rounded(x0, y0, x1, y1, radius, steps=6):
    radius = min(radius, (x1 - x0) / 2.0, (y1 - y0) / 2.0)
    corners = [(x1 - radius, y0 + radius, -90), (x1 - radius, y1 - radius, 0),
               (x0 + radius, y1 - radius, 90), (x0 + radius, y0 + radius, 180)]
    points = []
    for cx, cy, start in corners:
        for k in range(steps + 1):
            angle = math.radians(start + 90.0 * k / steps)
            points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def circle(cx, cy, radius, steps=48):
    return [(cx + radius * math.cos(2 * math.pi * k / steps), cy + radius * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def ring(cx, cy, outer, inner, steps=48):
    return Holed([circle(cx, cy, outer, steps), circle(cx, cy, inner, steps)])


def bezier(p0, p1, p2, steps=12):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (k / steps for k in range(steps + 1))]


def quad(a, b, c, d):
    return [a, b, c, d]


def trigger(x, y, length):
    """A thin trigger blade hanging from (x, y), curling forward at its foot."""
    back = bezier((x, y), (x + length * 0.15, y + length * 0.7), (x + length * 0.45, y + length))
    front = bezier((x + length * 0.45, y + length), (x + length * 0.45, y + length * 0.5), (x + length * 0.3, y))
    return back + front


# ---------------------------------------------------------------- shading

def clamp_colour(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def lit_from_above(base, strength=0.35):
    """Lighter top, darker bottom across the part's height."""
    def at(v):
        return clamp_colour(base, 1.0 + strength * (0.6 - 1.6 * v))
    return at


def cylinder(base):
    """A round tube lit from above: a highlight a third down, dark underside."""
    def at(v):
        highlight = math.exp(-((v - 0.3) / 0.16) ** 2)
        return clamp_colour(base, 0.62 + 0.35 * math.sin(math.pi * v) + 0.45 * highlight)
    return at


def flat(base):
    return lambda v: base


# ---------------------------------------------------------------- weapon drawings

class Drawing:
    """Parts in drawing order: ("fill", points, shade) or ("cut", points)."""

    def __init__(self):
        self.parts = []

    def fill(self, points, shade):
        if isinstance(shade, tuple):
            shade = lit_from_above(shade)
        self.parts.append(("fill", points, shade))

    def cut(self, points):
        self.parts.append(("cut", points))

    def bounds(self):
        xs = [x for kind, shape, *_ in self.parts if kind == "fill" for x, _ in points_of(shape)]
        ys = [y for kind, shape, *_ in self.parts if kind == "fill" for _, y in points_of(shape)]
        return min(xs), min(ys), max(xs), max(ys)


def knife():
    c = colours("knife")
    d = Drawing()
    # Handle with finger grooves, pommel, cross-guard, then the blade pointing right.
    d.fill(rounded(2, 25, 8, 39, 2), BRIGHT_STEEL)
    grip = ([(7, 26)] + bezier((16, 24), (22, 27), (28, 24)) + bezier((30, 24), (36, 27), (44, 25)) + [(47, 26)]
            + [(47, 38)] + bezier((44, 39), (36, 36), (30, 40)) + bezier((28, 40), (22, 37), (16, 40)) + [(7, 38)])
    d.fill(grip, RUBBER)
    for x in (14, 21, 28, 35, 42):
        d.fill(rect(x, 27, x + 1.4, 37), c.rgb("gripRibs"))
    d.fill(rounded(46, 17, 52, 47, 2), STEEL)
    blade = ([(52, 24.5), (100, 24.5)] + bezier((100, 24.5), (110, 26), (124, 33))
             + bezier((124, 33), (112, 41), (92, 43.5)) + [(52, 43.5)])
    d.fill(blade, lit_from_above(BRIGHT_STEEL, 0.25))
    # Ground edge: a lighter bevel along the cutting edge.
    bevel = ([(54, 37)] + bezier((92, 37.5), (110, 37), (122, 33.5))
             + bezier((122, 33.5), (112, 41), (92, 43.5)) + [(54, 43.5)])
    d.fill(bevel, flat(c.rgb("edgeBevel")))
    d.fill(rect(56, 28.5, 94, 30.5), flat(c.rgb("fuller")))
    return d


def pistol_parts(d, finish=GUNMETAL):
    c = colours("pistol")
    # The trigger guard first: its opening is cut before the frame covers its top.
    d.fill(rounded(57, 28, 81, 47, 6), BLACK_POLYMER)
    d.cut(rounded(60.5, 30, 77.5, 43.5, 4.5))
    d.fill(trigger(65, 32, 8.5), TRIGGER)
    d.fill(rounded(26, 10, 104, 27, 2.5), lit_from_above(finish, 0.45))  # slide
    for x in (31, 35, 39, 43):
        d.fill(rect(x, 12, x + 1.6, 25), flat(c.rgb("serrations")))  # grip serrations
    d.fill(rect(64, 13, 80, 19), flat(c.rgb("ejectionPort")))
    d.fill(rect(98, 7, 102, 10.5), finish)  # front sight
    d.fill(rect(28, 7, 34, 10.5), finish)  # rear sight
    d.fill(rect(42, 27, 100, 33), lit_from_above(BLACK_POLYMER))  # frame and dust cover
    d.fill(quad((34, 27), (60, 27), (54, 60), (24, 60)), lit_from_above(BLACK_POLYMER, 0.25))  # grip
    for y in (37, 43, 49, 55):  # grip texture, following the grip's slant
        back, front = 32 - (y - 30) * 0.3, 56 - (y - 30) * 0.2
        d.fill(rect(back, y, front, y + 1.5), flat(c.rgb("gripTexture")))


def pistol():
    d = Drawing()
    pistol_parts(d)
    return d


def silenced_pistol():
    c = colours("silencedPistol")
    d = Drawing()
    pistol_parts(d, finish=c.rgb("slide"))
    d.fill(rect(102, 14, 108, 23), GUNMETAL)  # thread
    d.fill(rounded(106, 11.5, 164, 25.5, 3), cylinder(c.rgb("suppressor")))
    for x in (114, 150):
        d.fill(rect(x, 11.5, x + 1.5, 25.5), flat(c.rgb("suppressorRings")))
    return d


def submachine_gun():
    c = colours("submachineGun")
    d = Drawing()
    # Collapsible wire stock: two rods and a butt plate.
    d.fill(rect(6, 18, 34, 21.5), STEEL)
    d.fill(rect(6, 31, 34, 34.5), STEEL)
    d.fill(rounded(2, 14, 9, 40, 2), lit_from_above(RUBBER))
    d.fill(rounded(54, 24, 73, 41, 5), BLACK_POLYMER)  # trigger guard
    d.cut(rounded(57.5, 27, 70, 37.5, 3.5))
    d.fill(trigger(61, 28, 7.5), TRIGGER)
    d.fill(rounded(32, 13, 104, 30, 3), lit_from_above(BLACK_POLYMER, 0.45))  # receiver
    d.fill(rect(40, 10, 92, 13), flat(c.rgb("topRail")))
    for x in range(42, 92, 5):
        d.fill(rect(x, 10, x + 2, 11.5), flat(c.rgb("railTeeth")))
    d.fill(rect(60, 17, 74, 21), flat(c.rgb("ejectionPort")))
    d.fill(quad((98, 5), (102, 5), (103, 13), (97, 13)), BLACK_POLYMER)  # front sight
    d.fill(rect(104, 17, 124, 23), cylinder(GUNMETAL))  # barrel
    d.fill(rect(118, 15.5, 126, 24.5), cylinder(c.rgb("muzzle")))
    d.fill(quad((44, 29), (58, 29), (53, 54), (40, 54)), lit_from_above(BLACK_POLYMER, 0.25))  # pistol grip
    # Straight magazine ahead of the guard.
    d.fill(quad((74, 29), (85, 29), (90, 62), (79, 62)), lit_from_above(GUNMETAL, 0.25))
    d.fill(quad((77, 33), (79, 33), (83, 58), (81, 58)), flat(c.rgb("magazineStripe")))
    d.fill(rounded(86, 28, 104, 36, 2), BLACK_POLYMER)  # fore grip
    return d


def assault_rifle():
    c = colours("assaultRifle")
    d = Drawing()
    # Wooden stock dropping to the butt.
    stock = [(2, 25), (10, 24), (58, 19), (58, 33), (12, 46), (2, 47)]
    d.fill(stock, lit_from_above(AK_WOOD, 0.3))
    d.fill(rect(1, 24, 6, 47.5), flat(RUBBER))
    d.fill(rounded(74, 28, 93, 43, 4), GUNMETAL)  # trigger guard
    d.cut(rounded(77.5, 30, 89.5, 39.5, 3))
    d.fill(trigger(81, 31, 7.5), TRIGGER)
    d.fill(rounded(56, 17, 120, 33, 2.5), lit_from_above(GUNMETAL, 0.45))  # receiver
    d.fill(rect(58, 15.5, 110, 18), lit_from_above(STEEL))  # dust cover
    d.fill(rect(112, 12, 120, 17), GUNMETAL)  # rear sight block
    d.fill(quad((76, 30), (90, 22), (92, 24), (78, 32)), flat(c.rgb("selectorLever")))
    d.fill(quad((64, 32), (76, 32), (71, 54), (60, 52)), lit_from_above(AK_WOOD, 0.25))  # pistol grip
    # Curved magazine.
    magazine = bezier((104, 32), (106, 50), (120, 64)) + list(reversed(bezier((92, 32), (92, 54), (106, 68))))
    d.fill(magazine, lit_from_above(c.rgb("magazine"), 0.3))
    for t in (0.3, 0.6):
        d.fill(rect(92 + t * 4, 32 + t * 30, 106 + t * 8, 33.5 + t * 30), flat(c.rgb("magazineRibs")))
    d.fill(rect(118, 16, 158, 21), cylinder(STEEL))  # gas tube
    d.fill(rounded(118, 15, 142, 21.5, 2), lit_from_above(AK_WOOD, 0.3))  # upper handguard
    d.fill(rounded(118, 22, 152, 33, 3), lit_from_above(AK_WOOD, 0.3))  # lower handguard
    for x in (126, 133, 140):
        d.fill(rect(x, 25, x + 1.5, 30), flat(c.rgb("handguardVents")))
    d.fill(rect(150, 22, 184, 26.5), cylinder(STEEL))  # barrel
    d.fill(rect(154, 15, 160, 28), GUNMETAL)  # gas block
    d.fill(quad((170, 10), (174, 10), (175, 27), (169, 27)), GUNMETAL)  # front sight post
    d.fill(rect(180, 20.5, 190, 28), cylinder(GUNMETAL))  # muzzle brake
    return d


def pump_shotgun():
    c = colours("pumpShotgun")
    d = Drawing()
    # Classic stock, no pistol grip: it narrows into the wrist.
    stock = ([(6, 18)] + bezier((20, 19), (46, 21), (64, 22)) + [(64, 36)]
             + bezier((56, 38), (40, 42), (6, 50)))
    d.fill(stock, lit_from_above(WALNUT, 0.35))
    d.fill(rounded(1, 17, 8, 51, 2), flat(RUBBER))  # recoil pad
    d.fill(rounded(68, 32, 90, 47, 5), BLACK_POLYMER)  # trigger guard
    d.cut(rounded(71.5, 35, 86.5, 43.5, 3))
    d.fill(trigger(76, 36, 7), TRIGGER)
    d.fill(rounded(62, 18, 104, 37, 2.5), lit_from_above(BLACK_POLYMER, 0.45))  # receiver
    d.fill(rect(76, 22, 92, 27), flat(c.rgb("ejectionPort")))
    d.fill(rect(102, 19, 188, 25.5), cylinder(GUNMETAL))  # barrel
    d.fill(rect(102, 17.5, 188, 19), flat(c.rgb("ventRib")))
    d.fill(circle(187, 17, 1.6), BRIGHT_STEEL)  # bead sight
    d.fill(rect(102, 27, 172, 33), cylinder(GUNMETAL))  # magazine tube
    d.fill(rounded(168, 25.5, 176, 34.5, 2), cylinder(c.rgb("magazineCap")))
    # Pump forend with its grooves.
    d.fill(rounded(118, 23, 158, 39, 4), lit_from_above(WALNUT, 0.35))
    for x in range(124, 154, 5):
        d.fill(rect(x, 25, x + 2, 37), flat(c.rgb("forendGrooves")))
    return d


def bazooka():
    c = colours("bazooka")
    d = Drawing()
    d.fill(quad((0, 10), (16, 17), (16, 39), (0, 46)), cylinder(c.rgb("rearFlare")))
    d.fill(rect(14, 17, 164, 39), cylinder(OLIVE))  # tube
    for x in (30, 90, 146):
        d.fill(rect(x, 16, x + 4, 40), cylinder(c.rgb("bands")))
    d.fill(rect(162, 15, 172, 41), cylinder(c.rgb("frontRing")))
    # A rocket in the tube: its warhead peeks out of the front.
    d.fill([(172, 20), (182, 20), (193, 28), (182, 36), (172, 36)], cylinder(c.rgb("warhead")))
    d.fill(rounded(44, 39, 84, 46, 2), lit_from_above(RUBBER))  # shoulder rest
    d.fill(quad((100, 39), (110, 39), (106, 60), (96, 60)), lit_from_above(c.rgb("grips")))  # trigger grip
    d.fill(rounded(96, 37, 121, 50, 4), c.rgb("triggerGuard"))
    d.cut(rounded(109.5, 40, 118, 47, 2.5))
    d.fill(trigger(111.5, 40, 6), TRIGGER)
    d.fill(quad((130, 39), (138, 39), (137, 56), (129, 56)), lit_from_above(c.rgb("grips")))  # front grip
    d.fill(rect(116, 9, 136, 17), lit_from_above(c.rgb("sight")))
    d.fill(rect(133, 5, 136, 9), c.rgb("sight"))
    return d


WEAPON_DRAWINGS = {
    "couteau": knife,
    "gun": pistol,
    "mitraillette": submachine_gun,
    "ak47": assault_rifle,
    "shotgun": pump_shotgun,
    "bazooka": bazooka,
    "silencieux": silenced_pistol,
}


def render_drawing(drawing, width, height, margin):
    """The drawing fitted (aspect kept, centred) into a fine layer width x height, `margin`
    fine pixels from its sides; each part shaded across its own height."""
    layer = Layer(width, height)
    x0, y0, x1, y1 = drawing.bounds()
    scale = min((width - 2 * margin) / (x1 - x0), (height - 2 * margin) / (y1 - y0))
    left = (width - (x1 - x0) * scale) / 2.0 - x0 * scale
    top = (height - (y1 - y0) * scale) / 2.0 - y0 * scale

    def place(shape):
        placed = [[(left + x * scale, top + y * scale) for x, y in contour] for contour in contours(shape)]
        return Holed(placed) if isinstance(shape, Holed) else placed[0]

    for kind, shape, *shade in drawing.parts:
        placed = place(shape)
        if kind == "cut":
            layer.cut(placed)
            continue
        shade = shade[0]
        part_top = min(p[1] for p in points_of(placed))
        part_height = max(max(p[1] for p in points_of(placed)) - part_top, 1e-6)
        layer.fill(placed, lambda x, y, s=shade, t=part_top, h=part_height: s((y - t) / h))
    return layer


def weapon_layer(name, width_px, height_px):
    """The weapon on a fine layer of a picture width_px x height_px pixels."""
    s = SUPERSAMPLE
    unit = width_px / PICTURE[0] * s  # fine pixels per picture texel
    layer = render_drawing(WEAPON_DRAWINGS[name](), width_px * s, height_px * s, margin=4.0 * unit)
    layer.outline(2.6 * unit, OUTLINE, rim=0.9 * unit)
    return layer


def weapon_picture(name):
    return png(*PICTURE, weapon_layer(name, *PICTURE).downsampled(SUPERSAMPLE))


def selector_frame(name):
    s = SUPERSAMPLE
    size = SELECTOR * s
    colour = WEAPON_FRAMES.rgb(name)
    inside_colour = colours("selector").rgb("inside")
    frame = Layer(size, size)
    frame.fill(rounded(1 * s, 1 * s, 95 * s, 95 * s, 14 * s), colour)
    inside = rounded(5 * s, 5 * s, 91 * s, 91 * s, 10 * s)
    frame.cut(inside)
    frame.fill(inside, lambda x, y: clamp_colour(inside_colour, 1.25 - 0.5 * y / size), alpha=0.72)
    frame.fill(rounded(5 * s, 5 * s, 91 * s, 8 * s, 3 * s), clamp_colour(colour, 1.25), alpha=0.5)  # sheen
    x, y, w, h = PICTURE_IN_SELECTOR
    frame.over(weapon_layer(name, w, h), x * s, y * s)
    return png(SELECTOR, SELECTOR, frame.downsampled(s))


# ---------------------------------------------------------------- crosshair, attack button, video

def crosshair():
    paint = colours("crosshair")
    ring_colour = paint.rgb("ring")
    s = SUPERSAMPLE
    size = 64
    c = size * s / 2.0
    layer = Layer(size * s, size * s)
    layer.fill(ring(c, c, 19 * s, 16 * s), ring_colour)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        near, far, half = 9 * s, 27 * s, 1.5 * s
        if dx:
            layer.fill(rect(c + dx * near, c - half, c + dx * far, c + half) if dx > 0
                       else rect(c - far, c - half, c - near, c + half), ring_colour)
        else:
            layer.fill(rect(c - half, c + dy * near, c + half, c + dy * far) if dy > 0
                       else rect(c - half, c - far, c + half, c - near), ring_colour)
    layer.fill(circle(c, c, 2.5 * s), paint.rgb("dot"))
    layer.outline(1.6 * s, paint.rgb("outline"))
    return png(size, size, layer.downsampled(s))


def fist():
    c = colours("fist")
    d = Drawing()
    d.fill(rounded(40, 76, 92, 108, 10), lit_from_above(SKIN, 0.2))  # back of the hand
    d.fill(rounded(50, 100, 84, 122, 4), lit_from_above(c.rgb("cuff"), 0.3))  # sleeve cuff
    # Four curled fingers: the knuckle row, then the folded middle joints.
    for i in range(4):
        x = 34 + i * 15.5
        d.fill(rounded(x, 34 + (3 if i in (0, 3) else 0), x + 15, 64, 7), lit_from_above(SKIN, 0.3))
    for i in range(4):
        x = 34 + i * 15.5
        d.fill(rounded(x + 1, 58, x + 15, 82, 6), lit_from_above(clamp_colour(SKIN, 0.95), 0.25))
    for i in range(1, 4):
        x = 34 + i * 15.5
        d.fill(rect(x - 0.9, 40, x + 0.3, 80), flat(c.rgb("fingerGaps")))
    # The thumb across the middle joints.
    thumb = ([(26, 74)] + bezier((30, 66), (52, 64), (80, 68)) + bezier((86, 70), (88, 78), (80, 82))
             + bezier((60, 84), (36, 86), (28, 82)))
    d.fill(thumb, lit_from_above(SKIN, 0.3))
    d.fill(rounded(70, 70, 80, 78, 3), flat(c.rgb("thumbnail")))  # thumbnail
    return d


def attack_button():
    """A clenched fist on a round red button."""
    paint = colours("attackButton")
    button = paint.rgb("button")
    s = SUPERSAMPLE
    size = 128
    c = size * s / 2.0
    layer = Layer(size * s, size * s)
    layer.fill(circle(c, c, 62 * s, 96), lambda x, y: clamp_colour(button, 1.25 - 0.5 * y / (size * s)),
               alpha=0.9)
    layer.fill(ring(c, c, 62 * s, 58 * s, 96), OUTLINE)
    hand = render_drawing(fist(), 88 * s, 88 * s, 2 * s)
    hand.outline(2.5 * s, paint.rgb("handOutline"), rim=0.8 * s, rim_darkening=0.7)
    layer.over(hand, 20 * s, 20 * s)
    return png(size, size, layer.downsampled(s))


def knob():
    """The joystick's knob: a light disc with a soft rim."""
    paint = colours("knob")
    disc = paint.rgb("disc")
    s = SUPERSAMPLE
    size = 128
    c = size * s / 2.0
    layer = Layer(size * s, size * s)
    layer.fill(circle(c, c, 60 * s, 96), lambda x, y: clamp_colour(disc, 1.1 - 0.25 * y / (size * s)))
    layer.fill(ring(c, c, 60 * s, 55 * s, 96), paint.rgb("rim"))
    layer.outline(2 * s, paint.rgb("outline"))
    return png(size, size, layer.downsampled(s))


def knob_background():
    """The joystick's base: a ring with four arrow marks around a see-through middle."""
    paint = colours("knobBackground")
    s = SUPERSAMPLE
    size = 256
    c = size * s / 2.0
    layer = Layer(size * s, size * s)
    layer.fill(circle(c, c, 124 * s, 128), paint.rgb("base"), alpha=0.45)
    layer.fill(ring(c, c, 124 * s, 116 * s, 128), paint.rgb("ring"))
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        tip = (c + dx * 108 * s, c + dy * 108 * s)
        base = (c + dx * 92 * s, c + dy * 92 * s)
        side = (-dy * 10 * s, dx * 10 * s)
        layer.fill([tip, (base[0] + side[0], base[1] + side[1]), (base[0] - side[0], base[1] - side[1])],
                   paint.rgb("ring"))
    return png(size, size, layer.downsampled(s))


def play_video():
    paint = colours("playVideo")
    triangle, square = paint.rgba("triangle"), paint.rgba("square")

    def pixel(x, y):
        # A triangle pointing right inside a dark square.
        inside = 30 <= x < 70 and abs(y - 48) < (70 - x) * 0.6 + 1 and abs(y - 48) <= 24
        return triangle if inside else square
    return png(96, 96, [b"".join(bytes(pixel(x, y)) for x in range(96)) for y in range(96)])


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "assets" / "sprites"
    folder.mkdir(parents=True, exist_ok=True)
    only = set(sys.argv[1:])
    for name in WEAPON_DRAWINGS:
        if only and name not in only:
            continue
        (folder / f"{name}.png").write_bytes(weapon_picture(name))
        (folder / f"selecteur_{name}.png").write_bytes(selector_frame(name))
    if not only:
        (folder / "crosshair.png").write_bytes(crosshair())
        (folder / "attack.png").write_bytes(attack_button())
        (folder / "knob.png").write_bytes(knob())
        (folder / "knob_background.png").write_bytes(knob_background())
        (folder / "playVideo.png").write_bytes(play_video())


if __name__ == "__main__":
    main()
