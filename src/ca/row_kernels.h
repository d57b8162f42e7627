// The passes over a table's compressed rows that the engine makes, each on
// the engine's threads over fixed blocks of rows: every output entry is
// written by one block and summed in its row's order, so the bits do not
// depend on the thread count.
//
// Contract: `blocks` are offsets of rows made by rowBlocks (the first 0,
// the last rows()); vectors hold the sizes named; called from one thread at
// a time per Workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ca/sparse_table.h"

namespace quelmaro::threads {
class Workers;
}

namespace quelmaro::ca {

using threads::Workers;

// Nonzeros a block of rows holds, about: small enough that a table of 10^6
// nonzeros has some 30 blocks to share out (each product then waits less
// for the last of them), large enough that a block's start costs nothing.
inline constexpr std::uint64_t kBlockNonzeros = 1 << 15;

// The table's transpose, the same as transposed() makes, on the threads:
// the rows cut into some 32 bands of about equal nonzeros, each band's
// entries of a column placed after those of the bands before it.
SparseTable transposedOn(const SparseTable& t, Workers& threads);

// The message of a total beyond the doubles.
inline constexpr const char* kTotalBeyondDoubles =
    "the table's total exceeds the largest double (about 1.8e308)";

// The table's values divided by a power of two when its largest value lies
// beyond 2^+-256, so that the products R_i C_j below neither overflow nor
// fall among the subnormals, whatever the unit of the counts: the largest
// value then lies in [1, 2). A power of two divides exactly, so every figure
// but the total is the same for c N as for N; a table within the range is
// left as it is, bit for bit. A value below 2^-1074 of the largest is lost
// (its mass would be below the doubles anyway). Returns the exponent by
// which the total is to be scaled back; throws EngineError for a value
// beyond the doubles (a cell summed from repeated entries).
int scaleToUnitRange(SparseTable& t, const std::vector<std::size_t>& blocks, Workers& threads);

// The compensated sum of each row's values.
std::vector<double> rowSums(const SparseTable& t, const std::vector<std::size_t>& blocks,
                            Workers& threads);

// Replaces each value n_ij by n_ij / sqrt(R_i C_j), from the row sums R and
// the column sums C of the table's own rows and columns.
void scale(SparseTable& t, const std::vector<std::size_t>& blocks, const std::vector<double>& R,
           const std::vector<double>& C, Workers& threads);

// Each row's squared chi-square distance to the centroid from its scaled
// nonzeros a: the sum of a^2 / mass, minus 1 (at least 0).
std::vector<double> distances2(const SparseTable& a, const std::vector<std::size_t>& blocks,
                               const std::vector<double>& mass, Workers& threads);

// y = B x - s (s'^T x) for the scaled table B, with s and s' the square
// roots of the masses of its rows and of its columns.
void centredProduct(const SparseTable& t, const std::vector<std::size_t>& blocks,
                    const std::vector<double>& sRow, const std::vector<double>& sColumn,
                    const double* x, double* y, Workers& threads);

// The same for `width` vectors at once, X and Y row by row (entry f of row
// j at [j * width + f]): the table read once for all of them.
void centredBlockProduct(const SparseTable& t, const std::vector<std::size_t>& blocks,
                         const std::vector<double>& sRow, const std::vector<double>& sColumn,
                         std::size_t width, const double* x, double* y, Workers& threads);

}  // namespace quelmaro::ca
