#!/usr/bin/env python3
"""Draws the globe's star sky, Resources/images/VirtualGlobeStarsTexture.svg.

The sky maps the whole picture onto each of its 16 x 16 quads, so the picture
tiles without seams (a star across an edge is drawn on the opposite edge too)
and is irregular enough that the repetition does not show: many faint stars,
few bright ones, a few with a soft glow, loose clusters, faintly bluish,
white, yellowish and reddish. Deterministic: the same seed draws the same sky.

Run from the repository's root:
    python3 tools/make_globe_stars.py > Resources/images/VirtualGlobeStarsTexture.svg
"""

import random

WIDTH, HEIGHT = 1024, 512
SEED = 1107
STARS = 950
CLUSTERS = 14
CLUSTERED = 0.22  # the share of the stars in loose clusters
BACKGROUND = "#05070C"

# Star colours, faint: (name, colour, share).
COLOURS = [
    ("b", "#D6E0FF", 0.26),  # bluish white
    ("w", "#FFFFFF", 0.34),  # white
    ("y", "#FFF0D2", 0.25),  # yellowish white
    ("r", "#FFD6C0", 0.15),  # reddish white
]


def pick_colour(rng):
    u = rng.random()
    for name, _, share in COLOURS:
        if u < share:
            return name
        u -= share
    return COLOURS[-1][0]


def copies(x, y, reach):
    """The positions at which a disc of the reach shows in the picture: its
    own, and across each edge it crosses."""
    for dx in (-WIDTH, 0, WIDTH):
        for dy in (-HEIGHT, 0, HEIGHT):
            cx, cy = x + dx, y + dy
            if cx - reach < WIDTH and cx + reach > 0 and cy - reach < HEIGHT and cy + reach > 0:
                yield cx, cy


def number(value):
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    if text.startswith("0."):
        text = text[1:]
    return text or "0"


def main():
    rng = random.Random(SEED)
    centres = [(rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(18, 60)) for _ in range(CLUSTERS)]
    stars = []
    for _ in range(STARS):
        if rng.random() < CLUSTERED:
            cx, cy, spread = rng.choice(centres)
            x, y = (rng.gauss(cx, spread)) % WIDTH, (rng.gauss(cy, spread)) % HEIGHT
        else:
            x, y = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        # Brightness 0 to 1, most stars near the faint end.
        brightness = rng.random() ** 2.8
        stars.append((x, y, brightness, pick_colour(rng)))

    glows = {name: [] for name, _, _ in COLOURS}
    discs = {name: [] for name, _, _ in COLOURS}
    for x, y, brightness, colour in stars:
        radius = 0.45 + 1.3 * brightness
        opacity = 0.22 + 0.78 * brightness ** 0.7
        if brightness > 0.9:
            # A soft glow: stacked faint discs, denser towards the star.
            glow = 4.0 + 5.0 * (brightness - 0.9) / 0.1 + rng.uniform(0, 1.5)
            strength = 0.04 + 0.03 * rng.random()
            for gx, gy in copies(x, y, glow):
                for share in (1.0, 0.72, 0.48, 0.3, 0.17):
                    glows[colour].append(f'<circle cx="{number(gx)}" cy="{number(gy)}" r="{number(glow * share)}" '
                                         f'fill-opacity="{number(strength)}"/>')
        for sx, sy in copies(x, y, radius):
            discs[colour].append(f'<circle cx="{number(sx)}" cy="{number(sy)}" r="{number(radius)}" '
                                 f'fill-opacity="{number(min(opacity, 1.0))}"/>')

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'viewBox="0 0 {WIDTH} {HEIGHT}">',
           "<!-- Made by tools/make_globe_stars.py; edit that and run it again. -->"]
    out.append(f'<rect width="{WIDTH}" height="{HEIGHT}" fill="{BACKGROUND}"/>')
    for name, colour, _ in COLOURS:
        if glows[name]:
            out.append(f'<g fill="{colour}">' + "".join(glows[name]) + "</g>")
    for name, colour, _ in COLOURS:
        out.append(f'<g fill="{colour}">' + "\n".join(discs[name]) + "</g>")
    out.append("</svg>")
    print("\n".join(out))


if __name__ == "__main__":
    main()
