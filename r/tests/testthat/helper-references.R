# What the tests share: the reference packages they compare with, and the
# comparison of a result with FactoMineR's, component by component.

# Skips a test whose reference package is missing, or fails it where
# QUELMARO_TESTS_STRICT is set (the project's CI, which installs them).
needs <- function(package) {
  if (requireNamespace(package, quietly = TRUE)) return(invisible(TRUE))
  if (nzchar(Sys.getenv("QUELMARO_TESTS_STRICT")))
    stop("the reference package ", package, " is not installed")
  skip(paste(package, "is not installed"))
}

# Each factor's sign in `ours` against `theirs`, from the coordinates of the
# table `main` (a factor's sign is arbitrary).
factorSigns <- function(ours, theirs, main) {
  sign(colSums(ours[[main]]$coord * theirs[[main]]$coord))
}

# Expects `ours` to hold every component of `theirs` (but `call`'s own, and
# those listed in `absent`) with the same class, shape and names, and the same
# figures within `tolerance`, the sign of each factor aligned.
expectSameAnalysis <- function(ours, theirs, main, tolerance = 1e-10, absent = character(0)) {
  expect_identical(class(ours), class(theirs))
  expect_identical(setdiff(names(theirs), names(ours)), character(0))
  expect_identical(setdiff(names(theirs$call), c(names(ours$call), absent)), character(0))
  expect_identical(dimnames(ours$eig), dimnames(theirs$eig))
  expect_lt(max(abs(ours$eig - theirs$eig)), tolerance)
  signs <- factorSigns(ours, theirs, main)
  signed <- c("coord", "v.test", "U", "V")
  for (part in setdiff(names(theirs), c("eig", "call"))) {
    expect_identical(names(ours[[part]]), names(theirs[[part]]), label = part)
    for (figure in names(theirs[[part]])) {
      what <- paste0(part, "$", figure)
      x <- ours[[part]][[figure]]
      y <- theirs[[part]][[figure]]
      expect_identical(dim(x), dim(y), label = what)
      expect_identical(dimnames(x), dimnames(y), label = what)
      expect_identical(names(x), names(y), label = what)
      if (figure %in% signed && is.matrix(x)) x <- sweep(x, 2, signs, "*")
      expect_lt(max(abs(x - y)), tolerance, label = what)
    }
  }
  for (margin in c("marge.row", "marge.col")) {
    expect_identical(names(ours$call[[margin]]), names(theirs$call[[margin]]), label = margin)
    expect_lt(max(abs(ours$call[[margin]] - theirs$call[[margin]])), tolerance, label = margin)
  }
  for (same in c("ncp", "N", "row.w", "row.sup", "col.sup", "ind.sup", "quali.sup",
                 "quanti.sup", "quali", "excl")) {
    if (!same %in% absent)
      expect_equal(ours$call[[same]], theirs$call[[same]], label = paste0("call$", same))
  }
}
