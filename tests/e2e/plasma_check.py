"""Whether a part of a screenshot shows Morl's plasma: its colours come from the palette
(entry k is (2k, 15k/8, 13k/8) for k < 128, mirrored above), and it is not one flat colour.
Black is entry 0, so an empty black window would pass a test of palette colours alone: the
samples must be mostly other entries and many different ones."""

PALETTE = {(2 * k, 15 * k // 8, 13 * k // 8) for k in range(128)}
BLACK = (0, 0, 0)


def shows_plasma(shot, left, top, right, bottom, share=0.8, distinct=8):
    samples = [shot.pixel(x, y) for x in range(left + 3, right, 13) for y in range(top + 3, bottom, 11)]
    coloured = [pixel for pixel in samples if pixel in PALETTE and pixel != BLACK]
    return len(coloured) > share * len(samples) and len(set(coloured)) >= distinct
