% The help page of CA(): the correspondence analysis of a table of counts.
\name{CA}
\alias{CA}
\alias{print.CA}
\alias{summary.CA}
\title{Correspondence analysis of a table of counts of any size}
\description{
The correspondence analysis of a contingency table on the quelmaro library's
double-precision engine, with supplementary rows, columns and variables. The
arguments mean what they mean to \code{FactoMineR::CA}, and the result is an
object of the same class, components and names, so that scripts written for
FactoMineR and the functions of factoextra read it unchanged. Sparse tables
(a \code{dgCMatrix} of a document-term table, say) are read as they are held,
never made dense.
}
\usage{
CA(X, ncp = 5, row.sup = NULL, col.sup = NULL, quanti.sup = NULL,
   quali.sup = NULL, graph = FALSE, threads = NULL)
\method{print}{CA}(x, \dots)
\method{summary}{CA}(object, nb.dec = 3, nbelements = 10, ncp = 3, \dots)
}
\arguments{
\item{X}{the counts: a matrix (integer or double), a two-way \code{table}, a
  data.frame whose columns are counts (with, besides, the columns named in
  \code{quanti.sup} and \code{quali.sup}), or a sparse \code{Matrix}. A
  matrix, table, \code{dgCMatrix} or \code{dgRMatrix} is read in place; a
  data.frame's count columns are gathered into one matrix, and another sparse
  class is converted to a \code{dgCMatrix} (sparse, never dense). Counts are
  finite and not negative; every active row and column has one.}
\item{ncp}{the number of factors kept, at least 1. The default 5 is lowered
  without a word to what the table holds; a value given is lowered with a
  warning.}
\item{row.sup, col.sup}{indices (from 1) of the rows and columns of \code{X}
  projected onto the factors instead of analysed. Cells where a
  supplementary row meets a supplementary column are not read (an \code{NA}
  there is allowed).}
\item{quanti.sup}{indices of numeric columns of a data.frame \code{X}: each
  one's correlation with the factors' row coordinates, the rows weighted by
  their masses (\code{$quanti.sup$coord}, and its square as \code{cos2}).}
\item{quali.sup}{indices of factor columns of a data.frame \code{X}: each
  category is the sum of its active rows, projected as a supplementary row
  (\code{$quali.sup$coord}, \code{cos2}), with each factor's squared
  correlation ratio (\code{eta2}) and FactoMineR's test values
  (\code{v.test}: the coordinate times \eqn{\sqrt{n (N - 1) / (N - n)}}
  for a category of \eqn{n} of the \eqn{N} active counts, as FactoMineR
  gives them, not divided by the square root of the factor's eigenvalue).}
\item{graph}{must be \code{FALSE}: nothing is drawn here. Give the result to
  factoextra (\code{fviz_ca_biplot}, \code{fviz_eig}, ...) to draw it.}
\item{threads}{the threads of the run: by default
  \code{getOption("mc.cores")}, else every core. The figures are the same to
  the last bit on any number of threads.}
\item{x, object}{a result of \code{CA}.}
\item{nb.dec}{decimals of the eigenvalues \code{summary} prints.}
\item{nbelements}{how many points of each table \code{summary} prints.}
\item{\dots}{passed to \code{print} for the eigenvalues (\code{print}); unused
  (\code{summary}).}
}
\details{
The analysis runs on the calling R thread and \code{threads - 1} threads of
the library's own; Ctrl-C stops it within moments, with R's interrupt. When
the table's smaller side holds more than 1,000 active points, only the factors
asked for are computed (Lanczos iterations), and \code{eig} lists those alone.
A table the library refuses (a negative or missing count, an empty active row
or column, supplementary indices that leave no table) stops with the
library's message, naming the row or column.
}
\value{
A list of class \code{c("CA", "list")}, as \code{FactoMineR::CA} returns:
\item{eig}{one row a factor (\code{"dim 1"}, ...): its \code{eigenvalue},
  \code{percentage of variance} and \code{cumulative percentage of variance}.}
\item{call}{\code{X} (the active table), \code{marge.col} and
  \code{marge.row} (the active points' masses), \code{ncp}, \code{row.w},
  \code{excl}, \code{call}, \code{Xtot} (the table given), \code{N} (the
  grand total), and \code{row.sup}, \code{col.sup}, \code{quanti.sup},
  \code{quali.sup} when given.}
\item{row, col}{the active points' \code{coord}, \code{contrib} (in percent
  of each factor's inertia), \code{cos2} (matrices, one column a factor
  \code{"Dim 1"}, ...) and \code{inertia}.}
\item{svd}{\code{vs} the singular values, \code{U} and \code{V} the rows' and
  columns' standard coordinates.}
\item{row.sup, col.sup}{the supplementary points' \code{coord} and
  \code{cos2}, when there are any.}
\item{quanti.sup, quali.sup}{as described above, when asked for.}
}
\seealso{\code{\link{MCA}}}
\examples{
counts <- matrix(c(20, 5, 3, 8, 25, 4, 2, 6, 30, 10, 10, 10), 4, 3, byrow = TRUE,
                 dimnames = list(c("a", "b", "c", "d"), c("x", "y", "z")))
res <- CA(counts, row.sup = 4, threads = 1)
res$eig
res$row$coord
res$row.sup$coord
sparse <- Matrix::Matrix(counts[1:3, ], sparse = TRUE)
all.equal(abs(CA(sparse, threads = 1)$col$coord), abs(res$col$coord))
}
\keyword{multivariate}
