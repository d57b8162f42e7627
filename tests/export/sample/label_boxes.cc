// Test tool: the box each label of an SVG map is laid out in, by the text
// width estimate the maps are placed with, one line a label:
//   ANCHOR LEFT TOP RIGHT BOTTOM
// for the browser checks to compare with what a renderer draws.
//   label_boxes MAP.svg
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/maps/style.h"
#include "export/maps/text_width.h"
#include "maps/svg_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: label_boxes MAP.svg\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "label_boxes: cannot read %s\n", argv[1]);
    return 1;
  }
  namespace style = quelmaro::companion::style;
  try {
    auto svg = quelmaro::testing::readXml(bytes.str());
    std::vector<const quelmaro::testing::XmlElement*> all;
    svg->collect(all);
    for (const auto* e : all) {
      if (e->name != "g" || !e->hasClass("labels")) continue;
      for (const auto& t : e->children) {
        std::string anchor = t->attr("text-anchor");
        if (anchor.empty()) anchor = "start";
        const double x = t->number("x"), y = t->number("y"), font = t->number("font-size");
        const double width = quelmaro::companion::textWidth(t->text, font);
        const double slant = t->attr("font-style") == "italic" ? style::kItalicOverhang * font : 0.0;
        const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
        std::printf("%s %.2f %.2f %.2f %.2f\n", anchor.c_str(), left, y - style::kAscent * font,
                    left + width + slant, y + style::kDescent * font);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "label_boxes: %s\n", e.what());
    return 1;
  }
  return 0;
}
