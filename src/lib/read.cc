// The library's table reader: the command's readers of CSV/TSV, long,
// Matrix Market and quelmaro's own tables, chosen as the command chooses
// them, their table handed over in compressed rows without a copy.
#include "quelmaro/read.h"

#include <memory>
#include <string>
#include <utility>

#include "ca/sparse_table.h"
#include "export/outputs/files.h"
#include "export/tables/table.h"
#include "lib/guard.h"
#include "lib/program.h"
#include "threads/workers.h"

namespace quelmaro {
namespace {

using Origin = InputError::Origin;

// An explicit format wins over everything. Next, a separator or long_table settles on Csv whatever
// the name: "counts.tsv" with a separator set gives Csv, and readFile then splits on that
// separator. The extension decides only when neither is set.
TableFormat formatOf(const std::string& path, const ReadOptions& o) {
  if (o.format != TableFormat::ByName) return o.format;
  if (o.separator || o.long_table) return TableFormat::Csv;
  const std::string ext = companion::extensionOf(path);
  if (ext == ".csv") return TableFormat::Csv;
  if (ext == ".tsv") return TableFormat::Tsv;
  if (ext == ".mtx") return TableFormat::MatrixMarket;
  // A name with none of the three extensions ends here, so checkOptions will refuse the
  // delimited-table and Matrix Market options for it.
  return TableFormat::Legacy;
}

// Refuses options the format does not take, as the command does.
void checkOptions(TableFormat format, const ReadOptions& o) {
  const bool delimited = format == TableFormat::Csv || format == TableFormat::Tsv;
  if (format != TableFormat::MatrixMarket &&
      (!o.row_labels_file.empty() || !o.column_labels_file.empty()))
    throw InputError(Origin::Options,
                     "row_labels_file and column_labels_file name the labels of a Matrix Market "
                     "file");
  if (o.long_table && !delimited)
    throw InputError(Origin::Options, "long_table: a long table is a CSV or TSV file");
  if (o.separator && !delimited)
    throw InputError(Origin::Options, "separator: the separator of a CSV or TSV table");
  // Here a decimal of 0 stands for "not set", and header and row_labels count as untouched while
  // true. A long table with header false is therefore refused, although it is a CSV or TSV file.
  if ((!o.header || !o.row_labels || o.decimal != 0) && (o.long_table || !delimited))
    throw InputError(Origin::Options,
                     "header, row_labels and decimal are for a CSV or TSV table (not long)");
  if (o.decimal != 0 && o.decimal != '.' && o.decimal != ',')
    throw InputError(Origin::Options, "decimal: a point or a comma");
  if (o.threads < 0)
    throw InputError(Origin::Options,
                     "threads: " + std::to_string(o.threads) + " is not 0 or more", "threads");
}

// Picks one reader by format. Just the delimited reader replaces `read` whole; the other branches
// fill `read.table` and leave `read.missing` as constructed.
companion::SparseRead readFile(const std::string& path, TableFormat format, const ReadOptions& o) {
  const std::string name = path == "-" ? "standard input" : path;
  const companion::InputFile input(path, 0);
  companion::SparseRead read;
  if (format == TableFormat::Legacy) {
    read.table = lib::sparseOf(companion::readLegacyTable(input.fd(), path));
  } else if (format == TableFormat::MatrixMarket) {
    read.table = companion::readMatrixMarket(input.fd(), name, o.row_labels_file,
                                             o.column_labels_file,
                                             threads::usableThreads(o.threads));
  } else {
    // Without a separator of the caller's, anything but Csv gets a tab, since Tsv is the one other
    // format that reaches this branch.
    companion::RecordReader records(input.fd(), name,
                                    o.separator.value_or(format == TableFormat::Csv ? ',' : '\t'));
    if (o.long_table)
      read.table = companion::readLongTable(records);
    else
      read = companion::readDelimitedSparse(records, {o.header, o.row_labels, o.decimal});
  }
  // The check is given masks as long as the table's sides with no row or column marked
  // supplementary. With keep_missing it is skipped, and the missing cells reach the caller through
  // handedOver.
  if (!o.keep_missing) {
    const companion::Supplementary none{std::vector<bool>(read.table.rows(), false),
                                        std::vector<bool>(read.table.columns(), false)};
    companion::checkMissingCells(read.missing, none);
  }
  return read;
}

// The read table's arrays, held where the spans point.
TableRead handedOver(companion::SparseRead read) {
  TableRead t;
  // The sizes are taken before the moves below begin to take the table apart.
  t.rows = read.table.rows();
  t.columns = read.table.columns();
  t.row_labels = std::move(read.table.row_labels);
  t.column_labels = std::move(read.table.column_labels);
  for (const companion::Table::Missing& m : read.missing)
    t.missing.push_back({m.row, m.column, m.line});
  // The table moves to its final place on the heap before any span is made. Spans taken from
  // `read.table` earlier would refer to an object that has since been moved from.
  const auto held = std::make_shared<ca::SparseTable>(std::move(read.table));
  t.offsets = held->row_start;
  t.indices = {held->column.data(), held->column.size()};
  t.values = {held->value.data(), held->value.size()};
  // Shares ownership with the result, so the arrays live as long as some copy of `storage` does. A
  // span kept after the last copy is gone would dangle.
  t.storage = held;
  return t;
}

}  // namespace

TableRead readTable(const std::string& path, const ReadOptions& options) {
  // Format and options are settled before the file is opened, so a bad option is reported even
  // when the path cannot be read.
  const TableFormat format = formatOf(path, options);
  checkOptions(format, options);
  return lib::guarded([&] {
    try {
      return handedOver(readFile(path, format, options));
    } catch (const companion::TableError& e) {
      const std::string name = path == "-" ? "standard input" : path;
      // The reader's error may name a file of its own, such as a labels file; otherwise the
      // table's name goes in front of the message.
      throw InputError(Origin::Table, (e.file.empty() ? name : e.file) + ": " + e.what());
    } catch (const companion::FileError& e) {
      throw InputError(Origin::Table, e.what());
    }
  });
}

}  // namespace quelmaro
