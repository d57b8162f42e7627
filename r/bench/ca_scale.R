# The correspondence analysis of a large sparse table from R: the time of
# CA() alone on a dgCMatrix read from a Matrix Market file, and the
# process's resident memory before it and at its peak.
#   Rscript ca_scale.R TABLE.mtx THREADS [RUNS [NCP]]
# Prints one line a run: seconds, RSS before and peak RSS in MB.
args <- commandArgs(TRUE)
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "memory.R"))
# Loaded before the clock starts: the time is the analysis's.
suppressPackageStartupMessages({
  library(Matrix)
  library(quelmaro)
})
# The table as an .rds beside the file (made once), far quicker to load than
# the Matrix Market text.
cached <- paste0(args[1], ".rds")
if (!file.exists(cached))
  saveRDS(methods::as(Matrix::readMM(args[1]), "CsparseMatrix"), cached, compress = FALSE)
table <- readRDS(cached)
threads <- as.integer(args[2])
runs <- if (length(args) > 2) as.integer(args[3]) else 1L
ncp <- if (length(args) > 3) as.integer(args[4]) else 5L
timedRuns(sprintf("CA %d x %d, %d nonzeros, %d factors, %d threads", nrow(table), ncol(table),
                  length(table@x), ncp, threads),
          runs, function() quelmaro::CA(table, ncp = ncp, threads = threads))
