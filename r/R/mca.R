# MCA(): the multiple correspondence analysis of a questionnaire (a
# data.frame of factors) on the quelmaro library, returned as FactoMineR
# returns it (an object of class c("MCA", "list") with the same components,
# shapes and names).

MCA <- function(X, ncp = 5, ind.sup = NULL, quanti.sup = NULL, quali.sup = NULL,
                excl = NULL, graph = FALSE, threads = NULL) {
  # FactoMineR lowers the default ncp in silence
  mcaAnalysis(match.call(), !missing(ncp), X, ncp, ind.sup, quanti.sup, quali.sup, excl, graph,
              threads)$res
}

# MCA()'s analysis: the result, and the library's model of it, of which
# quelmaro_map() draws the maps (called again there from the result's call).
mcaAnalysis <- function(call, warnAll, X, ncp, ind.sup, quanti.sup, quali.sup, excl, graph,
                        threads) {
  if (!is.data.frame(X)) stop("quelmaro: X is a data.frame of factors, not ", class(X)[1])
  ncp <- factorsAsked(ncp)
  threads <- threadsOf(threads)
  if (!isFALSE(graph)) drawingUnsupported()
  ind.sup <- indicesOf(ind.sup, nrow(X), "ind.sup")
  quanti.sup <- indicesOf(quanti.sup, ncol(X), "quanti.sup", names(X))
  quali.sup <- indicesOf(quali.sup, ncol(X), "quali.sup", names(X))
  if (length(intersect(quanti.sup, quali.sup)))
    stop("quelmaro: a column is in both quanti.sup and quali.sup")
  asked <- setdiff(seq_len(ncol(X)), quanti.sup)
  questions <- lapply(asked, function(j) answersOf(X[[j]], names(X)[j]))
  names(questions) <- names(X)[asked]
  quantitative <- lapply(quanti.sup, function(j) valuesOf(X[[j]], names(X)[j]))
  names(quantitative) <- names(X)[quanti.sup]
  activeQ <- !(asked %in% quali.sup)
  excluded <- excludedOf(excl, categoryLabels(names(questions), lapply(questions, categoriesOf)),
                         activeQ)
  r <- .quelmaro_mca(questions, !activeQ, quantitative, nrow(X), ncp, ind.sup, excluded,
                     threads)
  if (warnAll) for (w in r$warnings) warning(w, call. = FALSE)

  K <- r$factors
  dims <- paste("Dim", seq_len(K))
  ids <- labelsOf(rownames(X), nrow(X), "")
  active <- setdiff(seq_len(nrow(X)), ind.sup)
  labels <- categoryLabels(names(questions), r$questions$categories)
  cats <- r$categories
  activeLabels <- labels$all[labels$question %in% which(activeQ)]
  supLabels <- labels$all[labels$question %in% which(!activeQ)]
  eta2 <- named(r$questions$eta2, names(questions), dims)

  Q <- sum(activeQ)
  percent <- 100 * r$eigenvalues / r$total_inertia  # the library gives none
  res <- list(eig = eigenTable(r$eigenvalues, percent, cumsum(percent)))
  if (length(excluded)) res$eig <- withModifiedRates(res$eig, Q)
  res$call <- list(
    X = X, marge.col = stats::setNames(cats$active$mass, activeLabels),
    marge.row = stats::setNames(rep(1 / length(active), length(active)), ids[active]),
    ncp = as.numeric(K), row.w = rep(1, length(active)),
    excl = nullIfEmpty(if (is.character(excl)) excluded else excl), call = call,
    N = length(active) * Q, row.sup = nullIfEmpty(ind.sup), ind.sup = nullIfEmpty(ind.sup),
    quali = asked[activeQ], quali.sup = nullIfEmpty(quali.sup),
    quanti.sup = nullIfEmpty(quanti.sup))
  res$call <- res$call[!vapply(res$call, is.null, TRUE) | names(res$call) == "excl"]
  resp <- r$respondents
  res$ind <- list(coord = named(resp$active$coord, ids[active], dims),
                  contrib = named(resp$active$contrib, ids[active], dims),
                  cos2 = named(resp$active$cos2, ids[active], dims))
  # The categories left out have no row of var; svd$V places them with
  # the others (at their respondents' barycentres).
  coord <- named(cats$active$coord, activeLabels, dims)
  kept <- !cats$active$excluded
  res$var <- list(coord = coord[kept, , drop = FALSE],
                  contrib = named(cats$active$contrib, activeLabels, dims)[kept, , drop = FALSE],
                  cos2 = named(cats$active$cos2, activeLabels, dims)[kept, , drop = FALSE],
                  v.test = named(cats$active$v.test, activeLabels, dims)[kept, , drop = FALSE],
                  eta2 = eta2[activeQ, , drop = FALSE])
  side <- min(length(active), length(activeLabels))
  res$svd <- svdOf(r$eigenvalues, res$ind$coord, coord, side)
  if (length(ind.sup))
    res$ind.sup <- projectedFigures(resp$supplementary, ids[ind.sup], dims)
  if (length(quali.sup))
    res$quali.sup <- list(coord = named(cats$supplementary$coord, supLabels, dims),
                          cos2 = named(cats$supplementary$cos2, supLabels, dims),
                          v.test = named(cats$supplementary$v.test, supLabels, dims),
                          eta2 = eta2[!activeQ, , drop = FALSE])
  if (length(quanti.sup))
    res$quanti.sup <- list(coord = named(r$correlations, names(quantitative), dims))
  class(res) <- c("MCA", "list")
  list(res = res, model = r$model)
}

# A column's answers as the library reads them: a factor's integer codes and
# levels as they are (no copy); a character or logical column as a factor.
answersOf <- function(v, name) {
  if (is.factor(v)) return(v)
  if (is.character(v) || is.logical(v)) return(factor(v))
  stop("quelmaro: column '", name, "' is ", class(v)[1],
       ", not answers: name it in quanti.sup, or make it a factor")
}

valuesOf <- function(v, name) {
  if (!is.numeric(v)) stop("quelmaro: quanti.sup column '", name, "' is not numeric")
  as.double(v)
}

# A question's categories as the library reads them: its levels, and "NA"
# after them where an answer is missing and no level is "NA".
categoriesOf <- function(f) {
  l <- levels(f)
  if (anyNA(f) && !"NA" %in% l) c(l, "NA") else l
}

# excl as FactoMineR takes it, indices (from 1) among the active categories
# or their labels, as the 1-based indices the library leaves out.
excludedOf <- function(excl, labels, activeQ) {
  if (is.null(excl) || length(excl) == 0) return(integer(0))
  active <- labels$all[labels$question %in% which(activeQ)]
  if (is.character(excl)) {
    unknown <- setdiff(excl, active)
    if (length(unknown)) stop("quelmaro: excl: no active category named '", unknown[1], "'")
    excl <- match(excl, active)
  }
  if (!is.numeric(excl) || anyNA(excl) || any(excl != round(excl)) || any(excl < 1) ||
      any(excl > length(active)))
    stop("quelmaro: excl holds indices from 1 to ", length(active), " (the active categories)")
  if (anyDuplicated(excl)) stop("quelmaro: excl names a category twice")
  sort(as.integer(excl))
}

# FactoMineR's eig of a specific MCA: a data.frame, with Benzecri's
# adjusted rates of the eigenvalues above 1 / Q in percent of their sum,
# rounded to 2 decimals, and their running sums.
withModifiedRates <- function(eig, Q) {
  values <- eig[, 1]
  adjusted <- ifelse(values > 1 / Q, (Q / (Q - 1))^2 * (values - 1 / Q)^2, 0)
  rates <- round(100 * adjusted / sum(adjusted), 2)
  eig <- as.data.frame(eig)
  eig[["modified rates"]] <- rates
  eig[["cumulative modified rates"]] <- cumsum(rates)
  eig
}

# Every category's label, question by question: its answer, or
# "question_answer" where that answer is also another question's.
categoryLabels <- function(questions, categories) {
  answers <- unlist(categories, use.names = FALSE)
  question <- rep(seq_along(categories), lengths(categories))
  shared <- answers %in% answers[duplicated(answers)]
  all <- ifelse(shared, paste(questions[question], answers, sep = "_"), answers)
  list(all = all, question = question)
}
