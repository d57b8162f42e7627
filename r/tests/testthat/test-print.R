# print() and summary() show what was analysed, the eigenvalues and the
# first points of each table, supplementary ones apart.

test_that("print and summary show the eigenvalues and the first points", {
  counts <- matrix(c(20, 5, 3, 8, 25, 4, 2, 6, 30, 10, 10, 10), 4, 3, byrow = TRUE,
                   dimnames = list(c("a", "b", "c", "d"), c("x", "y", "z")))
  ca <- quelmaro::CA(counts, row.sup = 4, threads = 1)
  expect_output(print(ca), "Correspondence analysis of 3 rows by 3 columns; 2 factors")
  expect_output(print(ca), "\\$row.sup\\$coord")
  expect_output(summary(ca, nbelements = 2), "row \\(the first 2 of 3\\)")
  expect_output(summary(ca), "row.sup \\(the first 1 of 1\\)")
  answers <- data.frame(colour = factor(c("red", "blue", "red", "green", "blue", "green")),
                        size = factor(c("s", "l", "s", "l", "l", "s")))
  mca <- quelmaro::MCA(answers, ind.sup = 6, threads = 1)
  expect_output(print(mca), "5 individuals by 2 questions \\(5 categories\\)")
  expect_output(summary(mca), "ind.sup \\(the first 1 of 1\\)")
  # with a category left out eig is a data.frame, still one component
  specific <- quelmaro::MCA(answers, excl = 1, threads = 1)
  shown <- capture.output(print(specific))
  expect_identical(sum(grepl("^  \\$eig", shown)), 1L)
  expect_output(print(specific), "6 individuals by 2 questions \\(4 categories\\)")
  shown <- NULL
  capture.output(shown <- withVisible(print(mca)))
  expect_false(shown$visible)
  expect_identical(shown$value, mca)
})

test_that("print gives the total inertia when only some factors are computed", {
  # past the dense solver's size: the Lanczos iterations list 2 eigenvalues
  set.seed(5)
  cells <- Matrix::rsparsematrix(1500, 1200, nnz = 30000, rand.x = function(n) rpois(n, 2) + 1)
  cells <- cells + Matrix::sparseMatrix(i = 1:1500, j = rep_len(1:1200, 1500), x = 1)
  ca <- quelmaro::CA(cells, ncp = 2, threads = 1)
  expect_equal(nrow(ca$eig), 2)
  p <- as.matrix(cells) / sum(cells)
  expected <- sum((p - outer(rowSums(p), colSums(p)))^2 / outer(rowSums(p), colSums(p)))
  expect_output(print(ca), paste0("total inertia ", format(expected, digits = 6)), fixed = TRUE)
})
