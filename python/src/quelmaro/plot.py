"""quelmaro.plot: the factor maps quelmaro-export draws, of a fitted
quelmaro.CA or quelmaro.MCA, as SVG pictures a notebook shows inline."""
import os

from . import _quelmaro

__all__ = ["Map", "map"]


class Map:
    """An SVG factor map: ``svg`` holds the file's text (the bytes of the
    command's map-H-V.svg, UTF-8), ``h`` and ``v`` its factors. Jupyter and
    IPython show it inline (``_repr_svg_``); ``save(path)`` writes it."""

    def __init__(self, svg, h, v):
        self.svg = svg
        self.h = h
        self.v = v

    def _repr_svg_(self):
        return self.svg

    def save(self, path):
        """Writes the SVG file to ``path`` (a name or a path-like), replacing
        what is there."""
        with open(os.fspath(path), "w", encoding="utf-8", newline="") as f:
            f.write(self.svg)

    def __repr__(self):
        return "<quelmaro.plot.Map of factors %d and %d, %d bytes of SVG>" % (
            self.h, self.v, len(self.svg.encode("utf-8")))


def map(result, h=1, v=2, *, labels=None, kind="symmetric", colour_by="kind", color_by=None,
        width=800, font_size=13, category_labels="short", respondents=False, input=None):
    """The map of factor ``h`` across and factor ``v`` up (1 <= h < v <= the
    factors reported) of a fitted ``quelmaro.CA`` or ``quelmaro.MCA``: the
    very picture ``quelmaro-export`` draws for the same table and options.

    Parameters (the command's map options)
    --------------------------------------
    labels : None, int or "all"
        The points labelled in each kind, those contributing most to the
        map's two factors first (``--labels``). None: all of a kind of up
        to 200 marks, else 50, as the map's area allows; 0: plain marks.
    kind : str, default "symmetric"
        ``--map``: "symmetric" (both kinds at principal coordinates),
        "rowprincipal", "colprincipal" (the other kind at standard
        coordinates), "rowgreen", "colgreen" (Greenacre's contribution
        biplots).
    colour_by, color_by : str, default "kind"
        What the marks' fill shows: "kind", "contribution" or "cos2".
    width : float, default 800
        The picture's width in pixels when its data are wider than tall,
        300 to 4000.
    font_size : float, default 13
        The labels' size in pixels, 6 to 48.
    category_labels : {"short", "full"}, default "short"
        MCA: the categories' labels, the answer alone where no other
        question has it, or always "question=answer".
    respondents : bool, default False
        MCA: the respondents' map (unlabelled unless ``labels`` asks)
        instead of the categories'; needs the respondents' figures
        (``MCA(respondents=True)``), at most 100,000 of them.
    input : str or None
        The name of the table in the map's title and description, as the
        command gives its file's name (None: as ``to_json`` names it).

    Returns a ``Map``. Raises ValueError for factors the results do not
    hold and options out of range, with the library's message.
    """
    if color_by is not None:
        colour_by = color_by
    from .ca import CA
    from .mca import MCA
    if isinstance(result, MCA):
        if category_labels not in ("short", "full"):
            raise ValueError("category_labels: %r is neither 'short' nor 'full'"
                             % (category_labels,))
        svg = _quelmaro.mca_map(result._fitted_model(), h, v, result._input_name(input), labels,
                                kind, colour_by, width, font_size, category_labels == "full",
                                bool(respondents))
    elif isinstance(result, CA):
        if respondents or category_labels != "short":
            raise ValueError("respondents and category_labels are a multiple correspondence "
                             "analysis's (quelmaro.MCA)")
        svg = _quelmaro.ca_map(result._fitted_model(), h, v, result._input_name(input), labels,
                               kind, colour_by, width, font_size)
    else:
        raise TypeError("quelmaro.plot.map draws a fitted quelmaro.CA or quelmaro.MCA, not %s"
                        % type(result).__name__)
    return Map(svg, h, v)
