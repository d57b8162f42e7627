# Writes published questionnaires bundled with FactoMineR as CSV, and one
# generated with a question of many answers, with FactoMineR's MCA of each
# as reference figures (tab-separated lines), for factominer-check. Missing answers are made the level "NA" first, which is
# the program's own reading of them.
#
#   Rscript factominer_reference.R OUTDIR
suppressPackageStartupMessages(library(FactoMineR))
out <- commandArgs(trailingOnly = TRUE)[1]
K <- 5

na_level <- function(d) {
  for (v in names(d)) if (is.factor(d[[v]]) && anyNA(d[[v]])) {
    x <- as.character(d[[v]]); x[is.na(x)] <- "NA"; d[[v]] <- factor(x)
  }
  d
}

lines <- function(con, kind, keys, m) {
  for (i in seq_len(nrow(m)))
    writeLines(paste(c(kind, keys[[i]], formatC(m[i, ], digits = 17, format = "g")),
                     collapse = "\t"), con)
}

# The (question, answer) of every row of a categories table, in the order
# FactoMineR gives them: the questions in turn, each with its levels.
category_keys <- function(d, columns) {
  keys <- list()
  for (v in names(d)[columns]) for (l in levels(d[[v]])) keys[[length(keys) + 1]] <- c(v, l)
  keys
}

reference <- function(name, d, quanti = NULL, quali = NULL, ind_sup = NULL) {
  d <- na_level(d)
  write.csv(d, file.path(out, paste0(name, ".csv")))
  res <- MCA(d, ncp = K, quanti.sup = quanti, quali.sup = quali, ind.sup = ind_sup,
             graph = FALSE)
  con <- file(file.path(out, paste0(name, ".ref")), "w")
  active <- setdiff(seq_along(d), c(quanti, quali))
  writeLines(paste("options", paste(names(d)[quali], collapse = ","),
                   paste(names(d)[quanti], collapse = ","),
                   paste(rownames(d)[ind_sup], collapse = ","), sep = "\t"), con)
  lines(con, "eig", as.list(seq_len(nrow(res$eig))), res$eig[, 1, drop = FALSE])
  keys <- category_keys(d, active)
  lines(con, "coord", keys, res$var$coord)
  lines(con, "contrib", keys, res$var$contrib)
  lines(con, "cos2", keys, res$var$cos2)
  lines(con, "vtest", keys, res$var$v.test)
  lines(con, "eta2", as.list(names(d)[active]), res$var$eta2)
  ind <- setdiff(rownames(d), rownames(d)[ind_sup])
  lines(con, "ind_coord", as.list(ind), res$ind$coord)
  lines(con, "ind_contrib", as.list(ind), res$ind$contrib)
  lines(con, "ind_cos2", as.list(ind), res$ind$cos2)
  if (!is.null(ind_sup)) lines(con, "ind_coord", as.list(rownames(d)[ind_sup]), res$ind.sup$coord)
  if (!is.null(quali)) {
    skeys <- category_keys(d, quali)
    lines(con, "coord", skeys, res$quali.sup$coord)
    lines(con, "cos2", skeys, res$quali.sup$cos2)
    lines(con, "vtest", skeys, res$quali.sup$v.test)
    lines(con, "eta2", as.list(names(d)[quali]), res$quali.sup$eta2)
  }
  if (!is.null(quanti)) lines(con, "corr", as.list(names(d)[quanti]), res$quanti.sup$coord)
  close(con)
}

data(tea); reference("tea", tea, quanti = 19, quali = 20:36)
data(poison); reference("poison", poison, quanti = 1:2, quali = 3:4, ind_sup = c(5, 40))
data(hobbies); reference("hobbies", hobbies, quanti = 23, quali = 19:22)
# Many categories: a question of 1,250 answers (as an identifier or free
# text left in) beside four of a few, 1,265 categories in all, which
# quelmaro-export analyses by Lanczos iterations on the indicator table.
set.seed(20270102)
n <- 1500
trait <- sample(0:2, n, replace = TRUE)
few <- function(L) factor(paste0("a", ifelse(runif(n) < 0.7, (trait + sample(0:1, n, TRUE)) %% L,
                                             sample(0:(L - 1), n, TRUE))))
code <- ifelse(seq_len(n) <= 1250, seq_len(n) - 1, sample(0:1249, n, TRUE))
wide <- data.frame(q1 = few(3), q2 = few(4), q3 = few(5), q4 = few(3),
                   code = factor(paste0("c", code)))
reference("wide", wide)
