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
    variables = list(X = counts, quanti.sup = 6, quali.sup = 7),
    variables_and_rows = list(X = counts, row.sup = c(2, 9), quanti.sup = 6, quali.sup = 7))
  for (name in names(cases)) {
    args <- cases[[name]]
    ours <- do.call(quelmaro::CA, args)
    theirs <- do.call(FactoMineR::CA, c(args, graph = FALSE))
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

test_that("MCA with categories left out agrees with FactoMineR's specific MCA", {
  needs("FactoMineR")
  data("tea", package = "FactoMineR", envir = environment())
  data("poison", package = "FactoMineR", envir = environment())
  cases <- list(
    poison = list(X = poison, ind.sup = 51:55, quanti.sup = 1:2, quali.sup = 3:4,
                  excl = c(1, 5, 8)),
    poison_named = list(X = poison[, 5:15], excl = c("Abdo_n", "Nausea_n")),
    tea = list(X = tea, quanti.sup = 19, quali.sup = 20:36,
               excl = c("Not.tea time", "Not.friends", "home")))
  for (name in names(cases)) {
    args <- cases[[name]]
    ours <- do.call(quelmaro::MCA, args)
    theirs <- do.call(FactoMineR::MCA, c(args, graph = FALSE))
    junk <- theirs$call$excl
    expect_identical(ours$call$excl, junk, label = name)
    expect_s3_class(ours$eig, "data.frame")
    # A category left out lies at its respondents' barycentre, its standard
    # coordinate there their mean coordinate over each eigenvalue:
    # FactoMineR's own svd$V has it within 1e-7 only.
    codes <- do.call(cbind, lapply(theirs$call$X[theirs$call$quali], function(f)
      sapply(levels(f), function(l) as.numeric(f == l))))
    active <- setdiff(seq_len(nrow(args$X)), args$ind.sup)
    z <- codes[active, junk, drop = FALSE]
    centres <- sweep(t(z) %*% theirs$ind$coord / colSums(z), 2, theirs$eig[1:5, 1], "/")
    expect_lt(max(abs(theirs$svd$V[junk, ] - centres)), 1e-7, label = name)
    theirs$svd$V[junk, ] <- centres
    # FactoMineR projects supplementary individuals with the categories left
    # out too, unlike its active ones, and gives them no cos2: here they are
    # placed as an active one with the same answers is (below).
    theirs$ind.sup <- NULL
    expectSameAnalysis(ours, theirs, "var", absent = c("Xtot", "col.sup"))
  }
  # Supplementary individuals who answered as the first three active ones
  # lie where FactoMineR places those.
  copied <- rbind(poison[1:50, 5:15], poison[1:3, 5:15])
  rownames(copied) <- NULL
  ours <- quelmaro::MCA(copied, ind.sup = 51:53, excl = c(1, 5, 8))
  theirs <- FactoMineR::MCA(copied, ind.sup = 51:53, excl = c(1, 5, 8), graph = FALSE)
  signs <- factorSigns(ours, theirs, "var")
  expect_lt(max(abs(sweep(ours$ind.sup$coord, 2, signs, "*") - theirs$ind$coord[1:3, ])), 1e-10)
  expect_lt(max(abs(ours$ind.sup$cos2 - theirs$ind$cos2[1:3, ])), 1e-10)
})
