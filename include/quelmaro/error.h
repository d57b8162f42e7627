// The two kinds of failure of the library's analyses. Every function of
// quelmaro/ca.h and quelmaro/mca.h throws these and nothing else:
//
//   InputError  the input is wrong (a negative count, an empty row, a view
//               whose offsets do not match its values, a choice of
//               supplementary points that leaves no table): fix the input
//               or the options and call again. what() says what is wrong and
//               where (the row, column, question or option); where() and
//               origin() say it apart, for a binding that points at a cell.
//   RunError    the input was fine but the run could not finish: out of
//               memory, stopped by the progress callback, or a fault of the
//               library itself. reason() tells which; what() is a sentence a
//               user can act on ("out of memory", "stopped").
//
// Both derive from quelmaro::Error, itself a std::runtime_error, so that a
// caller may catch them together. The exceptions are plain values: copy
// them and read them on any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "quelmaro/api.h"

namespace quelmaro {

struct QUELMARO_API Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class QUELMARO_API InputError : public Error {
 public:
  // Where the fault lies: the table (or questionnaire) itself,
  // or the options given with it (supplementary points, factors).
  enum class Origin { Table, Options };

  InputError(Origin origin, const std::string& message, std::string where = {})
      : Error(message), origin_(origin), where_(std::move(where)) {}

  Origin origin() const noexcept { return origin_; }
  // The place at fault when there is one ("row 12", "column 'beer'",
  // "question 'age'", "supplementary_rows"), or empty.
  const std::string& where() const noexcept { return where_; }

 private:
  Origin origin_;
  std::string where_;
};

class QUELMARO_API RunError : public Error {
 public:
  enum class Reason {
    OutOfMemory,  // an allocation failed: a smaller table, more memory
    Stopped,      // the progress callback asked the run to stop
    Failed,       // a fault of the library (please report it)
  };

  RunError(Reason reason, const std::string& message) : Error(message), reason_(reason) {}

  Reason reason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

}  // namespace quelmaro
