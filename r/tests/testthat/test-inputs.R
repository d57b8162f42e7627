# The inputs R users hold, read as they are: the same table as a matrix of
# doubles or integers, a table, a data.frame and every sparse Matrix class
# gives the same figures; a large sparse table is never made dense; a
# questionnaire's factors, characters and logicals are answers.

counts <- matrix(c(12, 0, 7, 3, 5, 9, 0, 4, 6, 2, 8, 1, 0, 3, 10, 4, 2, 6, 5, 1), 5, 4,
                 dimnames = list(paste0("r", 1:5), paste0("c", 1:4)))

test_that("every form of a table gives the same figures", {
  reference <- quelmaro::CA(counts, threads = 1)
  integers <- counts
  storage.mode(integers) <- "integer"
  sparse <- Matrix::Matrix(counts, sparse = TRUE)
  forms <- list(integers = integers, table = as.table(counts),
                data.frame = as.data.frame(counts), dgCMatrix = sparse,
                dgRMatrix = methods::as(sparse, "RsparseMatrix"),
                dgTMatrix = methods::as(sparse, "TsparseMatrix"))
  for (name in names(forms)) {
    res <- quelmaro::CA(forms[[name]], threads = 1)
    expect_identical(res$eig, reference$eig, label = name)
    for (part in c("row", "col")) {
      expect_identical(dimnames(res[[part]]$coord), dimnames(reference[[part]]$coord))
      expect_equal(res[[part]]$coord, reference[[part]]$coord, tolerance = 1e-12,
                   label = paste(name, part))
    }
  }
  # a symmetric sparse table, expanded but kept sparse
  square <- counts[1:4, ] + t(counts[1:4, ])
  res <- quelmaro::CA(Matrix::Matrix(square, sparse = TRUE), threads = 1)
  expect_equal(res$eig, quelmaro::CA(square, threads = 1)$eig, tolerance = 1e-12)
})

test_that("a sparse table of a million counts is analysed without a dense copy", {
  set.seed(5)
  rows <- 5000
  columns <- 20000
  cells <- Matrix::rsparsematrix(rows, columns, nnz = 1e6, rand.x = function(n) rpois(n, 2) + 1)
  # every row and column holds a count
  cells <- cells + Matrix::sparseMatrix(i = seq_len(rows), j = seq_len(rows), x = 1,
                                        dims = c(rows, columns))
  cells <- cells + Matrix::sparseMatrix(i = rep_len(seq_len(rows), columns),
                                        j = seq_len(columns), x = 1, dims = c(rows, columns))
  expect_s4_class(cells, "dgCMatrix")
  before <- gc(reset = TRUE)
  res <- quelmaro::CA(cells, ncp = 3)
  after <- gc()
  # R's own heap grew by far less than the 800 MB of a dense copy.
  grown <- after["Vcells", "max used"] - before["Vcells", "used"]
  expect_lt(grown * 8 / 2^20, 50)
  expect_identical(dim(res$row$coord), c(as.integer(rows), 3L))
  expect_identical(dim(res$col$coord), c(as.integer(columns), 3L))
  expect_true(all(abs(colSums(res$row$contrib) - 100) < 1e-8))
  expect_identical(res$call$Xtot, cells)
})

test_that("a data.frame of counts is read column by column, never gathered", {
  set.seed(7)
  rows <- 20000
  columns <- 500
  frame <- as.data.frame(lapply(seq_len(columns), function(j) rpois(rows, 2) + 1L))
  names(frame) <- paste0("c", seq_len(columns))
  before <- gc(reset = TRUE)
  res <- quelmaro::CA(frame, ncp = 2, threads = 2)
  after <- gc()
  # R's own heap grew by far less than the 40 MB of the table as one matrix.
  grown <- after["Vcells", "max used"] - before["Vcells", "used"]
  expect_lt(grown * 8 / 2^20, 15)
  expect_identical(res$call$X, frame)
  expect_identical(res$eig, quelmaro::CA(as.matrix(frame), ncp = 2, threads = 2)$eig)
  # columns of their own types give the figures of the same counts as doubles
  mixed <- data.frame(a = c(3L, 0L, 5L, 2L), b = c(1.5, 4, 0.5, 2), c = c(TRUE, TRUE, FALSE, TRUE),
                      row.names = paste0("r", 1:4))
  doubles <- as.matrix(mixed)
  storage.mode(doubles) <- "double"
  expect_identical(quelmaro::CA(mixed, threads = 1)$row, quelmaro::CA(doubles, threads = 1)$row)
  # a missing count in an integer or logical column is named
  for (column in c("a", "c")) {
    missing <- mixed
    missing[[column]][2] <- NA
    expect_error(quelmaro::CA(missing), paste0("column '", column, "', row 'r2'.*not a number"))
  }
})

test_that("factor codes, characters, logicals and NA are answers", {
  colour <- factor(c("red", "blue", NA, "red", "blue", "green", "red", "green"))
  answers <- data.frame(colour = colour,
                        size = c("s", "l", "l", "s", "s", "l", "s", "l"),
                        round = c(TRUE, FALSE, TRUE, TRUE, FALSE, FALSE, TRUE, FALSE))
  res <- quelmaro::MCA(answers, threads = 1)
  # levels in their factor's order, the missing answers' "NA" after them
  expect_identical(rownames(res$var$coord),
                   c("blue", "green", "red", "NA", "l", "s", "FALSE", "TRUE"))
  explicit <- answers
  explicit$colour <- factor(ifelse(is.na(colour), "NA", as.character(colour)),
                            levels = c(levels(colour), "NA"))
  explicit$size <- factor(explicit$size)
  explicit$round <- factor(explicit$round)
  again <- quelmaro::MCA(explicit, threads = 1)
  expect_identical(again$var$coord, res$var$coord)
  expect_identical(again$ind$coord, res$ind$coord)
  # an answer shared by two questions is labelled with its question
  twice <- data.frame(a = factor(c("yes", "no", "yes", "no")),
                      b = factor(c("yes", "yes", "no", "no")),
                      c = factor(c("x", "y", "x", "x")))
  expect_identical(rownames(quelmaro::MCA(twice, threads = 1)$var$coord),
                   c("a_no", "a_yes", "b_no", "b_yes", "x", "y"))
})

test_that("the figures are the same bytes on any number of threads", {
  needs("FactoMineR")
  data("poison", package = "FactoMineR", envir = environment())
  figures <- function(r) {
    r$call$call <- NULL
    r
  }
  one <- figures(quelmaro::MCA(poison[, 3:10], threads = 1))
  for (n in c(2, 7)) expect_identical(figures(quelmaro::MCA(poison[, 3:10], threads = n)), one)
  # a table past the dense solver's size: the Lanczos iterations
  set.seed(3)
  cells <- Matrix::rsparsematrix(1500, 1200, nnz = 30000, rand.x = function(n) rpois(n, 2) + 1)
  cells <- cells + Matrix::sparseMatrix(i = 1:1500, j = rep_len(1:1200, 1500), x = 1)
  one <- figures(quelmaro::CA(cells, ncp = 4, threads = 1))
  expect_identical(figures(quelmaro::CA(cells, ncp = 4, threads = 6)), one)
})
