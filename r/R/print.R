# print() and summary() of the objects CA() and MCA() return: what was
# analysed, the eigenvalues, and the first points of each table.

# The components of a result and what each holds, one line each.
componentLines <- function(x) {
  pieces <- unlist(lapply(names(x), function(n) {
    if (n %in% c("eig", "call", "svd") || !is.list(x[[n]])) return(n)  # eig: may be a data.frame
    paste0(n, "$", names(x[[n]]))
  }))
  paste0("  $", pieces)
}

# The total inertia from eig, whose percentages are of it: the sum of the
# eigenvalues only when every one of them is listed (the Lanczos iterations
# list the factors asked for).
totalInertiaOf <- function(eig) {
  if (nrow(eig) > 0 && eig[1, 2] > 0) eig[1, 1] * 100 / eig[1, 2] else sum(eig[, 1])
}

printHeader <- function(kind, sizes, eig) {
  cat(kind, " of ", sizes, "; ", nrow(eig), " factors, total inertia ",
      format(totalInertiaOf(eig), digits = 6), "\n", sep = "")
}

#' @export
print.CA <- function(x, ...) {
  printHeader("Correspondence analysis",
              paste(nrow(x$row$coord), "rows by", nrow(x$col$coord), "columns"), x$eig)
  cat("The first factors:\n")
  print(utils::head(x$eig, 5), ...)
  cat("Components:\n")
  writeLines(componentLines(x))
  invisible(x)
}

#' @export
print.MCA <- function(x, ...) {
  printHeader("Multiple correspondence analysis",
              sprintf("%d individuals by %d questions (%d categories)", nrow(x$ind$coord),
                      nrow(x$var$eta2), nrow(x$var$coord)), x$eig)
  cat("The first factors:\n")
  print(utils::head(x$eig, 5), ...)
  cat("Components:\n")
  writeLines(componentLines(x))
  invisible(x)
}

# The first `n` points of a table: each factor's coordinate, contribution
# and cos2 side by side, for the first `ncp` factors.
pointTable <- function(t, n, ncp) {
  k <- seq_len(min(ncp, ncol(t$coord)))
  rows <- seq_len(min(n, nrow(t$coord)))
  pieces <- list()
  for (j in k) {
    pieces[[length(pieces) + 1]] <- t$coord[rows, j, drop = FALSE]
    if (!is.null(t$contrib)) pieces[[length(pieces) + 1]] <- t$contrib[rows, j, drop = FALSE]
    pieces[[length(pieces) + 1]] <- t$cos2[rows, j, drop = FALSE]
  }
  out <- do.call(cbind, pieces)
  columns <- function(j) c(paste0("Dim.", j), if (!is.null(t$contrib)) "ctr", "cos2")
  colnames(out) <- unlist(lapply(k, columns))
  round(out, 3)
}

summaryTables <- function(object, tables, nb.dec, nbelements, ncp) {
  cat("Eigenvalues:\n")
  print(round(t(object$eig[seq_len(min(ncp, nrow(object$eig))), , drop = FALSE]), nb.dec))
  for (name in tables) {
    if (is.null(object[[name]]) || is.null(object[[name]]$coord)) next
    cat("\n", name, " (the first ", min(nbelements, nrow(object[[name]]$coord)), " of ",
        nrow(object[[name]]$coord), "):\n", sep = "")
    print(pointTable(object[[name]], nbelements, ncp))
  }
  invisible(object)
}

#' @export
summary.CA <- function(object, nb.dec = 3, nbelements = 10, ncp = 3, ...) {
  summaryTables(object, c("row", "row.sup", "col", "col.sup", "quali.sup"), nb.dec,
                nbelements, ncp)
}

#' @export
summary.MCA <- function(object, nb.dec = 3, nbelements = 10, ncp = 3, ...) {
  summaryTables(object, c("ind", "ind.sup", "var", "quali.sup"), nb.dec, nbelements, ncp)
}
