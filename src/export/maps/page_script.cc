/*
 * Builds the three pieces of text that make a page of maps interactive: a stylesheet, a block of
 * controls and one script. They are tied together only by names in the markup. A checkbox with id
 * show-X makes the script toggle the class hide-X on the body, and the stylesheet hides the
 * matching groups; each entry of the map list carries the id of the section it shows. A name
 * changed in one piece has to change in the others and in the SVG writer, whose classes and data-p
 * attributes are used here.
 */
#include "export/maps/page_script.h"

#include "export/maps/zoom_script.h"

namespace quelmaro::companion {

// The hide rules name the groups of marks, labels, leaders and density, so the legend stays
// visible. A supplementary point also carries its kind's class and so disappears with either
// checkbox. Both highlight rules are !important; the one for text wins by its more specific
// selector, which keeps the outline off the letters.
std::string interactiveStyle() {
  return ".controls { position: sticky; top: 0; z-index: 1; background: inherit;"
         " padding: 0.4rem 0; border-bottom: 1px solid #ccc; }\n"
         ".controls label { margin-right: 1rem; }\n"
         "section.map svg { touch-action: none; cursor: grab; }\n"
         "section.map svg:focus { outline: 2px solid #0072B2; }\n"
         ".zoom-buttons { display: flex; gap: 0.3rem; justify-content: center;"
         " align-items: center; margin: 0.3rem 0; }\n"
         ".zoom-buttons button { min-width: 2.2rem; }\n"
         "@media print { .zoom-buttons { display: none; } }\n"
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
    // For factors 1 and 3 this gives "1-3" and the value "map-1-3". The script compares that value
    // with the section ids, so the two must be built alike.
    const std::string id = std::to_string(map.h) + "-" + std::to_string(map.v);
    s += "<option value=\"map-" + id + "\">factors " + std::to_string(map.h) + " and " +
         std::to_string(map.v) + "</option>";
  }
  // The boxes start checked, which matches a body without any hide class. Their ids are fixed
  // words the script looks for; only the visible text follows `names`.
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
         "<span>Zoom: wheel, pinch, the buttons above a map or + and -; pan: drag or the arrow"
         " keys; 0 resets.</span>\n"
         "</div>\n";
}

// The zoom code is spliced inside the same function, so it shares its strict mode and scope and
// must also do without '<' and '&'; hence the reversed comparisons and the conditional in place of
// a logical and. Column numbers index the body cells directly, so under a two-row heading the
// cells spanning both rows must stand left of the grouped ones. A first click sorts upwards, the
// next one downwards. Text without a number counts as minus infinity, except in the first column,
// where it is compared as text.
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

  // Zoom and pan: the data under a frame, ticks and legend that stay put.
)js" + zoomScript() + R"js(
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
