"""The application icon: a gold "K" on a dark bronze tile with a gold frame.

One description on a 64-unit grid gives both the raster sizes (drawn through the
supersampling Pen) and the scalable SVG, so the two always show the same picture.
"""

from artwork.paint import *  # noqa: F401,F403 (the drawing vocabulary)


GRID = 64
RASTER_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)

TILE = (4, 4, 60, 60)
TILE_RADIUS = 12
TILE_TOP, TILE_BOTTOM = (74, 52, 32), (22, 15, 9)
FRAME = (7.5, 7.5, 56.5, 56.5)
FRAME_RADIUS = 9
FRAME_WIDTH = 2
LETTER_TOP, LETTER_BOTTOM = 15, 49
LETTER_OUTLINE = 1.5  # half the width of the dark edge around the letter
LETTER = [
    [(18, 15), (27, 15), (27, 49), (18, 49)],           # stem
    [(27, 29), (39, 15), (49, 15), (33, 34), (27, 38)],  # upper arm
    [(30, 35), (36, 29), (50, 49), (40, 49)],           # lower leg
]
INK = (24, 14, 6)


def _hex(colour):
    return "#%02x%02x%02x" % tuple(colour[:3])


def _gold_stops():
    # The same bands as gold_fill: pale, gold, a touch deeper, deep.
    return [(0, GOLD_PALE), (0.45, GOLD), (0.55, mix(GOLD, GOLD_DEEP, 0.3)), (1, GOLD_DEEP)]


def app_icon_image(size):
    """The icon as an RGBA image of size x size pixels."""
    unit = size / GRID
    dims = (size, size)

    def scaled(box):
        return tuple(v * unit for v in box)

    tile = Pen(dims)
    tile.rrect(scaled(TILE), TILE_RADIUS * unit)
    img = Image.new("RGBA", dims, (0, 0, 0, 0))
    img = over(img, paint(tile.mask(), vgrad(dims, [(0, TILE_TOP), (1, TILE_BOTTOM)])))

    frame = Pen(dims)
    frame.rrect(scaled(FRAME), FRAME_RADIUS * unit, fill=None, outline=255,
                width=FRAME_WIDTH * unit)
    gold = gold_fill(dims, round(4 * unit), round(60 * unit))
    img = over(img, paint(frame.mask(), gold))

    polygons = [[(x * unit, y * unit) for x, y in polygon] for polygon in LETTER]
    letter = Pen(dims)
    for pts in polygons:
        letter.polygon(pts)
    edge = Pen(dims)
    for pts in polygons:
        edge.line(pts + [pts[0]], 2 * LETTER_OUTLINE * unit)
        edge.polygon(pts)
    img = over(img, paint(edge.mask(), INK))
    img = over(img, paint(letter.mask(),
                          gold_fill(dims, round(LETTER_TOP * unit), round(LETTER_BOTTOM * unit))))
    return img


def app_icon_svg():
    """The icon as a scalable SVG document (UTF-8 bytes)."""

    def stops(pairs):
        return "".join('<stop offset="%g" stop-color="%s"/>' % (t, _hex(c)) for t, c in pairs)

    x0, y0, x1, y1 = TILE
    fx0, fy0, fx1, fy1 = FRAME
    points = [" ".join("%g,%g" % p for p in polygon) for polygon in LETTER]
    edge = "".join(
        '<polygon points="%s" fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round"/>'
        % (p, _hex(INK), _hex(INK), 2 * LETTER_OUTLINE) for p in points)
    fill = "".join('<polygon points="%s" fill="url(#letter)"/>' % p for p in points)
    text = (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        '<defs>'
        '<linearGradient id="tile" x1="0" y1="%g" x2="0" y2="%g" gradientUnits="userSpaceOnUse">'
        '%s</linearGradient>'
        '<linearGradient id="frame" x1="0" y1="4" x2="0" y2="60" gradientUnits="userSpaceOnUse">'
        '%s</linearGradient>'
        '<linearGradient id="letter" x1="0" y1="%g" x2="0" y2="%g" '
        'gradientUnits="userSpaceOnUse">%s</linearGradient>'
        '</defs>\n'
        '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#tile)"/>\n'
        '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="none" stroke="url(#frame)" '
        'stroke-width="%g"/>\n'
        '%s\n%s\n'
        '</svg>\n'
    ) % (GRID, GRID, GRID, GRID,
         y0, y1, stops([(0, TILE_TOP), (1, TILE_BOTTOM)]),
         stops(_gold_stops()),
         LETTER_TOP, LETTER_BOTTOM, stops(_gold_stops()),
         x0, y0, x1 - x0, y1 - y0, TILE_RADIUS,
         fx0 + FRAME_WIDTH / 2, fy0 + FRAME_WIDTH / 2, fx1 - fx0 - FRAME_WIDTH,
         fy1 - fy0 - FRAME_WIDTH, FRAME_RADIUS - FRAME_WIDTH / 2, FRAME_WIDTH,
         edge, fill)
    return text.encode("utf-8")
