#include "mca/mca.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "ca/engine.h"
#include "ca/sparse_table.h"
#include "threads/compensated_sum.h"
#include "threads/workers.h"

namespace quelmaro::mca {
namespace {

// The respondents' sums keep their full precision over millions of terms.
using Sum = threads::CompensatedSum;

// The respondents go by blocks of this many: each block's sums are made
// alone and added in the blocks' order, so no thread count changes a bit.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// The threads of a pass over `pieces` pieces of work: as asked, but no
// more than the pieces. Each pass has its own, made for it, as the passes
// are few and the dense work between them is the caller's alone.
int threadsFor(std::size_t pieces, int threads) {
  return static_cast<int>(
      std::min(static_cast<std::size_t>(std::max(threads, 1)), std::max<std::size_t>(pieces, 1)));
}

// The threads of a pass over the respondents, by their blocks.
int passThreads(std::size_t respondents, int threads) {
  return threadsFor((respondents + kBlock - 1) / kBlock, threads);
}

// An index of the analysis as Eigen's.
Eigen::Index ix(std::size_t i) { return static_cast<Eigen::Index>(i); }

// Where each question's categories start among all categories, and among
// the active ones (npos for a supplementary question).
struct Layout {
  std::vector<std::size_t> first;         // all categories
  std::vector<std::size_t> first_active;  // active categories
  std::vector<std::size_t> active;        // the active questions
  std::size_t all = 0, J = 0;
  std::vector<bool> supplementary_row;
  std::size_t N = 0;
  // The active categories left out (Options::excluded), and those kept.
  std::vector<bool> left_out;
  std::vector<std::size_t> kept;
  // The active questions none of whose categories is left out.
  std::size_t whole_questions = 0;
};

Layout layoutOf(const Answers& a, const std::vector<std::size_t>& excluded) {
  Layout l;
  for (std::size_t q = 0; q < a.questions.size(); ++q) {
    const Question& question = a.questions[q];
    l.first.push_back(l.all);
    l.all += question.categories.size();
    if (question.supplementary) {
      l.first_active.push_back(std::size_t(-1));
    } else {
      l.first_active.push_back(l.J);
      l.J += question.categories.size();
      l.active.push_back(q);
    }
  }
  l.supplementary_row.assign(a.respondents, false);
  for (std::size_t i : a.supplementary_respondents) l.supplementary_row[i] = true;
  l.N = a.respondents - a.supplementary_respondents.size();
  l.left_out.assign(l.J, false);
  for (std::size_t j : excluded) {
    if (j >= l.J)
      throw AnalysisError("category " + std::to_string(j) + " to leave out is not among the " +
                          std::to_string(l.J) + " active categories");
    l.left_out[j] = true;
  }
  for (std::size_t j = 0; j < l.J; ++j)
    if (!l.left_out[j]) l.kept.push_back(j);
  for (std::size_t q : l.active) {
    const std::size_t first = l.first_active[q], L = a.questions[q].categories.size();
    std::size_t out = 0;
    for (std::size_t c = 0; c < L; ++c) out += l.left_out[first + c];
    if (out == L)
      throw AnalysisError("question '" + a.questions[q].name +
                          "': every category is left out (make it supplementary instead)");
    l.whole_questions += out == 0;
  }
  return l;
}

// The analysed categories less the whole questions: the non-trivial
// factors (each whole question's standardized columns have one direction
// of no inertia; with nothing left out, J - Q).
std::size_t nontrivialOf(const Layout& l) { return l.kept.size() - l.whole_questions; }

// The total inertia of the kept categories, sum of (N - n_j) / (N Q).
double keptInertia(const Layout& l, const std::vector<std::uint64_t>& n) {
  const double NQ = static_cast<double>(l.N) * static_cast<double>(l.active.size());
  Sum sum;
  for (std::size_t j : l.kept) sum.add(static_cast<double>(l.N - n[j]) / NQ);
  return sum.value();
}

void checkAnswers(const Answers& a, const Layout& l) {
  if (l.active.size() < 2)
    throw AnalysisError("fewer than 2 active questions: there is nothing to analyse");
  if (l.N < 2) throw AnalysisError("fewer than 2 active respondents: there is nothing to analyse");
  if (l.all > kMostCategories)
    throw AnalysisError("more than " + std::to_string(kMostCategories) +
                        " categories in all (a code has 16 bits)");
  for (const Question& q : a.questions)
    if (q.categories.size() < 2)
      throw AnalysisError("question '" + q.name + "' has one answer only");
  // Names tell the questions apart in every output.
  std::vector<const std::string*> names;
  for (const Question& q : a.questions) names.push_back(&q.name);
  std::sort(names.begin(), names.end(),
            [](const std::string* x, const std::string* y) { return *x < *y; });
  for (std::size_t k = 1; k < names.size(); ++k)
    if (*names[k] == *names[k - 1])
      throw AnalysisError("two questions named '" + *names[k] + "': names must be unique");
}

// The count of every category (all questions) over the active respondents.
std::vector<std::uint64_t> countsOf(const Answers& a, const Layout& l) {
  std::vector<std::uint64_t> n(l.all, 0);
  const std::size_t Q = a.questions.size();
  for (std::size_t i = 0; i < a.respondents; ++i) {
    if (l.supplementary_row[i]) continue;
    const std::uint16_t* row = &a.codes[i * Q];
    for (std::size_t q = 0; q < Q; ++q) ++n[l.first[q] + row[q]];
  }
  for (std::size_t q = 0; q < Q; ++q)
    for (std::size_t c = 0; c < a.questions[q].categories.size(); ++c)
      if (n[l.first[q] + c] == 0)
        throw AnalysisError("question '" + a.questions[q].name + "': answer '" +
                            a.questions[q].categories[c] + "' is given by no active respondent");
  return n;
}

// The active questions in groups of consecutive ones whose answers together
// take at most kGroupCodes combinations: a respondent's answers to a group are
// one code (mixed radix, the group's first question the most significant),
// so that the pair counts of two groups, and the counts of a group's own
// codes, give the Burt table's blocks of all their questions at once.
constexpr std::size_t kGroupCodes = 32;

struct Group {
  std::vector<std::size_t> members;  // positions among the active questions
  std::size_t codes = 1;             // the combinations of their answers
  std::vector<std::size_t> radix;    // each member's weight in the group's code
  std::vector<std::uint16_t> digits; // codes x members: each member's answer
};

std::vector<Group> groupsOf(const Answers& a, const Layout& l) {
  std::vector<Group> groups;
  for (std::size_t s = 0; s < l.active.size(); ++s) {
    const std::size_t L = a.questions[l.active[s]].categories.size();
    if (groups.empty() || groups.back().codes * L > kGroupCodes) groups.emplace_back();
    groups.back().members.push_back(s);
    groups.back().codes *= L;
  }
  for (Group& g : groups) {
    const std::size_t m = g.members.size();
    g.radix.assign(m, 1);
    for (std::size_t k = m - 1; k-- > 0;)
      g.radix[k] = g.radix[k + 1] * a.questions[l.active[g.members[k + 1]]].categories.size();
    g.digits.resize(g.codes * m);
    for (std::size_t x = 0; x < g.codes; ++x)
      for (std::size_t k = 0; k < m; ++k)
        g.digits[x * m + k] = static_cast<std::uint16_t>(
            x / g.radix[k] % a.questions[l.active[g.members[k]]].categories.size());
  }
  return groups;
}

// The counts of the pairs of codes of groups g and h (g before h) over a
// chunk of respondents, in `table` (cells = g's codes x h's codes): four
// interleaved tables break the chains of increments of one cell.
void countPairs(const std::uint16_t* cg, const std::uint16_t* ch, std::size_t n,
                std::size_t Lh, std::vector<std::uint32_t>& table, std::size_t cells) {
  table.assign(4 * cells, 0);
  std::uint32_t* t0 = table.data();
  std::uint32_t *t1 = t0 + cells, *t2 = t1 + cells, *t3 = t2 + cells;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++t0[cg[i] * Lh + ch[i]];
    ++t1[cg[i + 1] * Lh + ch[i + 1]];
    ++t2[cg[i + 2] * Lh + ch[i + 2]];
    ++t3[cg[i + 3] * Lh + ch[i + 3]];
  }
  for (; i < n; ++i) ++t0[cg[i] * Lh + ch[i]];
  for (std::size_t x = 0; x < cells; ++x) t0[x] += t1[x] + t2[x] + t3[x];
}

// Adds the pair counts of groups g and h to the Burt table: every pair of a
// member of g and a member of h.
void addGroupPairs(const std::vector<std::uint32_t>& table, const Group& g, const Group& h,
                   const std::vector<std::size_t>& first, std::uint64_t* B, std::size_t J) {
  const std::size_t mg = g.members.size(), mh = h.members.size();
  for (std::size_t x = 0; x < g.codes; ++x)
    for (std::size_t y = 0; y < h.codes; ++y) {
      const std::uint32_t c = table[x * h.codes + y];
      if (c == 0) continue;
      for (std::size_t k = 0; k < mg; ++k) {
        std::uint64_t* row = B + (first[g.members[k]] + g.digits[x * mg + k]) * J;
        for (std::size_t m = 0; m < mh; ++m) row[first[h.members[m]] + h.digits[y * mh + m]] += c;
      }
    }
}

// Adds the counts of a group's own codes to the Burt table: every pair of
// two of its members.
void addWithinGroup(const std::vector<std::uint32_t>& counts, const Group& g,
                    const std::vector<std::size_t>& first, std::uint64_t* B, std::size_t J) {
  const std::size_t m = g.members.size();
  for (std::size_t x = 0; x < g.codes; ++x) {
    if (counts[x] == 0) continue;
    for (std::size_t k = 0; k < m; ++k) {
      std::uint64_t* row = B + (first[g.members[k]] + g.digits[x * m + k]) * J;
      for (std::size_t r = k + 1; r < m; ++r)
        row[first[g.members[r]] + g.digits[x * m + r]] += counts[x];
    }
  }
}

// The upper triangle of the Burt table Z^T Z over the active categories,
// off the diagonal blocks (those are the counts), in exact integers: each
// worker counts its blocks of respondents in a table of its own, and the
// tables are added (integers: in any order the same). Within a block the
// respondents go by chunks, each chunk's codes a column a question and a
// column a group.
std::vector<std::uint64_t> burtOf(const Answers& a, const Layout& l, int threads) {
  constexpr std::size_t kChunk = 16384, kMostCells = 4096;
  // A column's room: a little more than a chunk, so that the columns do not
  // all start in the same cache set.
  constexpr std::size_t kColumn = kChunk + 64;
  const std::size_t J = l.J, Q = a.questions.size(), A = l.active.size();
  const std::size_t blocks = (a.respondents + kBlock - 1) / kBlock;
  const std::vector<Group> groups = groupsOf(a, l);
  const std::size_t G = groups.size();
  std::vector<std::size_t> first(A);  // an active question's first active category
  for (std::size_t s = 0; s < A; ++s) first[s] = l.first_active[l.active[s]];
  threads::Workers workers(passThreads(a.respondents, threads));
  std::vector<std::vector<std::uint64_t>> tables(static_cast<std::size_t>(workers.threads()));
  workers.run(blocks, [&](std::size_t block, int worker) {
    std::vector<std::uint64_t>& B = tables[static_cast<std::size_t>(worker)];
    if (B.empty()) B.assign(J * J, 0);
    std::vector<std::uint16_t> columns(A * kColumn), grouped(G * kColumn);
    std::vector<std::uint32_t> table;
    std::size_t i = block * kBlock;
    const std::size_t end = std::min(a.respondents, i + kBlock);
    while (i < end) {
      std::size_t n = 0;
      for (; i < end && n < kChunk; ++i) {
        if (l.supplementary_row[i]) continue;
        const std::uint16_t* row = &a.codes[i * Q];
        for (std::size_t s = 0; s < A; ++s) columns[s * kColumn + n] = row[l.active[s]];
        ++n;
      }
      for (std::size_t g = 0; g < G; ++g) {
        std::uint16_t* cg = &grouped[g * kColumn];
        const Group& group = groups[g];
        std::fill(cg, cg + n, std::uint16_t{0});
        for (std::size_t k = 0; k < group.members.size(); ++k) {
          const std::uint16_t* cs = &columns[group.members[k] * kColumn];
          const auto w = static_cast<std::uint16_t>(group.radix[k]);
          for (std::size_t r = 0; r < n; ++r) cg[r] = static_cast<std::uint16_t>(cg[r] + cs[r] * w);
        }
        if (group.members.size() > 1) {
          table.assign(group.codes, 0);
          for (std::size_t r = 0; r < n; ++r) ++table[cg[r]];
          addWithinGroup(table, group, first, B.data(), J);
        }
      }
      for (std::size_t g = 0; g < G; ++g)
        for (std::size_t h = g + 1; h < G; ++h) {
          const std::size_t cells = groups[g].codes * groups[h].codes;
          if (cells <= kMostCells) {
            countPairs(&grouped[g * kColumn], &grouped[h * kColumn], n, groups[h].codes, table,
                       cells);
            addGroupPairs(table, groups[g], groups[h], first, B.data(), J);
            continue;
          }
          for (std::size_t s : groups[g].members)
            for (std::size_t t : groups[h].members) {
              const std::uint16_t* cs = &columns[s * kColumn];
              const std::uint16_t* ct = &columns[t * kColumn];
              for (std::size_t k = 0; k < n; ++k) ++B[(first[s] + cs[k]) * J + first[t] + ct[k]];
            }
        }
    }
  });
  std::vector<std::uint64_t>& B = tables.front();
  if (B.empty()) B.assign(J * J, 0);
  for (std::size_t t = 1; t < tables.size(); ++t)
    if (!tables[t].empty())
      for (std::size_t x = 0; x < J * J; ++x) B[x] += tables[t][x];
  return std::move(B);
}

// G = D^-1/2 (B / (N Q^2) - c c^T) D^-1/2 with c the column masses, the
// Gram matrix S^T S of the standardized indicator S, whose eigenvalues are
// the indicator analysis's own. Entry by entry,
//   G_jl = (N B_jl - n_j n_l) / (N Q sqrt(n_j n_l)),
// the numerator an exact integer: the centring removes the trivial
// direction without rounding.
Eigen::MatrixXd gramOf(const std::vector<std::uint64_t>& B, const std::vector<std::uint64_t>& n,
                       std::size_t N, std::size_t Q, std::size_t J) {
  Eigen::MatrixXd G(ix(J), ix(J));
  const double scale = static_cast<double>(N) * static_cast<double>(Q);
  for (std::size_t j = 0; j < J; ++j)
    for (std::size_t m = j; m < J; ++m) {
      const std::uint64_t b = j == m ? n[j] : std::max(B[j * J + m], B[m * J + j]);
      const __int128 num = static_cast<__int128>(N) * b - static_cast<__int128>(n[j]) * n[m];
      const double den = scale * std::sqrt(static_cast<double>(n[j]) * static_cast<double>(n[m]));
      G(ix(j), ix(m)) = G(ix(m), ix(j)) = static_cast<double>(num) / den;
    }
  return G;
}

// The sign of each eigenvector: its entry of largest magnitude (the first
// of equal ones) positive.
void fixSign(Eigen::Ref<Eigen::VectorXd> v) {
  Eigen::Index at = 0;
  for (Eigen::Index j = 1; j < v.size(); ++j)
    if (std::fabs(v(j)) > std::fabs(v(at))) at = j;
  if (v(at) < 0) v = -v;
}

// The adjusted inertias of the eigenvalues above 1 / Q (Benzecri 1979,
// "Sur le calcul des taux d'inertie dans l'analyse d'un questionnaire";
// Greenacre, "Correspondence Analysis in Practice", on the adjusted
// inertias), from `squares`, the sum of every eigenvalue's square. When
// the eigenvalues listed may not hold every one above 1 / Q (`reached`
// false), Benzecri's percents, which need their sum, are NaN; Greenacre's
// are NaN with categories left out (`whole` false), his total being the
// whole indicator's.
void adjustInertias(Analysis& r, double squares, bool reached, bool whole) {
  const double Q = static_cast<double>(r.variables);
  const double f = Q / (Q - 1);
  std::vector<double> adjusted;
  for (double lambda : r.eigenvalues)
    if (lambda - 1 / Q > kAboveMean) adjusted.push_back(f * f * (lambda - 1 / Q) * (lambda - 1 / Q));
  Sum sum;
  for (double v : adjusted) sum.add(v);
  // The sum of all lambda^2 is the Burt analysis's inertia.
  const double total = f * (squares - (static_cast<double>(r.categories) - Q) / (Q * Q));
  for (std::size_t k = 0; k < adjusted.size(); ++k) {
    const int factor = static_cast<int>(k) + 1;
    // Shares of a whole, their rounding held to 100.
    const double benzecri = reached ? std::min(100 * adjusted[k] / sum.value(), 100.0) : std::nan("");
    const double greenacre = whole ? std::min(100 * adjusted[k] / total, 100.0) : std::nan("");
    r.benzecri.push_back({factor, adjusted[k], benzecri});
    r.greenacre.push_back({factor, adjusted[k], greenacre});
  }
}

double frobenius2Of(const Eigen::MatrixXd& G) {
  Sum s;
  for (Eigen::Index j = 0; j < G.cols(); ++j)
    for (Eigen::Index i = 0; i < G.rows(); ++i) s.add(G(i, j) * G(i, j));
  return s.value();
}

// What a route gives: the leading eigenvalues of G with their residuals and
// unit eigenvectors (J x factors, signs fixed), and the sum of the squares
// of all of them.
struct Decomposition {
  std::vector<double> eigenvalues, residuals;
  Eigen::MatrixXd V;
  double squares = 0;
  bool complete = false;
  bool reached = true;  // every eigenvalue above 1 / Q is among them
};

// G restricted to the categories kept: the Gram matrix of the standardized
// indicator's columns kept (Greenacre and Pardo 2006, "Subset
// correspondence analysis": the same masses, a subset of the columns).
Eigen::MatrixXd keptOf(const Eigen::MatrixXd& G, const std::vector<std::size_t>& kept) {
  Eigen::MatrixXd g(ix(kept.size()), ix(kept.size()));
  for (std::size_t j = 0; j < kept.size(); ++j)
    for (std::size_t m = 0; m < kept.size(); ++m) g(ix(j), ix(m)) = G(ix(kept[j]), ix(kept[m]));
  return g;
}

Decomposition denseDecomposition(const Answers& a, const Layout& l,
                                 const std::vector<std::uint64_t>& n, int threads) {
  const std::size_t J = l.J, Q = l.active.size(), kept = l.kept.size();
  Eigen::MatrixXd G = gramOf(burtOf(a, l, threads), n, l.N, Q, J);
  if (kept < J) G = keptOf(G, l.kept);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(G);
  if (eig.info() != Eigen::Success) throw AnalysisError("the eigen-decomposition failed");
  Decomposition d;
  const std::size_t nontrivial = nontrivialOf(l);
  // V has a row for every active category, 0 for those left out.
  d.V = Eigen::MatrixXd::Zero(ix(J), ix(nontrivial));
  for (std::size_t k = 0; k < nontrivial; ++k) {
    const Eigen::Index at = static_cast<Eigen::Index>(kept - 1 - k);
    const double lambda = std::max(0.0, eig.eigenvalues()(at));
    Eigen::VectorXd v = eig.eigenvectors().col(at);
    fixSign(v);
    for (std::size_t j = 0; j < kept; ++j) d.V(ix(l.kept[j]), ix(k)) = v(ix(j));
    d.eigenvalues.push_back(lambda);
    d.residuals.push_back((G * v - lambda * v).norm());
  }
  d.squares = frobenius2Of(G);
  d.complete = true;
  return d;
}

// The indicator table of the active respondents (rows) and the active
// categories (columns): a one in each of a respondent's answers.
ca::SparseTable indicatorOf(const Answers& a, const Layout& l) {
  const std::size_t Q = l.active.size(), QA = a.questions.size();
  ca::SparseTable t;
  t.row_labels.resize(l.N);
  t.column_labels.resize(l.J);
  t.row_start.resize(l.N + 1);
  t.column.resize(l.N * Q);
  t.value.resize(l.N * Q);
  std::size_t at = 0, row = 0;
  for (std::size_t i = 0; i < a.respondents; ++i) {
    if (l.supplementary_row[i]) continue;
    const std::uint16_t* codes = &a.codes[i * QA];
    for (std::size_t q : l.active) {  // the columns in increasing order
      t.column[at] = static_cast<std::uint32_t>(l.first_active[q] + codes[q]);
      t.value[at++] = 1.0;
    }
    t.row_start[++row] = at;
  }
  return t;
}

// The sum of the squares of every eigenvalue of G from the Burt table's
// nonzero cells, without a decomposition: G = M - w w^T with
// M = D^-1/2 B D^-1/2 / Q and w (unit, M w = w) the trivial direction, so
//   sum lambda^2 = |M|_F^2 - 1 = (J + 2 sum_{q<r} sum B_jl^2 / (n_j n_l)) / Q^2 - 1,
// the diagonal blocks giving J. Each pair of questions counts its cells on
// its own, in a table when they are no more than a few a respondent, else
// by sorting the pairs of codes (memory of the order of N either way), and
// the pairs' sums, each in the order of its cells, are added in order.
double squaresFromBurt(const Answers& a, const Layout& l, const std::vector<std::uint64_t>& n,
                       int threads) {
  const std::size_t mostCells = std::max<std::size_t>(4 * l.N, 4096);
  const std::size_t A = l.active.size(), QA = a.questions.size();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t s = 0; s < A; ++s)
    for (std::size_t t = s + 1; t < A; ++t) pairs.emplace_back(l.active[s], l.active[t]);
  std::vector<double> sums(pairs.size());
  threads::Workers workers(threadsFor(pairs.size(), threads));
  workers.run(pairs.size(), [&](std::size_t p) {
    const auto [q, r] = pairs[p];
    const std::size_t Lq = a.questions[q].categories.size(), Lr = a.questions[r].categories.size();
    const std::size_t fq = l.first_active[q], fr = l.first_active[r];
    Sum sum;
    auto add = [&](std::size_t cell, std::uint64_t count) {
      const double c = static_cast<double>(count);
      sum.add(c * c / (static_cast<double>(n[fq + cell / Lr]) *
                       static_cast<double>(n[fr + cell % Lr])));
    };
    if (Lq * Lr <= mostCells) {
      std::vector<std::uint64_t> cells(Lq * Lr, 0);
      for (std::size_t i = 0; i < a.respondents; ++i)
        if (!l.supplementary_row[i]) ++cells[a.codes[i * QA + q] * Lr + a.codes[i * QA + r]];
      for (std::size_t x = 0; x < cells.size(); ++x)
        if (cells[x] > 0) add(x, cells[x]);
    } else {
      std::vector<std::uint32_t> keys;
      keys.reserve(l.N);
      for (std::size_t i = 0; i < a.respondents; ++i)
        if (!l.supplementary_row[i])
          keys.push_back(static_cast<std::uint32_t>(a.codes[i * QA + q] * Lr + a.codes[i * QA + r]));
      std::sort(keys.begin(), keys.end());
      for (std::size_t x = 0; x < keys.size();) {
        std::size_t y = x;
        while (y < keys.size() && keys[y] == keys[x]) ++y;
        add(keys[x], y - x);
        x = y;
      }
    }
    sums[p] = sum.value();
  });
  Sum total(static_cast<double>(l.J));
  for (double x : sums) total.add(2 * x);
  const double Q = static_cast<double>(A);
  return total.value() / (Q * Q) - 1;
}

// The sparse route: the correspondence analysis of the indicator table by
// the double engine's Lanczos iterations, `wanted` factors and more until
// every eigenvalue above 1 / Q is among them (or kMostSparseFactors are).
// The eigenvectors of G are the categories' standard coordinates times the
// square roots of their masses, g_jk sqrt(c_j / lambda_k); the engine's
// residual |S^T u - sigma v| times sigma is G's.
Decomposition sparseDecomposition(const Answers& a, const Layout& l,
                                  const std::vector<std::uint64_t>& n, int wanted,
                                  int threads) {
  const std::size_t J = l.J, Q = l.active.size();
  const int most = static_cast<int>(std::min(J - Q, l.N - 1));
  int F = std::min(most, std::max(wanted, kFirstSparseFactors));
  ca::Solution s;
  for (;;) {
    ca::Settings settings;
    settings.factors = F;
    settings.method = ca::Method::Lanczos;
    settings.threads = threads;
    try {
      s = ca::solve(indicatorOf(a, l), settings);
    } catch (const ca::EngineError& e) {
      throw AnalysisError(e.what());
    }
    const bool more = s.factors == F && s.eigenvalues.back() - 1 / static_cast<double>(Q) > kAboveMean;
    if (!more || F >= std::min(most, kMostSparseFactors)) break;
    F = std::min({2 * F, most, kMostSparseFactors});
  }
  // Listed: those above 1 / Q and at least the factors wanted. (Below the
  // leading ones, a Lanczos run may pass over copies of a repeated
  // eigenvalue, as the many at 1 / Q.)
  int listed = 0;
  while (listed < s.factors &&
         s.eigenvalues[static_cast<std::size_t>(listed)] - 1 / static_cast<double>(Q) > kAboveMean)
    ++listed;
  const bool reached = listed < s.factors || static_cast<std::size_t>(s.factors) == J - Q;
  listed = std::min(s.factors, std::max({listed, wanted, 1}));
  Decomposition d;
  d.reached = reached;
  d.V.resize(ix(J), listed);
  const double NQ = static_cast<double>(l.N) * static_cast<double>(Q);
  for (int k = 0; k < listed; ++k) {
    const double lambda = s.eigenvalues[static_cast<std::size_t>(k)];
    const double sigma = std::sqrt(lambda);
    const double* g = s.column_coordinates.data() + static_cast<std::size_t>(k) * J;
    for (std::size_t j = 0; j < J; ++j)
      d.V(ix(j), k) = sigma > 0 ? g[j] * std::sqrt(static_cast<double>(n[j]) / NQ) / sigma : 0.0;
    fixSign(d.V.col(k));
    d.eigenvalues.push_back(lambda);
    d.residuals.push_back(sigma * s.residuals[static_cast<std::size_t>(k)]);
  }
  d.squares = squaresFromBurt(a, l, n, threads);
  d.complete = static_cast<std::size_t>(listed) == J - Q;
  // The eigenvalues not listed sum to (J - Q) / Q less the listed ones, and
  // their squares to d.squares less theirs; were they all at most
  // c = 1 / Q (+ kAboveMean), their squares would sum to at most c times
  // their sum. More, and some eigenvalue above 1 / Q was not computed (a
  // Lanczos run may pass over copies of a repeated eigenvalue).
  if (d.reached && !d.complete) {
    Sum rest(static_cast<double>(J - Q) / static_cast<double>(Q)), restSquares(d.squares);
    for (double lambda : d.eigenvalues) {
      rest.add(-lambda);
      restSquares.add(-lambda * lambda);
    }
    const double c = 1 / static_cast<double>(Q) + kAboveMean;
    d.reached = restSquares.value() <= c * rest.value() * (1 + 1e-9) + 1e-12;
  }
  return d;
}

void setCosAndVTest(Category& c, double N, int K) {
  c.cos2.resize(K);
  c.v_test.resize(K);
  const double n = static_cast<double>(c.count);
  const double vt = std::sqrt(n * (N - 1) / (N - n));
  for (int k = 0; k < K; ++k) {
    c.cos2[k] = std::min(c.coordinates[k] * c.coordinates[k] / c.distance2, 1.0);
    c.v_test[k] = c.coordinates[k] * vt;
  }
}

}  // namespace

Analysis analyse(const Answers& a, const Options& options) {
  const Layout l = layoutOf(a, options.excluded);
  checkAnswers(a, l);
  const bool specific = !options.excluded.empty();
  const std::vector<std::uint64_t> counts = countsOf(a, l);
  const std::size_t J = l.J, Q = l.active.size(), N = l.N, QA = a.questions.size();
  std::vector<std::uint64_t> n(J);
  for (std::size_t q : l.active)
    for (std::size_t c = 0; c < a.questions[q].categories.size(); ++c)
      n[l.first_active[q] + c] = counts[l.first[q] + c];

  Analysis r;
  r.individuals = N;
  r.variables = Q;
  r.categories = J;
  r.total_inertia = specific ? keptInertia(l, n) : static_cast<double>(J - Q) / static_cast<double>(Q);

  const bool sparse = options.route == Route::Sparse ||
                      (options.route == Route::Automatic && J > kDenseCategories);
  if (sparse && specific)
    throw AnalysisError("categories are left out only up to " + std::to_string(kDenseCategories) +
                        " active categories, and there are " + std::to_string(J));
  const std::size_t nontrivial = nontrivialOf(l);
  const int asked = options.factors.value_or(5);
  const Decomposition d =
      sparse ? sparseDecomposition(a, l, n, std::min<int>(asked, static_cast<int>(nontrivial)),
                                   options.threads)
             : denseDecomposition(a, l, n, options.threads);
  const Eigen::MatrixXd& V = d.V;
  r.eigenvalues = d.eigenvalues;
  r.residuals = d.residuals;
  r.complete = d.complete;
  adjustInertias(r, d.squares, d.reached, !specific);
  if (!d.reached)
    r.warnings.push_back("not every eigenvalue above 1/Q was computed (" +
                         std::to_string(r.eigenvalues.size()) +
                         " are listed): Benzecri's adjusted percentages, which need them all, "
                         "are left out");

  // The reported factors: those asked for, lowered to the positive ones.
  // The eigenvalues are at most 1; those below the floor are rounding.
  if (r.eigenvalues.front() < 1e-13)
    throw AnalysisError("every eigenvalue is zero: the answers have no structure");
  const double floor = 1e-12 * r.eigenvalues.front();
  int K = std::min<int>({asked, static_cast<int>(nontrivial),
                         static_cast<int>(r.eigenvalues.size())});
  if (options.factors && asked > static_cast<int>(nontrivial))
    r.warnings.push_back(std::to_string(asked) + " factors asked for, and the table has " +
                         std::to_string(nontrivial) + ": " + std::to_string(nontrivial) +
                         " reported");
  int positive = 0;
  while (positive < K && r.eigenvalues[positive] > floor) ++positive;
  if (positive < K) {
    r.warnings.push_back(std::to_string(K) + " factors asked for, and only " +
                         std::to_string(positive) + " have a positive eigenvalue: " +
                         std::to_string(positive) + " reported");
    K = positive;
  }
  r.factors = K;

  // The categories: the active ones from the eigenvectors; h_jk, the
  // category's share of a respondent's coordinate, g_jk / (Q sqrt(lambda_k)).
  const double dN = static_cast<double>(N), dQ = static_cast<double>(Q);
  std::vector<double> h(J * K), w(J);
  std::vector<std::size_t> where(l.all);  // a category's place in category_points
  for (std::size_t q = 0; q < QA; ++q) {
    for (std::size_t code = 0; code < a.questions[q].categories.size(); ++code) {
      Category c;
      c.question = q;
      c.code = code;
      c.supplementary = a.questions[q].supplementary;
      c.count = counts[l.first[q] + code];
      c.distance2 = (dN - static_cast<double>(c.count)) / static_cast<double>(c.count);
      c.excluded = !c.supplementary && l.left_out[l.first_active[q] + code];
      if (!c.supplementary && !c.excluded) {
        const std::size_t j = l.first_active[q] + code;
        c.mass = static_cast<double>(c.count) / (dN * dQ);
        c.inertia = (dN - static_cast<double>(c.count)) / (dN * dQ);
        w[j] = dN / (dQ * static_cast<double>(c.count));
        for (int k = 0; k < K; ++k) {
          const double v = V(ix(j), k);
          c.coordinates.push_back(std::sqrt(r.eigenvalues[k] / c.mass) * v);
          c.contributions.push_back(100 * v * v);
          h[j * K + k] = c.coordinates[k] / (dQ * std::sqrt(r.eigenvalues[k]));
        }
        setCosAndVTest(c, dN, K);
      }
      where[l.first[q] + code] = r.category_points.size();
      r.category_points.push_back(std::move(c));
    }
  }

  // With categories left out, a respondent's coordinate is less the
  // centre of the kept categories, sum_j c_j g_jk / sqrt(lambda_k) (zero
  // when all are kept), and its squared distance counts the kept ones
  // alone: sum over its kept answers of (1 / Q - c_j)^2 / c_j, plus c_j for
  // each kept category it did not give.
  std::vector<double> centre(K, 0.0);
  double keptMass = 0;
  if (specific) {
    Sum mass;
    for (int k = 0; k < K; ++k) {
      Sum sum;
      for (const Category& c : r.category_points)
        if (!c.supplementary && !c.excluded) sum.add(c.mass * c.coordinates[k]);
      centre[k] = sum.value() / std::sqrt(r.eigenvalues[k]);
    }
    for (const Category& c : r.category_points)
      if (!c.supplementary && !c.excluded) mass.add(c.mass);
    keptMass = mass.value();
  }

  // The second pass: each respondent's coordinates from its answers; the
  // supplementary categories and those left out at the barycentres of their
  // respondents; the numeric columns' correlations.
  // Each numeric column is taken in the unit of its largest value, a power
  // of two (dividing by it is exact, so an ordinary column's correlations
  // keep their bits), and centred: its mean and squares then neither
  // overflow (values of 1e200 or +-1e308) nor underflow (1e-200), and any
  // finite column that is not constant has correlations.
  const std::size_t S = a.quantitative.size();
  std::vector<int> unit(S, 0);
  std::vector<double> means(S);
  for (std::size_t s = 0; s < S; ++s) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.respondents; ++i)
      if (!l.supplementary_row[i]) largest = std::max(largest, std::fabs(a.quantitative[s][i]));
    unit[s] = largest > 0.0 ? std::ilogb(largest) : 0;
    Sum m;
    for (std::size_t i = 0; i < a.respondents; ++i)
      if (!l.supplementary_row[i]) m.add(std::ldexp(a.quantitative[s][i], -unit[s]));
    means[s] = m.value() / dN;
  }
  // The categories placed at their barycentres (supplementary or left
  // out), numbered among themselves.
  std::vector<std::size_t> supplementary_at(l.all, 0);
  std::vector<bool> placed(l.all, false);
  std::size_t T = 0;
  for (std::size_t q = 0; q < QA; ++q)
    for (std::size_t code = 0; code < a.questions[q].categories.size(); ++code) {
      const Category& c = r.category_points[where[l.first[q] + code]];
      if (!c.supplementary && !c.excluded) continue;
      placed[l.first[q] + code] = true;
      supplementary_at[l.first[q] + code] = T++;
    }
  if (options.keep_respondents) {
    r.respondents.coordinates.resize(a.respondents * K);
    r.respondents.distance2.resize(a.respondents);
  }
  // One block's sums: of f over each supplementary category's respondents,
  // of x f and x x for each numeric column x (centred), of f f and f.
  struct Sums {
    std::vector<Sum> barycentre, xf, xx, ff, fsum;
  };
  const std::size_t blocks = (a.respondents + kBlock - 1) / kBlock;
  std::vector<Sums> sums(blocks);
  threads::Workers workers(passThreads(a.respondents, options.threads));
  workers.run(blocks, [&](std::size_t block) {
    Sums& m = sums[block];
    m.barycentre.resize(T * K);
    m.xf.resize(S * K);
    m.xx.resize(S);
    m.ff.resize(K);
    m.fsum.resize(K);
    std::vector<double> f(K);
    for (std::size_t i = block * kBlock; i < std::min(a.respondents, (block + 1) * kBlock); ++i) {
      const std::uint16_t* row = &a.codes[i * QA];
      std::fill(f.begin(), f.end(), 0.0);
      double d2 = specific ? keptMass : -1;
      std::size_t given = 0;  // kept answers
      for (std::size_t q : l.active) {
        const std::size_t j = l.first_active[q] + row[q];
        if (l.left_out[j]) continue;
        for (int k = 0; k < K; ++k) f[k] += h[j * K + k];
        d2 += w[j];
        ++given;
      }
      if (specific) {
        for (int k = 0; k < K; ++k) f[k] -= centre[k];
        d2 -= 2 * static_cast<double>(given) / dQ;
      }
      if (options.keep_respondents) {
        std::copy(f.begin(), f.end(), &r.respondents.coordinates[i * K]);
        r.respondents.distance2[i] = d2;
      }
      if (l.supplementary_row[i]) continue;
      for (std::size_t q = 0; q < QA; ++q)
        if (placed[l.first[q] + row[q]])
          for (int k = 0; k < K; ++k)
            m.barycentre[supplementary_at[l.first[q] + row[q]] * K + k].add(f[k]);
      for (int k = 0; k < K; ++k) {
        m.ff[k].add(f[k] * f[k]);
        m.fsum[k].add(f[k]);
      }
      for (std::size_t s = 0; s < S; ++s) {
        const double x = std::ldexp(a.quantitative[s][i], -unit[s]) - means[s];
        m.xx[s].add(x * x);
        for (int k = 0; k < K; ++k) m.xf[s * K + k].add(x * f[k]);
      }
    }
  });
  // The blocks' sums in their order.
  auto total = [&](std::vector<Sum> Sums::*part, std::size_t at) {
    Sum all;
    for (const Sums& m : sums) all.add((m.*part)[at].value());
    return all.value();
  };
  for (std::size_t q = 0; q < QA; ++q) {
    for (std::size_t code = 0; code < a.questions[q].categories.size(); ++code) {
      const std::size_t t = l.first[q] + code;
      if (!placed[t]) continue;
      Category& c = r.category_points[where[t]];
      for (int k = 0; k < K; ++k)
        c.coordinates.push_back(total(&Sums::barycentre, supplementary_at[t] * K + k) /
                                static_cast<double>(c.count) / std::sqrt(r.eigenvalues[k]));
      setCosAndVTest(c, dN, K);
    }
  }
  for (std::size_t q = 0; q < QA; ++q) {
    QuestionFigures figures{q, std::vector<double>(K, 0.0)};
    for (int k = 0; k < K; ++k) {
      Sum eta;
      for (std::size_t code = 0; code < a.questions[q].categories.size(); ++code) {
        const Category& c = r.category_points[where[l.first[q] + code]];
        if (c.excluded) continue;  // a kept category's share of a factor alone
        eta.add(static_cast<double>(c.count) / dN * c.coordinates[k] * c.coordinates[k]);
      }
      figures.eta2[k] = std::min(eta.value(), 1.0);  // a share of the factor's variance
    }
    r.question_figures.push_back(std::move(figures));
  }
  for (std::size_t s = 0; s < S; ++s) {
    std::vector<double> corr(K);
    for (int k = 0; k < K; ++k) {
      const double fmean = total(&Sums::fsum, k) / dN;
      const double fvar = total(&Sums::ff, k) - dN * fmean * fmean;
      corr[k] = total(&Sums::xf, s * K + k) / std::sqrt(total(&Sums::xx, s) * fvar);
    }
    r.correlations.push_back(std::move(corr));
  }
  return r;
}

}  // namespace quelmaro::mca
