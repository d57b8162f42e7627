/*
 * Prints the three counts and a heading, then the table in up to three pages of at most seven
 * attributes. choosePages turns the number of attributes into column ranges; for each range
 * TABLIST writes an optional page line, the attribute names and one row per individual, then
 * pauses.
 */
#include "listing/tablist.h"

#include <algorithm>
#include <string_view>

#include "text/format.h"
#include "fault/statement.h"

namespace quelmaro {
namespace {

constexpr Format kCounts{
    R"('0',9X,"NUMBER OF INDIVIDUALS = ",I10,/,)"
    R"(10X,"NUMBER OF ATTRIBUTES  = ",I10,/,)"
    R"(10X,"NUMBER OF FACTORS     = ",I10)"};
constexpr Format kHeading{R"('0',9X,"CONTINGENCY TABLE, Y",/,/,1X,"IDEN",/)"};
constexpr Format kColumnHeader{"5X,7A10"};
// A5 fills the same five columns that 5X skips in kColumnHeader, and both go on in fields of ten,
// so names stand over their figures.
constexpr Format kRow{"A5,7E10.2"};
constexpr Format kPageLines[] = {
    Format{""},
    Format{R"(10X,"PAGE TWO OF TWO",/)"},
    Format{R"(10X,"PAGE TWO OF THREE",/)"},
    Format{R"(10X,"PAGE THREE OF THREE",/)"},
};

// Must agree with the repeat count 7 in both formats above; it also sizes the item lists, whose
// add does not check for room.
constexpr int kPageWidth = 7;

struct Page {
  int first;     // first attribute of the page
  int last;      // last attribute of the page
  int pageLine;  // index into kPageLines, 0 for none
};

// The pages by the number of attributes: up to three of seven attributes.
int choosePages(std::int32_t numatt, std::array<Page, 3>& pages) {
  // For example, 7 attributes make one page, 14 make two, and 16 make three: 1 to 7, 8 to 14, 15
  // and 16.
  if (numatt <= kPageWidth) {
    pages[0] = {1, numatt, 0};
    return 1;
  }
  pages[0] = {1, kPageWidth, 0};
  if (numatt <= 2 * kPageWidth) {
    pages[1] = {kPageWidth + 1, numatt, 1};
    return 2;
  }
  pages[1] = {kPageWidth + 1, 2 * kPageWidth, 2};
  pages[2] = {2 * kPageWidth + 1, numatt, 3};
  return 3;
}

}  // namespace

// NUMIND may be at most 80 and NUMATT at most 20, the extents of the arrays; neither is checked
// here.
void TABLIST(Console& con, const std::array<Real, 1600>& Y, const std::array<Iden, 80>& IDENIND,
             const std::array<Iden, 20>& IDENATT, const std::int32_t& NUMIND,
             const std::int32_t& NUMATT, const std::int32_t& NUMFAC) {
  con.write(stmt::kListCounts, kCounts,
            ItemList<3>().add(Item::integer(NUMIND)).add(Item::integer(NUMATT)).add(
                Item::integer(NUMFAC)));
  con.write(stmt::kListHeading, kHeading);

  std::array<Page, 3> pages;
  const int count = choosePages(NUMATT, pages);
  for (int p = 0; p < count; ++p) {
    const Page& page = pages[p];
    if (page.pageLine != 0) con.write(stmt::kListPageLine, kPageLines[page.pageLine]);

    ItemList<kPageWidth> header;
    for (int j = page.first; j <= page.last; ++j) header.add(Item::iden(IDENATT[j - 1]));
    con.write(stmt::kListHeader, kColumnHeader, header);

    for (int i = 1; i <= NUMIND; ++i) {
      ItemList<kPageWidth + 1> row;
      row.add(Item::iden(IDENIND[i - 1]));
      // Converts 1-based subscripts to the column-major offset: individual 2, attribute 3 is 1 +
      // 80 * 2 = 161.
      for (int j = page.first; j <= page.last; ++j) row.add(Item::real(Y[(i - 1) + 80 * (j - 1)]));
      con.write(stmt::kListRow, kRow, row);
    }
    con.pause(stmt::kListPause);
  }
}

}  // namespace quelmaro
