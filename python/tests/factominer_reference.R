# Reference figures for the package's tests, computed by R's FactoMineR on
# the data sets it ships: the correspondence analysis of `children` with its
# supplementary rows 15:18 and columns 6:8, and the multiple correspondence
# analysis of `tea` with its numeric `age` (19) and supplementary questions
# 20:36. Writes, into OUTDIR, each table as CSV and its figures as lines
# "figure <TAB> key <TAB> values..." with 17 significant digits.
#
#   Rscript factominer_reference.R OUTDIR
suppressPackageStartupMessages(library(FactoMineR))
out <- commandArgs(trailingOnly = TRUE)[1]

lines <- function(con, figure, keys, m) {
  m <- as.matrix(m)
  for (i in seq_len(nrow(m)))
    writeLines(paste(c(figure, keys[i], sprintf("%.17g", m[i, ])), collapse = "\t"), con)
}

data(children)
write.csv(children, file.path(out, "children.csv"))
res <- CA(children, row.sup = 15:18, col.sup = 6:8, ncp = 10, graph = FALSE)
con <- file(file.path(out, "children.ref"), "w")
lines(con, "eig", rownames(res$eig), res$eig)
for (side in c("row", "col")) {
  r <- res[[side]]
  keys <- rownames(r$coord)
  lines(con, paste0(side, "_coord"), keys, r$coord)
  lines(con, paste0(side, "_contrib"), keys, r$contrib)
  lines(con, paste0(side, "_cos2"), keys, r$cos2)
  lines(con, paste0(side, "_inertia"), keys, r$inertia)
  s <- res[[paste0(side, ".sup")]]
  lines(con, paste0(side, "_sup_coord"), rownames(s$coord), s$coord)
  lines(con, paste0(side, "_sup_cos2"), rownames(s$coord), s$cos2)
}
close(con)

data(tea)
write.csv(tea, file.path(out, "tea.csv"), row.names = FALSE)
res <- MCA(tea, ncp = 5, quanti.sup = 19, quali.sup = 20:36, graph = FALSE)
con <- file(file.path(out, "tea.ref"), "w")
lines(con, "eig", rownames(res$eig), res$eig)
# A category's key is its question and its level, as the package names it.
keys <- function(columns) {
  k <- character(0)
  for (v in names(tea)[columns]) k <- c(k, paste0(v, "=", levels(tea[[v]])))
  k
}
active <- keys(1:18)
lines(con, "var_coord", active, res$var$coord)
lines(con, "var_contrib", active, res$var$contrib)
lines(con, "var_cos2", active, res$var$cos2)
lines(con, "var_vtest", active, res$var$v.test)
lines(con, "var_eta2", rownames(res$var$eta2), res$var$eta2)
passive <- keys(20:36)
lines(con, "sup_coord", passive, res$quali.sup$coord)
lines(con, "sup_cos2", passive, res$quali.sup$cos2)
lines(con, "sup_vtest", passive, res$quali.sup$v.test)
lines(con, "sup_eta2", rownames(res$quali.sup$eta2), res$quali.sup$eta2)
lines(con, "quanti_coord", rownames(res$quanti.sup$coord), res$quanti.sup$coord)
lines(con, "ind_coord", rownames(res$ind$coord), res$ind$coord)
lines(con, "ind_contrib", rownames(res$ind$coord), res$ind$contrib)
lines(con, "ind_cos2", rownames(res$ind$coord), res$ind$cos2)
close(con)
