/*
 * Writes the text of the script that lets a reader zoom and pan the maps of a page. The C++ side
 * only turns the drawing rules' numbers and colours into one object, Z, and joins it to three
 * fixed pieces of JavaScript: label placement, the choice of labels and ticks, and the view. In
 * the browser, setUp reads a map's data attributes and keeps that map's view and marks in its own
 * closure. A change of view then runs apply, which moves the marks, density and axes, redraws the
 * ticks and places the labels again.
 */
#include "export/maps/zoom_script.h"

#include "export/maps/label_placement.h"
#include "export/maps/map_selection.h"
#include "export/maps/style.h"
#include "export/outputs/number.h"

namespace quelmaro::companion {
namespace {

// One of the script's constants, "name: value".
std::string constant(const char* name, double value) {
  // The value goes in bare, so the browser reads a number and Z.ascent + Z.descent adds; in quotes
  // the two would be joined as text. The text has to read back as the same double: JavaScript
  // computes in that type too, and a rounded constant could tip a comparison and send a label to
  // another place than the one the map gave it.
  return std::string(name) + ": " + shortestText(value);
}

// Unlike a number, a colour needs quotes to be a JavaScript string. The script's drawLabels hands
// it unchanged to setAttribute, as the stroke of a leader or the fill of a label.
std::string colour(const char* name, std::string_view value) {
  // Nothing is escaped here: a single quote, a backslash or a line break in the value would end or
  // alter the string and could keep the whole script from parsing, which would leave every map of
  // the page without zoom. The name stands unquoted as a key, so it has to be a plain JavaScript
  // identifier.
  return std::string(name) + ": '" + std::string(value) + "'";
}

// The sizes, colours and numbers of the static maps' rules, for the script,
// which takes every one of them from here.
std::string zoomConstants() {
  // Each name is read in the script as Z.name, and no compiler checks the pairing. A name missing
  // or spelt differently is undefined in the browser, where sums with it become NaN and
  // comparisons false, without an error. Without most, for instance, clamp would no longer cap the
  // zoom; without gap, every place beside a mark would have a NaN edge, fail the test in inside
  // and be refused, and the rings would not be tried at all. So change a name here together with
  // its uses in the literals below.
  const std::string entries[] = {
      constant("circle", style::kCircleRadius),
      constant("stroke", style::kMarkStrokeWidth),
      constant("triangle", style::kTriangleRadius),
      constant("half", style::kTriangleHalfSide),
      constant("ascent", style::kAscent),
      constant("descent", style::kDescent),
      constant("slant", style::kItalicOverhang),
      constant("gap", style::kLabelGap),
      constant("reach", kLeaderReach),
      constant("few", static_cast<double>(kFewPoints)),
      constant("many", static_cast<double>(kManyLabels)),
      constant("room", kLabelRoom),
      constant("spacing", style::kTickSpacing),
      constant("most", kMostZoom),
      constant("faded", style::kUnlabelledOpacity),
      constant("leaderWidth", style::kLeaderWidth),
      colour("leaderColour", style::kLeaderColour),
      colour("individualText", style::kIndividualText),
      colour("attributeText", style::kAttributeText),
      constant("nearRings", kNearRings),
      constant("ringStep", kNearRingStep),
      constant("ringGrowth", kFarRingGrowth),
      constant("sideCosine", kRingSideCosine),
      constant("cell", kPlacementCell),
      constant("titleRoom", style::kTitleRoom),
  };
  // Z is local to the function that wraps the script; all maps of the page share it, and the
  // script only reads it. Two values keep its loops finite. Grid divides by cell to count columns
  // and rows, so cell must be above zero. placeOnRings multiplies the radius by ringGrowth once
  // past nearRings, until it exceeds farthest, so the growth must be above 1: at 1.5, a ring of 40
  // pixels is followed by 60, 90 and 135. The radius grows after the loop's test, so the last ring
  // may lie beyond farthest; leaderTo still refuses a leader that is too long.
  std::string s = "    var Z = {";
  // The first entry follows a bare line break and each later one a comma, so none is left after
  // the last entry, and an entry can be added at either end without touching the loop.
  const char* before = "\n      ";
  // The entries carry no units, so a changed value has to keep the one its use implies. The mark
  // sizes, gap, cell, spacing, titleRoom and leaderWidth are pixels of the picture. ascent,
  // descent and slant are multiples of the font size: at size 10, an ascent of 0.9 would be 9
  // pixels. ringStep is a multiple of the label's height, and reach one of the frame's longer
  // side. Their order affects only the bytes of the script, since they are looked up by name.
  for (const std::string& e : entries) {
    s += before + e;
    before = ",\n      ";
  }
  // With Z complete, defaultLabels can share out the labels: a kind with more than few points in
  // view asks for many labels, a smaller one for all of its own, and both are cut in proportion if
  // the frame lacks room. Were room 20, a frame of 600 by 400 pixels at font size 10 would hold
  // 120 labels, and kinds asking for 100 and 50 would get 80 and 40. The ticks take spacing
  // likewise: 80 pixels at 1000 pixels a unit need a step of at least 0.08, so stepOfAtLeast
  // settles on 0.1, shown with one decimal.
  return s + "\n    };\n";
}

// Label placement as label_placement.cc does it, step for step and in the
// same arithmetic, so that at the first zoom the script places every label
// where the map has it.
const char* const kPlacement = R"js(
    function overlapArea(a, b) {
      var w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      var h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      return w > 0 ? (h > 0 ? w * h : 0) : 0;
    }
    function overlaps(a, b) { return overlapArea(a, b) > 0; }
    function inside(b, o) {
      return b.left >= o.left ? (o.right >= b.right ? (b.top >= o.top ? o.bottom >= b.bottom : false)
                                                    : false) : false;
    }
    function distanceTo(b, x, y) {
      var dx = Math.max(b.left - x, x - b.right, 0), dy = Math.max(b.top - y, y - b.bottom, 0);
      return Math.sqrt(dx * dx + dy * dy);
    }
    function clamp(v, lo, hi) { return lo > v ? lo : (v > hi ? hi : v); }
    // Whether the segment runs through the box's interior (Liang-Barsky).
    function crosses(x1, y1, x2, y2, b) {
      var dx = x2 - x1, dy = y2 - y1, t0 = 0, t1 = 1;
      var p = [-dx, dx, -dy, dy], q = [x1 - b.left, b.right - x1, y1 - b.top, b.bottom - y1];
      for (var i = 0; 4 > i; i++) {
        if (p[i] === 0) {
          if (0 >= q[i]) return false;
          continue;
        }
        var t = q[i] / p[i];
        if (0 > p[i]) t0 = Math.max(t0, t); else t1 = Math.min(t1, t);
        if (t0 >= t1) return false;
      }
      return t1 - t0 > 1e-9;
    }
    // Boxes filed by the square cells of the bounds they meet.
    function Grid(bounds, cell) {
      this.left = bounds.left; this.top = bounds.top; this.cell = cell;
      this.columns = Math.max(1, Math.trunc((bounds.right - bounds.left) / cell) + 1);
      this.rows = Math.max(1, Math.trunc((bounds.bottom - bounds.top) / cell) + 1);
      this.cells = [];
      for (var i = 0; this.columns * this.rows > i; i++) this.cells.push([]);
      this.seen = []; this.stamp = 0;
    }
    Grid.prototype.column = function (x) {
      return clamp(Math.floor((x - this.left) / this.cell), 0, this.columns - 1);
    };
    Grid.prototype.row = function (y) {
      return clamp(Math.floor((y - this.top) / this.cell), 0, this.rows - 1);
    };
    Grid.prototype.forCells = function (b, f) {
      for (var r = this.row(b.top); this.row(b.bottom) >= r; r++)
        for (var c = this.column(b.left); this.column(b.right) >= c; c++) f(this.cells[r * this.columns + c]);
    };
    Grid.prototype.visit = function (cell, f) {
      for (var k = 0; cell.length > k; k++) {
        var id = cell[k];
        if (this.seen[id] === this.stamp) continue;
        this.seen[id] = this.stamp;
        f(id);
      }
    };
    Grid.prototype.add = function (id, b) {
      this.forCells(b, function (c) { c.push(id); });
    };
    Grid.prototype.near = function (b, f) {
      var grid = this;
      this.stamp++;
      this.forCells(b, function (c) { grid.visit(c, f); });
    };
    Grid.prototype.alongSegment = function (x1, y1, x2, y2, f) {
      this.stamp++;
      var cell = this.cell, c = this.column(x1), r = this.row(y1);
      var lastC = this.column(x2), lastR = this.row(y2);
      var stepC = lastC > c ? 1 : -1, stepR = lastR > r ? 1 : -1;
      var dx = x2 - x1, dy = y2 - y1;
      function nextEdge(from, delta, at, step, origin) {
        if (delta === 0) return 2;
        return (origin + (at + (step > 0 ? 1 : 0)) * cell - from) / delta;
      }
      var tC = nextEdge(x1, dx, c, stepC, this.left), tR = nextEdge(y1, dy, r, stepR, this.top);
      var dtC = dx !== 0 ? cell / Math.abs(dx) : 2, dtR = dy !== 0 ? cell / Math.abs(dy) : 2;
      for (;;) {
        this.visit(this.cells[r * this.columns + c], f);
        if (c === lastC ? r === lastR : false) break;
        if (r === lastR || (c !== lastC ? tR > tC : false)) {
          c += stepC; tC += dtC;
        } else {
          r += stepR; tR += dtR;
        }
      }
    };
    function placed(left, top, right, bottom, anchor) {
      return {box: {left: left, top: top, right: right, bottom: bottom}, anchor: anchor};
    }
    // The sixteen places beside a mark, in their order of preference.
    function besideMark(m, w, h, gap) {
      var cx = (m.left + m.right) / 2, cy = (m.top + m.bottom) / 2;
      var right = m.right + gap, left = m.left - gap - w, above = m.top - gap - h, below = m.bottom + gap;
      function at(l, t, a) { return placed(l, t, l + w, t + h, a); }
      return [at(right, cy - h / 2, 'start'), at(left, cy - h / 2, 'end'),
              at(cx - w / 2, above, 'middle'), at(cx - w / 2, below, 'middle'),
              at(right, above, 'start'), at(left, above, 'end'),
              at(right, below, 'start'), at(left, below, 'end'),
              at(right, cy - h, 'start'), at(right, cy, 'start'),
              at(left, cy - h, 'end'), at(left, cy, 'end'),
              at(cx - w, above, 'end'), at(cx, above, 'start'),
              at(cx - w, below, 'end'), at(cx, below, 'start')];
    }
    function onRing(m, w, h, radius, d) {
      var x = m.x + radius * d.cos, y = m.y + radius * d.sin;
      if (d.cos > Z.sideCosine) return placed(x, y - h / 2, x + w, y + h / 2, 'start');
      if (-Z.sideCosine > d.cos) return placed(x - w, y - h / 2, x, y + h / 2, 'end');
      if (0 > d.sin) return placed(x - w / 2, y - h, x + w / 2, y, 'middle');
      return placed(x - w / 2, y, x + w / 2, y + h, 'middle');
    }
    // Thirty-two directions a sixteenth of a right angle apart, clockwise.
    function ringDirections() {
      var r2 = Math.sqrt(2);
      var c1 = Math.sqrt(2 + Math.sqrt(2 + r2)) / 2, s1 = Math.sqrt(2 - Math.sqrt(2 + r2)) / 2;
      var c2 = Math.sqrt(2 + r2) / 2, s2 = Math.sqrt(2 - r2) / 2;
      var c3 = Math.sqrt(2 + Math.sqrt(2 - r2)) / 2, s3 = Math.sqrt(2 - Math.sqrt(2 - r2)) / 2;
      var quarter = [[1, 0], [c1, s1], [c2, s2], [c3, s3], [r2 / 2, r2 / 2], [s3, c3], [s2, c2], [s1, c1]];
      var all = [];
      for (var turn = 0; 4 > turn; turn++)
        quarter.forEach(function (q) {
          var d = {cos: q[0], sin: q[1]};
          for (var t = 0; turn > t; t++) d = {cos: -d.sin, sin: d.cos};
          all.push(d);
        });
      return all;
    }
    var directions = ringDirections();
    function emptyPlace() {
      return {box: {left: 0, top: 0, right: 0, bottom: 0}, anchor: 'start', free: false,
              leader: false, leftOut: false, x1: 0, y1: 0, x2: 0, y2: 0};
    }
    // One place per request, each request choosing before the ones after
    // it; rules.maxLeader, rules.withinBeside; a label with no free place is
    // left out.
    function placeLabels(marks, requests, bounds, gap, rules) {
      var markGrid = new Grid(bounds, Z.cell), labelGrid = new Grid(bounds, Z.cell);
      marks.forEach(function (m, i) { markGrid.add(i, m.box); });
      var places = requests.map(emptyPlace);
      function coversSomething(b) {
        if (!inside(b, bounds)) return true;
        var hit = false;
        markGrid.near(b, function (j) { hit = hit || overlaps(b, marks[j].box); });
        if (!hit) labelGrid.near(b, function (j) { hit = hit || overlaps(b, places[j].box); });
        return hit;
      }
      function nearerToAnother(b, own) {
        var d = distanceTo(b, marks[own].x, marks[own].y);
        var reach = {left: b.left - d, top: b.top - d, right: b.right + d, bottom: b.bottom + d};
        var nearer = false;
        markGrid.near(reach, function (j) {
          nearer = nearer || (j !== own ? d > distanceTo(b, marks[j].x, marks[j].y) : false);
        });
        return nearer;
      }
      function take(i, c, free) {
        places[i].box = c.box; places[i].anchor = c.anchor; places[i].free = free;
        if (free) labelGrid.add(i, c.box);
      }
      function placeBeside(i) {
        var r = requests[i], m = marks[r.mark];
        if (0 >= r.width || 0 >= r.height) {
          places[i] = emptyPlace();
          places[i].box = {left: m.box.right, top: m.y, right: m.box.right, bottom: m.y};
          places[i].free = true;
          return true;
        }
        var all = besideMark(m.box, r.width, r.height, gap);
        for (var k = 0; all.length > k; k++)
          if (!coversSomething(all[k].box) ? !nearerToAnother(all[k].box, r.mark) : false) {
            take(i, all[k], true);
            return true;
          }
        return false;
      }
      function leaderTo(b, own, overLabels, p) {
        var m = marks[own];
        var x2 = clamp(m.x, b.left, b.right), y2 = clamp(m.y, b.top, b.bottom);
        var dx = x2 - m.x, dy = y2 - m.y, length = Math.sqrt(dx * dx + dy * dy);
        var radius = Math.max(m.box.right - m.box.left, m.box.bottom - m.box.top) / 2 + 1;
        if (radius + 2 >= length || length - radius > rules.maxLeader) return false;
        var x1 = m.x + dx / length * radius, y1 = m.y + dy / length * radius;
        var hit = false;
        if (!overLabels)
          labelGrid.alongSegment(x1, y1, x2, y2, function (j) {
            hit = hit || crosses(x1, y1, x2, y2, places[j].box);
          });
        if (hit) return false;
        p.x1 = x1; p.y1 = y1; p.x2 = x2; p.y2 = y2;
        return true;
      }
      function placeOnRings(i) {
        var r = requests[i], m = marks[r.mark];
        var near = Math.max(m.box.right - m.box.left, m.box.bottom - m.box.top) / 2 + gap;
        var rim = Math.max(m.box.right - m.box.left, m.box.bottom - m.box.top) / 2 + 1;
        var farthest = Math.min(Math.max(bounds.right - bounds.left, bounds.bottom - bounds.top),
                                rules.maxLeader + rim + Math.max(r.width, r.height));
        var under = null, underLeader = emptyPlace(), radius = near;
        for (var k = 1; farthest >= radius; k++) {
          radius = k > Z.nearRings ? radius * Z.ringGrowth : near + k * Z.ringStep * r.height;
          for (var j = 0; directions.length > j; j++) {
            var c = onRing(m, r.width, r.height, radius, directions[j]);
            if (coversSomething(c.box)) continue;
            if (leaderTo(c.box, r.mark, false, places[i])) {
              take(i, c, true);
              places[i].leader = true;
              return true;
            }
            if (!under ? leaderTo(c.box, r.mark, true, underLeader) : false) under = c;
          }
        }
        if (!under) return false;
        places[i] = underLeader;
        take(i, under, true);
        places[i].leader = true;
        return true;
      }
      var beside = 0, away = 0;
      for (var i = 0; requests.length > i; i++) {
        if (placeBeside(i)) {
          beside++;
        } else if ((!rules.withinBeside || beside > away) ? placeOnRings(i) : false) {
          away++;
        } else {
          places[i] = emptyPlace();
          places[i].leftOut = true;
        }
      }
      return places;
    }
)js";

// The choice of labels and the marks' extents, as map_selection.cc has
// them; the ticks as map_frame.cc has them.
const char* const kSelection = R"js(
    function markBox(attribute, x, y) {
      var stroke = Z.stroke / 2;
      if (!attribute) {
        var r = Z.circle + stroke;
        return {left: x - r, top: y - r, right: x + r, bottom: y + r};
      }
      return {left: x - Z.half - stroke, top: y - Z.triangle - stroke, right: x + Z.half + stroke,
              bottom: y + Z.triangle / 2 + stroke};
    }
    function defaultLabels(drawn, other, width, height, font) {
      function wanted(n) { return n > Z.few ? Z.many : n; }
      var room = Math.floor(width * height / (Z.room * font * font));
      var all = wanted(drawn) + wanted(other);
      if (room >= all) return wanted(drawn);
      return Math.floor(room * wanted(drawn) / all);
    }
    // Round steps: step k is {1, 2, 5}[k mod 3] times 10 to the k div 3.
    function stepPower(k) { return k >= 0 ? Math.trunc(k / 3) : -Math.trunc((-k + 2) / 3); }
    function stepValue(k) {
      var power = stepPower(k), v = [1, 2, 5][k - 3 * power];
      for (var p = power; p > 0; --p) v *= 10;
      for (var q = power; 0 > q; ++q) v /= 10;
      return v;
    }
    function stepOfAtLeast(length) {
      var k = 0;
      while (length > stepValue(k)) k += 1;
      while (k > -300 ? stepValue(k - 1) >= length : false) k -= 1;
      return k;
    }
    function ticksWithin(lo, hi, k) {
      var v = stepValue(k), first = Math.trunc(lo / v), ticks = [];
      var decimals = 0 > stepPower(k) ? -stepPower(k) : 0;
      if (lo > first * v) ++first;
      for (var j = first; hi >= j * v; ++j) ticks.push({value: j * v, decimals: decimals});
      return ticks;
    }
    function axisTicks(lo, hi, k) {
      var ticks = ticksWithin(lo, hi, k);
      while (2 > ticks.length ? k > -300 : false) ticks = ticksWithin(lo, hi, --k);
      return ticks;
    }
)js";

// The map under the view: the marks moved, the density scaled, the axes
// through the origin moved, the ticks relabelled and the labels placed
// again; the events that change the view.
const char* const kView = R"js(
    function numbers(text) { return text.split(' ').map(Number); }
    function px(v) { return v.toFixed(2); }
    function setUp(svg) {
      if (!svg.hasAttribute('data-frame')) return;
      var NS = svg.namespaceURI;
      var frame = numbers(svg.getAttribute('data-frame'));
      var origin = numbers(svg.getAttribute('data-origin'));
      var scale = Number(svg.getAttribute('data-scale')), font = Number(svg.getAttribute('data-font'));
      var asked = svg.getAttribute('data-labels');
      var left = frame[0], top = frame[1], width = frame[2], height = frame[3];
      var bounds = {left: left, top: top, right: left + width, bottom: top + height};
      var picture = numbers(svg.getAttribute('viewBox'));
      var view = {z: 1, x: left, y: top};
      var marks = [].slice.call(svg.querySelectorAll('g.marks > [data-p]')).map(function (e) {
        var x = Number(e.getAttribute('data-x')), y = Number(e.getAttribute('data-y'));
        return {e: e, x: x, y: y, p0x: origin[0] + x * scale, p0y: origin[1] - y * scale,
                attribute: e.classList.contains('attribute'),
                supplementary: e.classList.contains('supplementary'),
                rank: Number(e.getAttribute('data-r')), width: Number(e.getAttribute('data-w')),
                label: e.getAttribute('data-label'), id: e.getAttribute('data-p'),
                look: e.classList.contains('unlabelled') ? 'unlabelled'
                    : e.classList.contains('left-out') ? 'left-out' : '',
                move: '', away: false};
      });
      var leaders = svg.querySelector('g.leaders'), labels = svg.querySelector('g.labels');
      var ticks = svg.querySelector('g.ticks'), firstTicks = ticks.cloneNode(true);
      var density = svg.querySelector('g.density');
      var axisX = svg.querySelector('line.axis-x'), axisY = svg.querySelector('line.axis-y');
      // The data groups drawn within the frame only: in an inner picture
      // of the frame's extent, in the same pixels.
      var data = document.createElementNS(NS, 'svg');
      [['class', 'zoomed'], ['x', left], ['y', top], ['width', width], ['height', height],
       ['viewBox', [left, top, width, height].join(' ')], ['overflow', 'hidden']].forEach(function (a) {
        data.setAttribute(a[0], a[1]);
      });
      // Sized by its own attributes, not by the page's rules for a map.
      data.style.cssText = 'width: ' + width + 'px; height: ' + height + 'px; max-width: none;' +
        ' max-height: none; margin: 0; display: inline;';
      svg.insertBefore(data, svg.querySelector('g.marks'));
      [density, svg.querySelector('g.marks'), leaders, labels].forEach(function (g) {
        if (g) data.appendChild(g);
      });

      function pixelX(p0) { return view.z === 1 ? p0 : left + (p0 - view.x) * view.z; }
      function pixelY(p0) { return view.z === 1 ? p0 : top + (p0 - view.y) * view.z; }
      function showView() {
        svg.setAttribute('data-view', [view.x, view.y, width / view.z, height / view.z].map(px).join(' '));
        if (!zoomText) return;
        var shown = 0, named = 0;
        marks.forEach(function (m) {
          if (m.inView) shown++;
          if (m.labelled ? !m.place.leftOut : false) named++;
        });
        // The caption tells of the whole map; this line of the view.
        zoomText.textContent = view.z === 1 ? '' : '\u00d7' + (Math.round(view.z * 10) / 10) + ': ' +
          shown + (shown === 1 ? ' point' : ' points') + ' in view' +
          (asked === '0' ? '' : ', ' + named + ' labelled');
      }

      // The labels of the marks in view, chosen and placed as the map's.
      function placeAgain() {
        var shapes = [], kinds = [[], []];
        marks.forEach(function (m) {
          m.cx = pixelX(m.p0x); m.cy = pixelY(m.p0y);
          var box = markBox(m.attribute, m.cx, m.cy);
          m.shape = -1; m.labelled = false; m.place = null; m.inView = false;
          if (!overlaps(box, bounds)) return;
          m.shape = shapes.length;
          shapes.push({box: box, x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2});
          if (m.cx >= bounds.left ? (bounds.right >= m.cx ? (m.cy >= bounds.top ? bounds.bottom >= m.cy : false) : false) : false) {
            m.inView = true;
            kinds[m.attribute ? 1 : 0].push(m);
          }
        });
        if (asked === '0') return;
        kinds.forEach(function (kind, k) {
          kind.sort(function (a, b) { return a.rank - b.rank; });
          var n = asked === 'auto' ? defaultLabels(kind.length, kinds[1 - k].length, width, height, font)
                : asked === 'all' ? kind.length : Number(asked);
          kind.forEach(function (m, j) { m.labelled = n > j; });
        });
        var order = marks.filter(function (m) { return m.labelled; });
        order.sort(function (a, b) { return a.rank - b.rank; });
        var line = (Z.ascent + Z.descent) * font;
        var requests = order.map(function (m) { return {mark: m.shape, width: m.width, height: line}; });
        var places = placeLabels(shapes, requests, bounds, Z.gap,
                                 {maxLeader: Z.reach * Math.max(width, height), withinBeside: asked === 'auto'});
        order.forEach(function (m, k) { m.place = places[k]; });
        drawLabels();
      }
      function drawLabels() {
        while (leaders.firstChild) leaders.removeChild(leaders.firstChild);
        while (labels.firstChild) labels.removeChild(labels.firstChild);
        marks.forEach(function (m) {
          var e = m.e, look = !m.labelled ? 'unlabelled' : m.place.leftOut ? 'left-out' : '';
          if (asked !== '0' ? m.look !== look : false) {  // the page changed only where it must
            m.look = look;
            e.classList.remove('left-out', 'unlabelled');
            e.removeAttribute('opacity');
            if (look) e.classList.add(look);
            if (!m.labelled) e.setAttribute('opacity', Z.faded.toFixed(2));
          }
          var kind = (m.attribute ? 'attribute' : 'individual') + (m.supplementary ? ' supplementary' : '');
          if (!m.labelled || m.place.leftOut) return;
          var p = m.place;
          if (p.leader) {
            var line = document.createElementNS(NS, 'line');
            [['class', 'leader ' + kind], ['data-p', m.id], ['x1', px(p.x1)], ['y1', px(p.y1)],
             ['x2', px(p.x2)], ['y2', px(p.y2)], ['stroke', Z.leaderColour],
             ['stroke-width', px(Z.leaderWidth)]].forEach(function (a) { line.setAttribute(a[0], a[1]); });
            leaders.appendChild(line);
          }
          var text = document.createElementNS(NS, 'text');
          var slant = m.supplementary ? Z.slant * font : 0;
          var x = p.anchor === 'start' ? p.box.left : p.anchor === 'end' ? p.box.right - slant
                : (p.box.left + p.box.right - slant) / 2;
          text.setAttribute('class', 'label ' + kind + (p.free ? '' : ' unplaced') + (p.leader ? ' leader' : ''));
          text.setAttribute('x', px(x));
          text.setAttribute('y', px(p.box.top + Z.ascent * font));
          text.setAttribute('font-size', px(font));
          if (p.anchor !== 'start') text.setAttribute('text-anchor', p.anchor);
          text.setAttribute('fill', m.attribute ? Z.attributeText : Z.individualText);
          text.setAttribute('data-p', m.id);
          if (m.supplementary) text.setAttribute('font-style', 'italic');
          text.textContent = m.label;
          labels.appendChild(text);
        });
      }

      // The ticks of the view's range, relabelled; the first ones at the
      // first zoom.
      function tickAgain() {
        if (view.z === 1) {
          ticks.parentNode.replaceChild(firstTicks.cloneNode(true), ticks);
          ticks = svg.querySelector('g.ticks');
          return;
        }
        var lineX = firstTicks.querySelector('line.tick-x'), textX = firstTicks.querySelector('text.tick-x');
        var lineY = firstTicks.querySelector('line.tick-y'), textY = firstTicks.querySelector('text.tick-y');
        var lift = Number(textY.getAttribute('y')) - Number(lineY.getAttribute('y1'));
        var s = scale * view.z, k = stepOfAtLeast(Z.spacing / s);
        var x0 = (view.x - origin[0]) / scale, x1 = (view.x + width / view.z - origin[0]) / scale;
        var y1 = (origin[1] - view.y) / scale, y0 = (origin[1] - view.y - height / view.z) / scale;
        while (ticks.firstChild) ticks.removeChild(ticks.firstChild);
        function add(template, attributes, body) {
          var e = template.cloneNode(false);
          attributes.forEach(function (a) { e.setAttribute(a[0], a[1]); });
          if (body !== undefined) e.textContent = body;
          ticks.appendChild(e);
        }
        axisTicks(x0, x1, k).forEach(function (t) {
          var x = px(pixelX(origin[0] + t.value * scale));
          add(lineX, [['x1', x], ['x2', x]]);
          add(textX, [['x', x]], t.value.toFixed(t.decimals));
        });
        var labelsY = [];
        axisTicks(y0, y1, k).forEach(function (t) {
          var y = pixelY(origin[1] - t.value * scale);
          add(lineY, [['y1', px(y)], ['y2', px(y)]]);
          add(textY, [['y', px(y + lift)]], t.value.toFixed(t.decimals));
          labelsY.push(ticks.lastChild);
        });
        // Longer values than the first ticks' are drawn smaller where they
        // would reach the axis title (the map keeps Z.titleRoom beside it).
        var title = svg.querySelector('text.title-y');
        var room = Number(textY.getAttribute('x')) - Number(title.getAttribute('x')) - Z.titleRoom;
        var widest = Math.max.apply(null, labelsY.map(function (e) { return e.getComputedTextLength(); }));
        if (widest > room)
          labelsY.forEach(function (e) {
            e.setAttribute('font-size', px(Number(textY.getAttribute('font-size')) * room / widest));
          });
      }

      function apply() {
        var dx = function (m) { return pixelX(m.p0x) - m.p0x; }, dy = function (m) { return pixelY(m.p0y) - m.p0y; };
        marks.forEach(function (m) {
          // A mark far outside the frame is left where it was, hidden.
          var x = pixelX(m.p0x), y = pixelY(m.p0y);
          var away = left - 20 > x || x > left + width + 20 || top - 20 > y || y > top + height + 20;
          var move = view.z === 1 ? '' : away ? m.move : 'translate(' + px(dx(m)) + ' ' + px(dy(m)) + ')';
          if (m.away !== away) {
            m.away = away;
            m.e.style.display = away ? 'none' : '';
          }
          if (m.move === move) return;
          m.move = move;
          if (move) m.e.setAttribute('transform', move); else m.e.removeAttribute('transform');
        });
        if (density) {
          if (view.z === 1) density.removeAttribute('transform');
          else density.setAttribute('transform', 'translate(' + (left - view.x * view.z).toFixed(3) + ' ' +
                                    (top - view.y * view.z).toFixed(3) + ') scale(' + view.z.toFixed(5) + ')');
        }
        var ox = pixelX(origin[0]), oy = pixelY(origin[1]);
        axisX.setAttribute('y1', px(oy)); axisX.setAttribute('y2', px(oy));
        axisY.setAttribute('x1', px(ox)); axisY.setAttribute('x2', px(ox));
        axisX.style.display = (oy >= top ? top + height >= oy : false) ? '' : 'none';
        axisY.style.display = (ox >= left ? left + width >= ox : false) ? '' : 'none';
        tickAgain();
        placeAgain();
        showView();
      }
      // The view within the first picture's frame.
      function keepInside() {
        view.x = clamp(view.x, left, left + width - width / view.z);
        view.y = clamp(view.y, top, top + height - height / view.z);
      }
      function zoom(factor, at) {
        var z = clamp(view.z * factor, 1, Z.most);
        if (z === 1) return reset();
        var ax = clamp(at[0], left, left + width), ay = clamp(at[1], top, top + height);
        var bx = view.x + (ax - left) / view.z, by = view.y + (ay - top) / view.z;
        view.z = z;
        view.x = bx - (ax - left) / z;
        view.y = by - (ay - top) / z;
        keepInside();
        apply();
      }
      function pan(dx, dy) {
        if (view.z === 1) return;
        view.x += dx; view.y += dy;
        keepInside();
        apply();
      }
      function reset() { view = {z: 1, x: left, y: top}; apply(); }
      function middle() { return [left + width / 2, top + height / 2]; }
      function toPicture(clientX, clientY) {
        var r = svg.getBoundingClientRect();
        return [picture[0] + (clientX - r.left) / r.width * picture[2],
                picture[1] + (clientY - r.top) / r.height * picture[3]];
      }
      // Client pixels to the first picture's pixels at the present zoom.
      function perClient() { return picture[2] / svg.getBoundingClientRect().width / view.z; }

      var zoomText = null;
      var buttons = document.createElement('div');
      buttons.className = 'zoom-buttons';
      [['+', 'zoom in', function () { zoom(2, middle()); }],
       ['\u2212', 'zoom out', function () { zoom(0.5, middle()); }],
       ['reset', 'the whole map', reset]].forEach(function (b) {
        var button = document.createElement('button');
        button.type = 'button';
        button.textContent = b[0];
        button.title = b[1];
        button.setAttribute('aria-label', b[1]);
        button.addEventListener('click', b[2]);
        buttons.appendChild(button);
      });
      zoomText = document.createElement('span');
      zoomText.className = 'zoom-factor';
      buttons.appendChild(zoomText);
      svg.parentNode.insertBefore(buttons, svg);

      svg.setAttribute('tabindex', '0');
      svg.addEventListener('wheel', function (ev) {
        ev.preventDefault();
        // Twice as large for every 300 pixels the wheel turns (a notch a
        // line of 33 pixels where the wheel counts lines).
        var turned = ev.deltaMode === 1 ? ev.deltaY * 33 : ev.deltaY;
        zoom(Math.pow(2, -turned / 300), toPicture(ev.clientX, ev.clientY));
      }, {passive: false});
      var drag = null;
      svg.addEventListener('pointerdown', function (ev) {
        if (ev.pointerType === 'touch') return;
        drag = [ev.clientX, ev.clientY];
      });
      window.addEventListener('pointermove', function (ev) {
        if (!drag) return;
        var k = perClient();
        pan((drag[0] - ev.clientX) * k, (drag[1] - ev.clientY) * k);
        drag = [ev.clientX, ev.clientY];
      });
      window.addEventListener('pointerup', function () { drag = null; });
      var touches = null;
      function touchState(ev) {
        var t = ev.touches, n = t.length, x = 0, y = 0;
        for (var i = 0; n > i; i++) { x += t[i].clientX / n; y += t[i].clientY / n; }
        var spread = n > 1 ? Math.hypot(t[0].clientX - t[1].clientX, t[0].clientY - t[1].clientY) : 0;
        return {n: n, x: x, y: y, spread: spread};
      }
      svg.addEventListener('touchstart', function (ev) { touches = touchState(ev); }, {passive: true});
      svg.addEventListener('touchmove', function (ev) {
        if (!touches) return;
        ev.preventDefault();
        var now = touchState(ev);
        if (now.n === touches.n) {
          var k = perClient();
          pan((touches.x - now.x) * k, (touches.y - now.y) * k);
          if (now.n > 1 ? Math.min(touches.spread, now.spread) > 0 : false)
            zoom(now.spread / touches.spread, toPicture(now.x, now.y));
        }
        touches = now;
      }, {passive: false});
      svg.addEventListener('touchend', function (ev) { touches = ev.touches.length ? touchState(ev) : null; });
      svg.addEventListener('keydown', function (ev) {
        var step = width / view.z / 10;
        var keys = {
          '+': function () { zoom(1.25, middle()); }, '=': function () { zoom(1.25, middle()); },
          '-': function () { zoom(0.8, middle()); }, '0': reset,
          'ArrowLeft': function () { pan(-step, 0); }, 'ArrowRight': function () { pan(step, 0); },
          'ArrowUp': function () { pan(0, -step); }, 'ArrowDown': function () { pan(0, step); }
        };
        if (keys[ev.key]) { ev.preventDefault(); keys[ev.key](); }
      });
      showView();
    }
    document.querySelectorAll('section.map figure > svg').forEach(setUp);
)js";

}  // namespace

// In the script, view.x and view.y are the visible part's top left corner in pixels of the map as
// first drawn, and view.z is the zoom. With left 60, view.x 160 and zoom 2, pixelX draws a mark
// first at 200 at 60 + 40 * 2 = 140. After zoom or pan moves the corner, keepInside must run
// before apply, or the view could leave the frame. At zoom 1 positions pass through unchanged,
// transforms are removed and the first ticks are copied back, so no rounding remains. In apply,
// placeAgain must precede showView, which counts the marks in view and their labels.
std::string zoomScript() {
  // The order of the pieces counts. Functions are hoisted, but Z and directions get their values
  // only as the script runs, and kView ends by calling setUp on the maps it finds, so it must come
  // last. For the same reason the script has to run after the maps are in the page. The wrapping
  // function keeps its names out of the page's global scope. The three literals use neither a
  // less-than sign nor an ampersand, turning comparisons round and nesting conditionals instead,
  // so that an XML parser too can read them unescaped; new script code has to keep to this.
  return "  (function () {\n" + zoomConstants() + kPlacement + kSelection + kView + "  })();\n";
}

}  // namespace quelmaro::companion
