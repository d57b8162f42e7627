# Runs the package's tests (R CMD check, or Rscript from this folder).
library(testthat)
library(quelmaro)
test_check("quelmaro")
