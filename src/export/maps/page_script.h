// The interactive part of the page (--interactive): its style, its
// controls and its one inline script. The script needs nothing from
// outside; it highlights a mark and its label together, shows or hides
// individuals, attributes and supplementary points, zooms and pans a map
// by mouse, touch and keyboard, shows the map of the factor pair chosen
// from a list, and sorts the point tables by any column.
#pragma once

#include <string>
#include <vector>

#include "export/maps/svg_map.h"

namespace quelmaro::companion {

inline const std::string kDefaultKindWords[2] = {"rows", "columns"};

std::string interactiveStyle();

// The controls above the maps: the list of factor pairs and the toggles.
// `names` are the words for the individual and the attribute points.
std::string interactiveControls(const std::vector<SvgMap>& maps,
                                const std::string (&names)[2] = kDefaultKindWords);

// The script's text, for a <script> element. It holds no '<' and no '&',
// so that the page stays well-formed XML as well as HTML.
std::string interactiveScript();

}  // namespace quelmaro::companion
