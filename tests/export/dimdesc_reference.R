# Writes FactoMineR's dimdesc of two published examples, with the tables
# they describe as CSV, for dimdesc-check: poison's MCA (its numeric
# columns 1-2 and questions 3-4 supplementary, as FactoMineR's own example
# of it) and children's CA (rows 15-18 and columns 6-8 supplementary).
# One tab-separated line per described item, in dimdesc's order:
#   poison: factor, quanti|quali|category, name, statistic, p-value
#   children: factor, row|col, label, coordinate
#
#   Rscript dimdesc_reference.R OUTDIR
suppressPackageStartupMessages(library(FactoMineR))
out <- commandArgs(trailingOnly = TRUE)[1]
K <- 5
number <- function(x) formatC(x, digits = 17, format = "g")

data(poison)
write.csv(poison, file.path(out, "poison.csv"))
mca <- MCA(poison, ncp = K, quanti.sup = 1:2, quali.sup = 3:4, graph = FALSE)
d <- dimdesc(mca, axes = 1:K)
con <- file(file.path(out, "poison.ref"), "w")
for (k in 1:K) {
  f <- d[[k]]
  for (kind in c("quanti", "quali", "category")) {
    m <- f[[kind]]
    if (is.null(m)) next
    for (i in seq_len(nrow(m)))
      writeLines(paste(k, kind, rownames(m)[i], number(m[i, 1]), number(m[i, 2]), sep = "\t"), con)
  }
}
# The categories' coordinates, for each factor's sign.
for (i in seq_len(nrow(mca$var$coord)))
  writeLines(paste(c("coord", rownames(mca$var$coord)[i], number(mca$var$coord[i, ])),
                   collapse = "\t"), con)
close(con)

data(children)
write.csv(children, file.path(out, "children.csv"))
ca <- CA(children, ncp = 4, row.sup = 15:18, col.sup = 6:8, graph = FALSE)
d <- suppressWarnings(dimdesc(ca, axes = 1:4))
con <- file(file.path(out, "children.ref"), "w")
for (k in 1:4) for (side in c("row", "col")) {
  m <- d[[k]][[side]]
  for (i in seq_len(nrow(m)))
    writeLines(paste(k, side, rownames(m)[i], number(m[i, 1]), sep = "\t"), con)
}
close(con)
