# Ctrl-C during a long run: R's interrupt, caught as one, and the session
# goes on (another analysis runs). The run is in a child R, sent SIGINT.

test_that("an interrupt stops a long run and the session goes on", {
  skip_on_os("windows")
  folder <- tempfile("interrupt")
  dir.create(folder)
  script <- file.path(folder, "run.R")
  pid <- file.path(folder, "pid")
  out <- file.path(folder, "out")
  writeLines(c(
    "set.seed(1)",
    "cells <- Matrix::rsparsematrix(100000, 50000, nnz = 3e6, rand.x = function(n) rpois(n, 2) + 1)",
    "cells <- cells + Matrix::sparseMatrix(i = 1:100000, j = rep_len(1:50000, 100000), x = 1)",
    "writeLines(as.character(Sys.getpid()), commandArgs(TRUE)[1])",
    "runs <- 0",
    "stopped <- tryCatch({",
    "  repeat { quelmaro::CA(cells, ncp = 20, threads = 2); runs <- runs + 1 }",
    "}, interrupt = function(e) TRUE)",
    "small <- quelmaro::CA(matrix(c(4, 2, 7, 1, 5, 3, 6, 2, 8), 3), threads = 2)",
    "writeLines(c(if (isTRUE(stopped)) 'interrupted', paste('runs', runs),",
    "             paste('after', nrow(small$eig))), commandArgs(TRUE)[2])"), script)
  libraries <- paste(.libPaths(), collapse = .Platform$path.sep)
  system2(file.path(R.home("bin"), "Rscript"), c(script, pid, out), wait = FALSE,
          env = paste0("R_LIBS=", libraries), stdout = FALSE, stderr = FALSE)
  waitFor <- function(file, seconds) {
    for (i in seq_len(seconds * 10)) {
      if (file.exists(file) && length(readLines(file))) return(TRUE)
      Sys.sleep(0.1)
    }
    FALSE
  }
  expect_true(waitFor(pid, 120))
  Sys.sleep(1.5)
  tools::pskill(as.integer(readLines(pid)), tools::SIGINT)
  expect_true(waitFor(out, 120))
  lines <- readLines(out)
  expect_identical(lines[1], "interrupted")
  expect_identical(lines[3], "after 2")
})
