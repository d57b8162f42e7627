#include "export/maps/page_script.h"

namespace quelmaro::companion {

std::string interactiveStyle() {
  return ".controls { position: sticky; top: 0; z-index: 1; background: inherit;"
         " padding: 0.4rem 0; border-bottom: 1px solid #ccc; }\n"
         ".controls label { margin-right: 1rem; }\n"
         "section.map svg { touch-action: none; cursor: grab; }\n"
         "section.map svg:focus { outline: 2px solid #0072B2; }\n"
         "svg .hl { stroke: #000 !important; stroke-width: 2.5px !important; }\n"
         "svg text.hl { stroke: none !important; font-weight: bold; fill: #000 !important; }\n"
         "body.hide-individual svg g.marks .individual, body.hide-individual svg g.labels "
         ".individual, body.hide-individual svg g.leaders .individual,"
         " body.hide-individual svg g.density .individual { display: none; }\n"
         "body.hide-attribute svg g.marks .attribute, body.hide-attribute svg g.labels "
         ".attribute, body.hide-attribute svg g.leaders .attribute,"
         " body.hide-attribute svg g.density .attribute { display: none; }\n"
         "body.hide-supplementary svg g.marks .supplementary, body.hide-supplementary svg "
         "g.labels .supplementary, body.hide-supplementary svg g.leaders .supplementary"
         " { display: none; }\n"
         "section.map.hidden { display: none; }\n"
         "table.sortable th { cursor: pointer; }\n"
         "th[aria-sort=ascending]::after { content: \" \\25B2\"; }\n"
         "th[aria-sort=descending]::after { content: \" \\25BC\"; }\n";
}

std::string interactiveControls(const std::vector<SvgMap>& maps, const std::string (&names)[2]) {
  std::string s =
      "<div class=\"controls\" id=\"controls\">\n<label>Map <select id=\"pair\">"
      "<option value=\"all\">every map</option>";
  for (const SvgMap& map : maps) {
    const std::string id = std::to_string(map.h) + "-" + std::to_string(map.v);
    s += "<option value=\"map-" + id + "\">factors " + std::to_string(map.h) + " and " +
         std::to_string(map.v) + "</option>";
  }
  return s +
         "</select></label>\n"
         "<label><input type=\"checkbox\" id=\"show-individual\" checked=\"checked\" /> " +
         names[0] +
         "</label>\n"
         "<label><input type=\"checkbox\" id=\"show-attribute\" checked=\"checked\" /> " +
         names[1] +
         "</label>\n"
         "<label><input type=\"checkbox\" id=\"show-supplementary\" checked=\"checked\" /> "
         "supplementary points</label>\n"
         "<span>Zoom: wheel, pinch or + and -; pan: drag or the arrow keys; 0 resets.</span>\n"
         "</div>\n";
}

std::string interactiveScript() {
  return R"js((function () {
  'use strict';
  // A mark and its label (and leader) share data-p within one map.
  function partners(el) {
    var svg = el.ownerSVGElement;
    var p = el.getAttribute('data-p');
    if (!p || !svg) return [];
    return svg.querySelectorAll('[data-p="' + p + '"]');
  }
  function highlight(ev, on) {
    var el = ev.target.closest ? ev.target.closest('[data-p]') : null;
    if (!el) return;
    partners(el).forEach(function (e) { e.classList.toggle('hl', on); });
  }
  document.addEventListener('mouseover', function (ev) { highlight(ev, true); });
  document.addEventListener('mouseout', function (ev) { highlight(ev, false); });
  document.addEventListener('focusin', function (ev) { highlight(ev, true); });

  ['individual', 'attribute', 'supplementary'].forEach(function (kind) {
    var box = document.getElementById('show-' + kind);
    if (!box) return;
    box.addEventListener('change', function () {
      document.body.classList.toggle('hide-' + kind, !box.checked);
    });
  });

  var pair = document.getElementById('pair');
  if (pair) pair.addEventListener('change', function () {
    document.querySelectorAll('section.map').forEach(function (s) {
      s.classList.toggle('hidden', !(pair.value === 'all' || s.id === pair.value));
    });
    var chosen = document.getElementById(pair.value);
    if (chosen) {
      var folded = chosen.closest('details');
      if (folded) folded.open = true;
      chosen.scrollIntoView();
    }
  });

  // Zoom and pan: the map's viewBox, within its first extent.
  document.querySelectorAll('section.map svg').forEach(function (svg) {
    var base = svg.getAttribute('viewBox').split(' ').map(Number);
    var view = base.slice();
    svg.setAttribute('tabindex', '0');
    function show() {
      var w = Math.min(base[2], view[2]), h = Math.min(base[3], view[3]);
      view[2] = w; view[3] = h;
      view[0] = Math.max(base[0], Math.min(base[0] + base[2] - w, view[0]));
      view[1] = Math.max(base[1], Math.min(base[1] + base[3] - h, view[1]));
      svg.setAttribute('viewBox', view.map(function (v) { return v.toFixed(2); }).join(' '));
    }
    function toMap(clientX, clientY) {
      var r = svg.getBoundingClientRect();
      return [view[0] + (clientX - r.left) / r.width * view[2],
              view[1] + (clientY - r.top) / r.height * view[3]];
    }
    function zoom(factor, at) {
      var w = Math.max(base[2] / 20, Math.min(base[2], view[2] * factor));
      var f = w / view[2];
      view[0] = at[0] - (at[0] - view[0]) * f;
      view[1] = at[1] - (at[1] - view[1]) * f;
      view[2] *= f; view[3] *= f;
      show();
    }
    function pan(dx, dy) { view[0] += dx; view[1] += dy; show(); }
    function centre() { return [view[0] + view[2] / 2, view[1] + view[3] / 2]; }
    svg.addEventListener('wheel', function (ev) {
      ev.preventDefault();
      zoom(ev.deltaY > 0 ? 1.25 : 0.8, toMap(ev.clientX, ev.clientY));
    }, {passive: false});
    var drag = null;
    svg.addEventListener('pointerdown', function (ev) {
      if (ev.pointerType === 'touch') return;
      drag = [ev.clientX, ev.clientY];
    });
    window.addEventListener('pointermove', function (ev) {
      if (!drag) return;
      var r = svg.getBoundingClientRect();
      pan((drag[0] - ev.clientX) / r.width * view[2], (drag[1] - ev.clientY) / r.height * view[3]);
      drag = [ev.clientX, ev.clientY];
    });
    window.addEventListener('pointerup', function () { drag = null; });
    var touches = null;
    function touchState(ev) {
      var t = ev.touches, n = t.length;
      var x = 0, y = 0;
      for (var i = 0; n > i; i++) { x += t[i].clientX / n; y += t[i].clientY / n; }
      var spread = n > 1 ? Math.hypot(t[0].clientX - t[1].clientX, t[0].clientY - t[1].clientY) : 0;
      return {n: n, x: x, y: y, spread: spread};
    }
    svg.addEventListener('touchstart', function (ev) { touches = touchState(ev); }, {passive: true});
    svg.addEventListener('touchmove', function (ev) {
      if (!touches) return;
      ev.preventDefault();
      var now = touchState(ev), r = svg.getBoundingClientRect();
      if (now.n === touches.n) {
        pan((touches.x - now.x) / r.width * view[2], (touches.y - now.y) / r.height * view[3]);
        if (now.n > 1 ? Math.min(touches.spread, now.spread) > 0 : false)
          zoom(touches.spread / now.spread, toMap(now.x, now.y));
      }
      touches = now;
    }, {passive: false});
    svg.addEventListener('touchend', function (ev) { touches = ev.touches.length ? touchState(ev) : null; });
    svg.addEventListener('keydown', function (ev) {
      var step = view[2] / 10;
      var keys = {
        '+': function () { zoom(0.8, centre()); }, '=': function () { zoom(0.8, centre()); },
        '-': function () { zoom(1.25, centre()); },
        '0': function () { view = base.slice(); show(); },
        'ArrowLeft': function () { pan(-step, 0); }, 'ArrowRight': function () { pan(step, 0); },
        'ArrowUp': function () { pan(0, -step); }, 'ArrowDown': function () { pan(0, step); }
      };
      if (keys[ev.key]) { ev.preventDefault(); keys[ev.key](); }
    });
  });

  // Sortable tables: a click on a column's heading sorts the rows by it.
  document.querySelectorAll('table.sortable').forEach(function (table) {
    var heads = table.tHead.rows;
    var columns = [];
    for (var i = 0; heads[0].cells.length > i; i++)
      if (heads.length === 1 || heads[0].cells[i].rowSpan === 2) columns.push(heads[0].cells[i]);
    for (var j = 0; heads.length > 1 ? heads[1].cells.length > j : false; j++)
      columns.push(heads[1].cells[j]);
    columns.forEach(function (th, column) {
      th.setAttribute('tabindex', '0');
      function sort() {
        var up = th.getAttribute('aria-sort') !== 'ascending';
        columns.forEach(function (c) { c.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        function key(row) {
          var text = row.cells[column].textContent;
          var n = parseFloat(text);
          return isNaN(n) ? (column === 0 ? text : -Infinity) : n;
        }
        rows.sort(function (a, b) {
          var x = key(a), y = key(b);
          var order = typeof x === 'string' ? x.localeCompare(y) : x - y;
          return up ? order : -order;
        });
        rows.forEach(function (r) { body.appendChild(r); });
      }
      th.addEventListener('click', sort);
      th.addEventListener('keydown', function (ev) { if (ev.key === 'Enter') sort(); });
    });
  });
})();
)js";
}

}  // namespace quelmaro::companion
