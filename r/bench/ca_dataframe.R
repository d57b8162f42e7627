# The correspondence analysis of a large data.frame of counts from R: N rows
# by J integer columns of small random counts, the time of CA() alone and
# the process's resident memory before it and at its peak.
#   Rscript ca_dataframe.R N J THREADS [RUNS]
# Prints one line a run: seconds, RSS before and peak RSS in MB.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "memory.R"))
suppressPackageStartupMessages(library(quelmaro))
args <- as.integer(commandArgs(TRUE))
n <- args[1]
columns <- args[2]
threads <- args[3]
runs <- if (length(args) > 3) args[4] else 1L
set.seed(1)
# Each row's counts lean to the columns near a row's own place, so that the
# table has structure; one more in the row's own column, so no row is empty.
counts <- as.data.frame(lapply(seq_len(columns), function(j) {
  centre <- (seq_len(n) %% columns) + 1L
  rpois(n, 1 + 3 * (abs(centre - j) < 3)) + as.integer(centre == j)
}), col.names = paste0("c", seq_len(columns)))
timedRuns(sprintf("CA of a data.frame %d x %d, %d threads", n, columns, threads), runs,
          function() quelmaro::CA(counts, threads = threads))
