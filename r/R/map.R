# quelmaro_map(): the factor map quelmaro-export draws, as SVG, of a result of
# CA() or MCA(), from the library's model of the analysis: the analysis run
# again from the result's call (its table and choices), which gives the same
# bits, so that the result holds nothing but FactoMineR's components and
# draws as well after saveRDS() and readRDS().

quelmaro_map <- function(res, axes = c(1, 2), file = NULL, labels = NULL, map = "symmetric",
                         colour.by = "kind", width = 800, font.size = 13,
                         category.labels = c("short", "full"), respondents = FALSE,
                         input = NULL) {
  if (!(inherits(res, "CA") || inherits(res, "MCA")) || !is.list(res$call) ||
      is.null(res$call$call))
    stop("quelmaro_map: res is not a result of quelmaro's CA() or MCA()")
  if (!is.numeric(axes) || length(axes) != 2 || anyNA(axes) || any(axes != round(axes)))
    stop("quelmaro_map: axes is two factors, such as c(1, 2)")
  category.labels <- match.arg(category.labels)
  if (!is.null(labels) && !(identical(labels, "all") ||
                            (is.numeric(labels) && length(labels) == 1 && !is.na(labels))))
    stop("quelmaro_map: labels is NULL, a count or \"all\"")
  if (is.null(input))
    input <- paste(deparse(res$call$call$X, width.cutoff = 500L), collapse = " ")
  input <- as.character(input)[1]
  h <- as.integer(axes[1])
  v <- as.integer(axes[2])
  if (inherits(res, "CA") && (isTRUE(respondents) || category.labels != "short"))
    stop("quelmaro_map: respondents and category.labels are for an MCA() result")
  model <- modelOf(res)
  svg <- if (inherits(res, "MCA")) {
    .quelmaro_mca_map(model, h, v, input, labels, map, colour.by, width, font.size,
                      category.labels == "full", isTRUE(respondents))
  } else {
    .quelmaro_ca_map(model, h, v, input, labels, map, colour.by, width, font.size)
  }
  if (is.null(file)) return(svg)
  writeBin(charToRaw(svg), file)
  invisible(file)
}

# The library's model of the analysis of `res`: the analysis run again with
# the table and choices its call component holds.
modelOf <- function(res) {
  a <- res$call
  if (inherits(res, "MCA"))
    return(mcaAnalysis(a$call, FALSE, a$X, a$ncp, a$ind.sup, a$quanti.sup, a$quali.sup, a$excl,
                       FALSE, NULL)$model)
  caAnalysis(a$call, FALSE, a$Xtot, a$ncp, a$row.sup, a$col.sup, a$quanti.sup, a$quali.sup,
             FALSE, NULL)$model
}
