# Every figure of CA() and MCA() against FactoMineR's on its own data sets
# (and factoextra's housetasks), with supplementary rows, columns,
# respondents and variables: the same components, shapes and names, the same
# figures within 1e-10, each factor's sign aligned.

test_that("CA agrees with FactoMineR", {
  needs("FactoMineR")
  needs("factoextra")
  data("children", package = "FactoMineR", envir = environment())
  data("housetasks", package = "factoextra", envir = environment())
  counts <- children[1:14, 1:5]
  counts$age <- c(31, 45, 52, 38, 60, 29, 41, 47, 55, 33, 36, 58, 44, 50)
  counts$area <- factor(rep(c("north", "south", "east"), length.out = 14))
  cases <- list(
    children = list(X = children, row.sup = 15:18, col.sup = 6:8),
    housetasks = list(X = housetasks),
    housetasks_matrix = list(X = as.matrix(housetasks), ncp = 2, row.sup = 13),
    variables = list(X = counts, quanti.sup = 6, quali.sup = 7))
  for (name in names(cases)) {
    args <- cases[[name]]
    ours <- do.call(quelmaro::CA, args)
    theirs <- do.call(FactoMineR::CA, c(args, graph = FALSE))
    # FactoMineR tests its supplementary categories; not computed here.
    if (!is.null(theirs$quali.sup)) theirs$quali.sup$v.test <- NULL
    expect_s3_class(ours, "CA")
    expectSameAnalysis(ours, theirs, "row")
  }
  # the supplementary variables named instead of numbered
  named <- quelmaro::CA(counts, quanti.sup = "age", quali.sup = "area")
  numbered <- quelmaro::CA(counts, quanti.sup = 6, quali.sup = 7)
  expect_identical(named[c("quanti.sup", "quali.sup", "row")],
                   numbered[c("quanti.sup", "quali.sup", "row")])
})

test_that("MCA agrees with FactoMineR", {
  needs("FactoMineR")
  data("tea", package = "FactoMineR", envir = environment())
  data("poison", package = "FactoMineR", envir = environment())
  missing <- poison[, 5:9]
  missing$Nausea[c(3, 17, 40)] <- NA
  cases <- list(
    tea = list(X = tea, quanti.sup = 19, quali.sup = 20:36),
    poison = list(X = poison, ind.sup = 51:55, quanti.sup = 1:2, quali.sup = 3:4),
    poison_three = list(X = poison[, 3:10], ncp = 3),
    missing_answers = list(X = missing))
  for (name in names(cases)) {
    args <- cases[[name]]
    ours <- do.call(quelmaro::MCA, args)
    if (name == "missing_answers") {
      # A missing answer is the category "NA", after the question's others.
      args$X$Nausea <- factor(ifelse(is.na(args$X$Nausea), "NA", as.character(args$X$Nausea)),
                              levels = c(levels(args$X$Nausea), "NA"))
    }
    theirs <- do.call(FactoMineR::MCA, c(args, graph = FALSE))
    expect_s3_class(ours, "MCA")
    # Xtot, the whole indicator table, and col.sup, its supplementary
    # columns, are not kept.
    expectSameAnalysis(ours, theirs, "var", absent = c("Xtot", "col.sup"))
  }
})
