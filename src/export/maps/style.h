// The look of the companion's maps and page in one place: colours, sizes and
// fonts. Colours are from the Okabe-Ito palette, chosen to stay apart for
// colour-blind readers; individuals and attributes also differ in shape and
// in grey value, so a grey-scale print keeps them distinct.
#pragma once

#include <string_view>

namespace quelmaro::companion::style {

inline constexpr std::string_view kFontFamily = "sans-serif";

// Individuals: blue circles. Attributes: orange triangles with a dark rim.
// Supplementary points: the same shapes hollow (white inside).
inline constexpr std::string_view kIndividualFill = "#0072B2";
inline constexpr std::string_view kIndividualStroke = "#0072B2";
inline constexpr std::string_view kIndividualText = "#005A8C";
inline constexpr std::string_view kAttributeFill = "#E69F00";
inline constexpr std::string_view kAttributeStroke = "#8F5A00";
inline constexpr std::string_view kAttributeText = "#8F5A00";
inline constexpr std::string_view kHollowFill = "#FFFFFF";
inline constexpr std::string_view kNeutralFill = "#BBBBBB";  // a kind's legend mark under a scale
inline constexpr double kMarkStrokeWidth = 1.2;
inline constexpr double kCircleRadius = 4.0;    // individuals
inline constexpr double kTriangleRadius = 6.0;  // attributes: circumradius
// Half the triangle's side: its circumradius times sqrt(3) / 2.
inline constexpr double kTriangleHalfSide = kTriangleRadius * 0.8660254037844386;

inline constexpr std::string_view kBackground = "#FFFFFF";
inline constexpr std::string_view kFrameColour = "#9A9A9A";
inline constexpr std::string_view kAxisColour = "#555555";
inline constexpr std::string_view kTextColour = "#222222";
inline constexpr double kAxisWidth = 1.0;

// The page: the bars of the eigenvalue chart, and rules between table rows.
inline constexpr std::string_view kBarFill = "#0072B2";
inline constexpr std::string_view kRuleColour = "#DDDDDD";

// A scale of five classes, light to dark, for the marks' fill when it
// shows a contribution or a cos2 (viridis, which stays ordered in grey).
inline constexpr std::string_view kScale[5] = {"#FDE725", "#7AD151", "#22A884", "#2A788E",
                                               "#414487"};
// Marks without a label are drawn at this opacity.
inline constexpr double kUnlabelledOpacity = 0.45;
// The shade of the points drawn without a mark: square bins of this size.
inline constexpr double kDensityBin = 8.0;

// The text extent the placement assumes, in units of the font size: a line
// reaches kAscent above its baseline (the height of an accented capital)
// and kDescent below it. Its width is export/text_width.h's estimate.
inline constexpr double kAscent = 0.80;
inline constexpr double kDescent = 0.24;
// A slanted (italic) label's ink reaches past its advance on the right by
// up to this much of the font size (Liberation Sans Italic's slash, the
// farthest of ASCII, by 0.092): its box holds that much more, and the text
// is anchored within the box.
inline constexpr double kItalicOverhang = 0.1;

// Geometry in pixels. The frame adds kFramePad on each side of the data so
// labels have room.
inline constexpr double kFramePad = 48.0;
inline constexpr double kMargin = 16.0;         // outside the frame, top and right
inline constexpr double kTickLength = 5.0;      // of a tick mark
inline constexpr double kTickSpacing = 60.0;    // the least distance of two ticks
inline constexpr double kTitleRoom = 6.0;       // between the y axis's title and its ticks' labels
inline constexpr double kLabelGap = 2.0;        // between a mark and its label
inline constexpr double kLeaderWidth = 0.8;
inline constexpr std::string_view kLeaderColour = "#777777";
inline constexpr double kLegendMark = 12.0;     // room of a legend item's mark
inline constexpr double kLegendSpacing = 20.0;  // between legend items

}  // namespace quelmaro::companion::style
