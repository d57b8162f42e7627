# What CA() and MCA() share: their arguments checked as FactoMineR takes
# them, the thread count, and the results' tables named as FactoMineR names
# them.

# ncp as the library's factor count.
factorsAsked <- function(ncp) {
  if (!is.numeric(ncp) || length(ncp) != 1 || is.na(ncp) || ncp < 1 || ncp != round(ncp))
    stop("quelmaro: ncp is a whole number of factors, at least 1")
  as.integer(min(ncp, .Machine$integer.max))
}

# The threads of a run: as given, else what R's parallel packages use
# (getOption("mc.cores"), else every core); 0 is every core for the library.
threadsOf <- function(threads) {
  if (is.null(threads)) threads <- getOption("mc.cores", parallel::detectCores())
  if (is.null(threads) || is.na(threads)) return(0L)
  if (!is.numeric(threads) || length(threads) != 1 || threads < 1 || threads != round(threads))
    stop("quelmaro: threads is a whole number, at least 1")
  as.integer(min(threads, 1024))
}

drawingUnsupported <- function() {
  stop("quelmaro: graph = TRUE is not drawn here: pass graph = FALSE and give the result to ",
       "factoextra's fviz_* functions or to plot()")
}

# Indices (1-based, or names of `names`) as sorted unique integers within
# 1..n.
indicesOf <- function(i, n, what, names = NULL) {
  if (is.null(i) || length(i) == 0) return(integer(0))
  if (is.character(i)) {
    found <- match(i, names)
    if (anyNA(found)) stop("quelmaro: ", what, ": no column named '", i[is.na(found)][1], "'")
    i <- found
  }
  if (!is.numeric(i) || anyNA(i) || any(i != round(i)) || any(i < 1) || any(i > n))
    stop("quelmaro: ", what, " holds indices from 1 to ", n)
  if (anyDuplicated(i)) stop("quelmaro: ", what, " names an index twice")
  sort(as.integer(i))
}

# Where the columns `i` of X are among the columns `kept` of its table.
positionsOf <- function(i, kept, what) {
  at <- match(i, kept)
  if (anyNA(at)) stop("quelmaro: ", what, " names a column given as quanti.sup or quali.sup")
  at
}

labelsOf <- function(labels, n, prefix) {
  if (is.null(labels)) paste0(prefix, seq_len(n)) else labels
}

nullIfEmpty <- function(x) if (length(x)) x else NULL

named <- function(m, rows, dims) {
  dimnames(m) <- list(rows, dims)
  m
}

# FactoMineR's eig: one row a factor, its eigenvalue and its percentages of
# the total inertia, each and cumulated.
eigenTable <- function(values, percent, cumulative) {
  eig <- cbind(values, percent, cumulative)
  dimnames(eig) <- list(paste("dim", seq_along(values)),
                        c("eigenvalue", "percentage of variance",
                          "cumulative percentage of variance"))
  eig
}

activeFigures <- function(t, labels, dims) {
  list(coord = named(t$coord, labels, dims), contrib = named(t$contrib, labels, dims),
       cos2 = named(t$cos2, labels, dims), inertia = stats::setNames(t$inertia, NULL))
}

projectedFigures <- function(t, labels, dims) {
  list(coord = named(t$coord, labels, dims), cos2 = named(t$cos2, labels, dims))
}

# FactoMineR's svd: the singular values (padded with zeros to the smaller
# side, as a full decomposition has them, when every eigenvalue is known)
# and the standard coordinates of each side.
svdOf <- function(eigenvalues, rowCoord, colCoord, side) {
  vs <- sqrt(pmax(eigenvalues, 0))
  if (length(vs) < side) vs <- c(vs, rep(0, side - length(vs)))
  K <- ncol(rowCoord)
  scale <- function(m) unname(sweep(m, 2, vs[seq_len(K)], "/"))
  list(vs = vs, U = scale(rowCoord), V = scale(colCoord))
}
