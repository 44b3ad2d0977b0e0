#!/usr/bin/env python3
"""Draws the program's own pictures and writes them as RGBA PNG files into src/gui/images/.

The button images (cancel, pause, resume at 12, 18 and 24 pixels), the About logo (171 x 175),
the credits picture (100 x 72) and the application icon (16, 32, 48 and 128 pixels) are simple
shapes, drawn here with the standard library alone and smoothed by supersampling. The build embeds
the PNG files (cmake/StkEmbedFiles.cmake); run this script again only to change a picture.

Usage: draw-images.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4  # per pixel and direction

GREY = (75, 75, 75)
BROWN = (120, 102, 78)
RED = (190, 58, 48)
GREEN = (52, 140, 92)
WHITE = (255, 255, 255)
SKY = (226, 236, 242)
ROCK = (139, 120, 96)
ROCK_DARK = (104, 88, 70)
SNOW = (250, 250, 250)
FLOW = (214, 96, 60)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, inside, colour, alpha=1.0):
        """Paints the shape (a test on a point in pixel units) over what is there."""
        n = SAMPLES
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(n):
                    py = y + (sy + 0.5) / n
                    for sx in range(n):
                        if inside(x + (sx + 0.5) / n, py):
                            hits += 1
                if hits == 0:
                    continue
                a = alpha * hits / (n * n)
                p = self.pixels[y * self.width + x]
                out_a = a + p[3] * (1.0 - a)
                for c in range(3):
                    p[c] = (colour[c] / 255.0 * a + p[c] * p[3] * (1.0 - a)) / out_a
                p[3] = out_a

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                p = self.pixels[y * self.width + x]
                rows.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        dx, dy = x - (ax + t * vx), y - (ay + t * vy)
        return dx * dx + dy * dy <= (width / 2.0) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def button(size, kind):
    """A round button face with a white symbol: a cross, two bars or a triangle."""
    c = Canvas(size, size)
    s = size / 24.0  # drawn on a 24-pixel grid
    colour = {"cancel": RED, "pause": GREY, "resume": GREEN}[kind]
    c.fill(circle(12 * s, 12 * s, 11.5 * s), colour)
    if kind == "cancel":
        c.fill(segment(8 * s, 8 * s, 16 * s, 16 * s, 2.8 * s), WHITE)
        c.fill(segment(16 * s, 8 * s, 8 * s, 16 * s, 2.8 * s), WHITE)
    elif kind == "pause":
        c.fill(rounded_rect(8 * s, 7 * s, 10.8 * s, 17 * s, 0.6 * s), WHITE)
        c.fill(rounded_rect(13.2 * s, 7 * s, 16 * s, 17 * s, 0.6 * s), WHITE)
    else:
        c.fill(polygon([(9.5 * s, 6.8 * s), (17.5 * s, 12 * s), (9.5 * s, 17.2 * s)]), WHITE)
    return c


def mountain(c, x0, y0, w, h, tracks=True):
    """A slope with a snow cap and a fan of flow tracks, inside the box (x0, y0, w, h)."""
    def p(u, v):
        return (x0 + u * w, y0 + v * h)
    c.fill(polygon([p(0.0, 1.0), p(0.42, 0.12), p(0.58, 0.34), p(0.70, 0.24), p(1.0, 1.0)]), ROCK)
    c.fill(polygon([p(0.42, 0.12), p(0.58, 0.34), p(0.52, 1.0), p(0.30, 1.0)]), ROCK_DARK, 0.35)
    c.fill(polygon([p(0.42, 0.12), p(0.50, 0.23), p(0.45, 0.27), p(0.40, 0.22), p(0.35, 0.26)]), SNOW)
    c.fill(polygon([p(0.70, 0.24), p(0.76, 0.36), p(0.71, 0.33), p(0.66, 0.32)]), SNOW)
    if tracks:
        # A release point under the summit and its run-out spreading downhill.
        sx, sy = p(0.47, 0.36)
        for end_u in (0.30, 0.42, 0.54, 0.66):
            ex, ey = p(end_u, 0.90)
            c.fill(segment(sx, sy, ex, ey, max(1.2, w * 0.018)), FLOW, 0.85)
        c.fill(circle(sx, sy, max(1.5, w * 0.03)), FLOW)


def about_logo():
    c = Canvas(171, 175)
    c.fill(rounded_rect(6, 6, 165, 169, 22), SKY)
    inner = rounded_rect(6, 6, 165, 169, 22)
    clip = Canvas(171, 175)  # the mountain is drawn on its own canvas and clipped to the tile
    mountain(clip, 6, 34, 159, 135)
    for i, px in enumerate(clip.pixels):
        if px[3] == 0.0:
            continue
        y, x = divmod(i, 171)
        cover = sum(inner(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)
                    for sy in range(SAMPLES) for sx in range(SAMPLES)) / SAMPLES ** 2
        a = px[3] * cover
        if a == 0.0:
            continue
        p = c.pixels[i]
        out_a = a + p[3] * (1.0 - a)
        for k in range(3):
            p[k] = (px[k] * a + p[k] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a
    c.fill(circle(132, 40, 12), (247, 226, 160))
    return c


def credits_picture():
    """Contour lines of a hillside with a flow path across them."""
    c = Canvas(100, 72)
    c.fill(rounded_rect(1, 1, 99, 71, 10), (244, 240, 233))
    for k, r in enumerate((8, 16, 24, 32, 40)):
        ring = (lambda r: lambda x, y: abs(math.hypot((x - 36) / 1.25, y - 24) - r) <= 0.9)(r)
        c.fill(lambda x, y, ring=ring: ring(x, y) and rounded_rect(1, 1, 99, 71, 10)(x, y), BROWN, 0.55)
    points = [(36, 24), (48, 33), (58, 44), (70, 52), (84, 60)]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        c.fill(segment(ax, ay, bx, by, 3.0), FLOW)
    c.fill(circle(36, 24, 3.5), FLOW)
    return c


def app_icon(size):
    c = Canvas(size, size)
    s = size / 48.0
    c.fill(rounded_rect(1 * s, 1 * s, 47 * s, 47 * s, 9 * s), BROWN)
    c.fill(rounded_rect(3 * s, 3 * s, 45 * s, 45 * s, 7.5 * s), SKY)
    mountain(c, 6 * s, 10 * s, 36 * s, 32 * s, tracks=size >= 32)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "gui", "images")
    os.makedirs(folder, exist_ok=True)
    pictures = {}
    for size in (12, 18, 24):
        for kind in ("cancel", "pause", "resume"):
            pictures[f"{kind}-{size}.png"] = button(size, kind)
    pictures["about-logo.png"] = about_logo()
    pictures["about-credits.png"] = credits_picture()
    for size in (16, 32, 48, 128):
        pictures[f"icon-{size}.png"] = app_icon(size)
    for name, canvas in pictures.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(canvas.png())
    print(f"{len(pictures)} pictures written to {os.path.normpath(folder)}")


if __name__ == "__main__":
    main()
