# CA(): the correspondence analysis of a table of counts on the quelmaro
# library, returned as FactoMineR returns it (an object of class c("CA",
# "list") with the same components, shapes and names), so that scripts and
# factoextra read it unchanged.

CA <- function(X, ncp = 5, row.sup = NULL, col.sup = NULL, quanti.sup = NULL,
               quali.sup = NULL, graph = FALSE, threads = NULL) {
  # FactoMineR lowers the default ncp in silence
  caAnalysis(match.call(), !missing(ncp), X, ncp, row.sup, col.sup, quanti.sup, quali.sup,
             graph, threads)$res
}

# CA()'s analysis: the result, and the library's model of it, of which
# quelmaro_map() draws the maps (called again there from the result's call).
caAnalysis <- function(call, warnAll, X, ncp, row.sup, col.sup, quanti.sup, quali.sup, graph,
                       threads) {
  ncp <- factorsAsked(ncp)
  threads <- threadsOf(threads)
  if (!isFALSE(graph)) drawingUnsupported()
  if (is.data.frame(X)) {
    quanti.sup <- indicesOf(quanti.sup, ncol(X), "quanti.sup", names(X))
    quali.sup <- indicesOf(quali.sup, ncol(X), "quali.sup", names(X))
  }
  table <- countsOf(X, quanti.sup, quali.sup)
  counts <- table$counts
  row.sup <- indicesOf(row.sup, nrow(counts), "row.sup")
  col.sup <- positionsOf(indicesOf(col.sup, ncol(X), "col.sup"), table$columns, "col.sup")
  activeRows <- setdiff(seq_len(nrow(counts)), row.sup)
  counts <- withoutUnusedCells(counts, row.sup, col.sup)
  categories <- if (length(quali.sup)) categorySums(X, quali.sup, counts, activeRows) else NULL
  r <- .quelmaro_ca(counts, table$rowNames, table$colNames, ncp, row.sup, col.sup,
                    categories$sums, threads)
  if (warnAll) for (w in r$warnings) warning(w, call. = FALSE)

  rowNames <- table$rowNames
  colNames <- table$colNames
  activeCols <- setdiff(seq_len(ncol(counts)), col.sup)
  K <- r$factors
  dims <- paste("Dim", seq_len(K))
  rows <- r$rows
  cols <- r$columns
  res <- list(eig = eigenTable(r$eigenvalues, r$percent, r$cumulative_percent))
  res$call <- list(
    X = activeCounts(counts, X, activeRows, activeCols),
    marge.col = stats::setNames(cols$active$mass, colNames[activeCols]),
    marge.row = stats::setNames(rows$active$mass, rowNames[activeRows]),
    ncp = as.numeric(K), row.w = rep(1, length(activeRows)), excl = NULL, call = call,
    Xtot = X, N = r$total, row.sup = nullIfEmpty(row.sup),
    col.sup = nullIfEmpty(table$columns[col.sup]),
    quanti.sup = nullIfEmpty(quanti.sup), quali.sup = nullIfEmpty(quali.sup))
  res$call <- res$call[!vapply(res$call, is.null, TRUE) |
                         names(res$call) %in% c("excl")]
  res$row <- activeFigures(rows$active, rowNames[activeRows], dims)
  res$col <- activeFigures(cols$active, colNames[activeCols], dims)
  res$svd <- svdOf(r$eigenvalues, res$row$coord, res$col$coord,
                   if (r$complete) min(length(activeRows), length(activeCols)) else 0)
  if (length(row.sup))
    # the projected rows are row.sup's, then quali.sup's categories
    res$row.sup <- projectedFigures(lapply(rows$supplementary[c("coord", "cos2")],
                                           function(m) m[seq_along(row.sup), , drop = FALSE]),
                                    rowNames[row.sup], dims)
  if (length(col.sup))
    res$col.sup <- projectedFigures(cols$supplementary, colNames[col.sup], dims)
  if (length(quanti.sup))
    res$quanti.sup <- correlationsOf(X[activeRows, quanti.sup, drop = FALSE],
                                     res$row$coord, rows$active$mass)
  if (length(quali.sup)) {
    sup <- rows$supplementary
    extra <- seq_len(nrow(categories$sums)) + length(row.sup)
    coord <- named(sup$coord[extra, , drop = FALSE], categories$names, dims)
    res$quali.sup <- list(
      coord = coord, cos2 = named(sup$cos2[extra, , drop = FALSE], categories$names, dims),
      v.test = testValues(coord, rowSums(categories$sums), r$total),
      eta2 = correlationRatios(X[activeRows, quali.sup, drop = FALSE], res$row$coord,
                               rows$active$mass, dims))
  }
  class(res) <- c("CA", "list")
  list(res = res, model = r$model)
}

# The table of counts of X as the library reads it, without a copy: a matrix,
# a table, a dgCMatrix or dgRMatrix, or a data.frame's count columns, each
# read where it is (but an integer or logical column holding NA, made double
# so that the library names the missing cell). Its columns are those of X
# but quanti.sup and quali.sup.
countsOf <- function(X, quanti.sup, quali.sup) {
  if (length(quanti.sup) || length(quali.sup)) {
    if (!is.data.frame(X))
      stop("quelmaro: quanti.sup and quali.sup name columns of a data.frame")
  }
  if (methods::is(X, "sparseMatrix")) {
    counts <- if (methods::is(X, "dgCMatrix") || methods::is(X, "dgRMatrix")) X
              else methods::as(methods::as(methods::as(X, "CsparseMatrix"),
                                           "generalMatrix"), "dMatrix")
    columns <- seq_len(ncol(X))
  } else if (is.data.frame(X)) {
    columns <- setdiff(seq_len(ncol(X)), c(quanti.sup, quali.sup))
    kept <- X[columns]
    numeric <- vapply(kept, function(v) is.numeric(v) || is.logical(v), TRUE)
    if (!all(numeric))
      stop("quelmaro: column '", names(kept)[!numeric][1],
           "' is not counts: name it in quali.sup or quanti.sup")
    counts <- withMissingAsDouble(kept)
  } else if (is.matrix(X) || (is.table(X) && length(dim(X)) == 2)) {
    counts <- X
    columns <- seq_len(ncol(X))
  } else {
    stop("quelmaro: X is a data.frame, matrix, table or sparse Matrix of counts, not ",
         class(X)[1])
  }
  if (is.matrix(counts) && !is.numeric(counts) && !is.logical(counts))
    stop("quelmaro: the counts are ", typeof(counts), ", not numbers")
  # An NA count is a double's NaN, so that the library names its cell.
  if (is.matrix(counts) && !is.double(counts) && anyNA(counts)) storage.mode(counts) <- "double"
  list(counts = counts, columns = columns,
       rowNames = labelsOf(rownames(X), nrow(counts), "R"),
       colNames = labelsOf(colnames(X)[columns], ncol(counts), "C"))
}

# The columns of a data.frame as they are, but those (integer or logical)
# holding NA, which become double: R's NA there is an integer the library
# would read as a negative count.
withMissingAsDouble <- function(columns) {
  for (j in seq_along(columns)) {
    if (!is.double(columns[[j]]) && anyNA(columns[[j]]))
      columns[[j]] <- as.double(columns[[j]])
  }
  columns
}

# The counts with the cells where a supplementary row meets a supplementary
# column (which no figure reads, and FactoMineR's children leaves NA) set to
# 0 when any of them is NA.
withoutUnusedCells <- function(counts, row.sup, col.sup) {
  if (!length(row.sup) || !length(col.sup) || methods::is(counts, "sparseMatrix"))
    return(counts)
  unused <- counts[row.sup, col.sup, drop = FALSE]
  if (!anyNA(unused)) return(counts)
  unused[is.na(unused)] <- 0
  counts[row.sup, col.sup] <- unused
  counts
}

# The sum of the active rows' counts in each category of each quali.sup
# factor, one row a category (what the library projects as a supplementary
# row), with the categories' names.
categorySums <- function(X, quali.sup, counts, activeRows) {
  sums <- NULL
  names <- NULL
  for (j in quali.sup) {
    f <- as.factor(X[[j]])[activeRows]
    s <- if (is.data.frame(counts)) {
      # a column at a time: the data.frame is never gathered
      do.call(cbind, lapply(counts, function(v)
        rowsum(as.double(v[activeRows]), f, reorder = TRUE, na.rm = TRUE)))
    } else {
      rowsum(counts[activeRows, , drop = FALSE], f, reorder = TRUE, na.rm = TRUE)
    }
    s <- s[rownames(s) %in% levels(f), , drop = FALSE]
    sums <- rbind(sums, s)
    names <- c(names, paste(names(X)[j], rownames(s), sep = "."))
  }
  storage.mode(sums) <- "double"
  list(sums = unname(sums), names = names)
}

# The active counts, as FactoMineR keeps them (a data.frame for a
# dense table; a sparse table stays sparse).
activeCounts <- function(counts, X, rows, cols) {
  whole <- length(rows) == nrow(counts) && length(cols) == ncol(counts)
  if (methods::is(counts, "sparseMatrix"))
    return(if (whole) X else counts[rows, cols, drop = FALSE])
  if (whole && is.data.frame(X)) return(X)
  as.data.frame(counts[rows, cols, drop = FALSE])
}

# The correlation of each numeric column with each factor's coordinates,
# weighted by the active rows' masses (FactoMineR's quanti.sup of a CA).
correlationsOf <- function(values, coord, weights) {
  values <- as.matrix(values)
  dims <- sub(" ", ".", colnames(coord))
  r <- matrix(0, ncol(values), ncol(coord), dimnames = list(colnames(values), dims))
  for (v in seq_len(ncol(values))) {
    for (k in seq_len(ncol(coord)))
      r[v, k] <- stats::cov.wt(cbind(values[, v], coord[, k]), wt = weights,
                               cor = TRUE)$cor[1, 2]
  }
  list(coord = r, cos2 = r^2)
}

# The test value of each category's coordinates as FactoMineR's CA gives
# it: x sqrt(n (N - 1) / (N - n)) for a category of n of the table's N
# active counts. x is the mean coordinate of the category's counts, whose
# variance over all counts is the factor's eigenvalue; this figure is not
# divided by its square root (the MCA's, whose coordinates are, is a
# standard test value), and is kept so that scripts read what they read.
testValues <- function(coord, n, N) coord * sqrt(n * (N - 1) / (N - n))

# The squared correlation ratio of each factor's row coordinates with each
# quali.sup factor, the rows weighted by their masses: the share of the
# coordinates' variance between the factor's categories.
correlationRatios <- function(factors, coord, weights, dims) {
  out <- matrix(0, ncol(factors), ncol(coord), dimnames = list(names(factors), dims))
  for (j in seq_len(ncol(factors))) {
    f <- as.factor(factors[[j]])
    groupWeight <- tapply(weights, f, sum)
    for (k in seq_len(ncol(coord))) {
      x <- coord[, k]
      centre <- sum(weights * x) / sum(weights)
      means <- tapply(weights * x, f, sum) / groupWeight
      out[j, k] <- sum(groupWeight * (means - centre)^2, na.rm = TRUE) /
        sum(weights * (x - centre)^2)
    }
  }
  out
}
