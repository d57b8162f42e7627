# factoextra reads the results as it reads FactoMineR's: its plots draw and
# its extractors return the figures.

test_that("factoextra draws and reads a CA and an MCA", {
  needs("factoextra")
  data("housetasks", package = "factoextra", envir = environment())
  data("poison", package = "FactoMineR", envir = environment())
  ca <- quelmaro::CA(housetasks)
  mca <- quelmaro::MCA(poison, ind.sup = 51:55, quanti.sup = 1:2, quali.sup = 3:4)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  plots <- list(factoextra::fviz_ca_biplot(ca, repel = TRUE), factoextra::fviz_eig(ca),
                factoextra::fviz_contrib(ca, choice = "row"),
                factoextra::fviz_mca_var(mca), factoextra::fviz_mca_ind(mca, habillage = 3),
                factoextra::fviz_mca_biplot(mca))
  for (p in plots) {
    expect_s3_class(p, "ggplot")
    expect_silent(ggplot2::ggplot_build(p))
  }
  rows <- factoextra::get_ca_row(ca)
  expect_identical(rows$coord, ca$row$coord)
  expect_identical(rows$contrib, ca$row$contrib)
  eig <- factoextra::get_eigenvalue(mca)
  expect_equal(unname(eig[, 1]), unname(mca$eig[, 1]))
  expect_equal(unname(eig[, 3]), unname(mca$eig[, 3]))
})
