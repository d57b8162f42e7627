# Inputs the analyses cannot take stop with an R error: the library's own
# message, naming the place, for a table or questionnaire it refuses; the
# package's for arguments R alone sees.

counts <- matrix(c(4, 2, 7, 1, 5, 3, 6, 2, 8), 3, 3,
                 dimnames = list(c("a", "b", "c"), c("x", "y", "z")))
integers <- counts
storage.mode(integers) <- "integer"

test_that("a table the library refuses stops with its message", {
  cases <- list(
    list(quote(quelmaro::CA(replace(counts, 4, -1))), "column 'y', row 'a'.*not a count"),
    list(quote(quelmaro::CA(replace(counts, 4, NA))), "column 'y', row 'a'.*not a number"),
    list(quote(quelmaro::CA(replace(integers, 4, NA))), "column 'y', row 'a'.*not a number"),
    list(quote(quelmaro::CA(replace(counts, 4, Inf))), "column 'y', row 'a'"),
    list(quote(quelmaro::CA(replace(counts, c(2, 5, 8), 0))), "no counts.*'b'"),
    list(quote(quelmaro::CA(Matrix::Matrix(replace(counts, c(2, 5, 8), 0), sparse = TRUE))),
         "no counts.*'b'"),
    list(quote(quelmaro::CA(counts, row.sup = 1:2)), "fewer than 2 active"),
    list(quote(quelmaro::MCA(data.frame(a = factor(c("u", "v", "u")),
                                        b = factor(c("k", "k", "k"))))),
         "question 'b' has one answer only"),
    list(quote(quelmaro::MCA(data.frame(a = factor(c("u", "v", "u"), levels = c("u", "v", "w")),
                                        b = factor(c("p", "q", "q"))))),
         "question 'a': answer 'w' is given by no active respondent"),
    list(quote(quelmaro::MCA(data.frame(a = factor(c("u", "v", "u")), b = factor(c("p", "q", "q"))),
                             excl = 1:2)),
         "question 'a': every category is left out"))
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
})

test_that("arguments the package cannot take stop before the run", {
  answers <- data.frame(a = factor(c("u", "v", "u")), b = factor(c("p", "q", "q")))
  cases <- list(
    list(quote(quelmaro::CA(counts, row.sup = 4)), "row.sup holds indices from 1 to 3"),
    list(quote(quelmaro::CA(counts, col.sup = c(1, 1))), "col.sup names an index twice"),
    list(quote(quelmaro::CA(counts, ncp = 0)), "ncp is a whole number"),
    list(quote(quelmaro::CA(counts, threads = -2)), "threads is a whole number"),
    list(quote(quelmaro::CA(counts, graph = TRUE)), "graph = TRUE is not drawn"),
    list(quote(quelmaro::CA(counts, quanti.sup = 1)), "name columns of a data.frame"),
    list(quote(quelmaro::CA(letters)), "not character"),
    list(quote(quelmaro::CA(data.frame(n = 1:3, s = c("a", "b", "c")))),
         "column 's' is not counts"),
    list(quote(quelmaro::CA(data.frame(n = 1:3, m = 3:1), quali.sup = "f")),
         "quali.sup: no column named 'f'"),
    list(quote(quelmaro::MCA(counts)), "X is a data.frame of factors"),
    list(quote(quelmaro::MCA(answers, excl = 5)), "excl holds indices from 1 to 4"),
    list(quote(quelmaro::MCA(answers, excl = "w")), "excl: no active category named 'w'"),
    list(quote(quelmaro::MCA(answers, excl = c("u", "u"))), "excl names a category twice"),
    list(quote(quelmaro::MCA(data.frame(answers, n = 1:3))), "column 'n' is integer"),
    list(quote(quelmaro::MCA(answers, quanti.sup = "m")), "no column named 'm'"),
    list(quote(quelmaro::MCA(answers, quanti.sup = 1, quali.sup = 1)),
         "quanti.sup column 'a' is not numeric|both"))
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
})

test_that("ncp beyond what the table holds is lowered, with a warning when asked for", {
  expect_silent(res <- quelmaro::CA(counts))
  expect_identical(ncol(res$row$coord), 2L)
  expect_warning(quelmaro::CA(counts, ncp = 4), "2 factors")
})
