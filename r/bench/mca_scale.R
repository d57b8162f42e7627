# The multiple correspondence analysis of a large questionnaire from R:
# N respondents by Q factors of L levels each, drawn at random, the time of
# MCA() alone and the process's resident memory before it and at its peak.
#   Rscript mca_scale.R N Q L THREADS [RUNS]
# Prints one line a run: seconds, RSS before and peak RSS in MB.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "memory.R"))
# Loaded before the clock starts: the time is the analysis's.
suppressPackageStartupMessages({
  library(Matrix)
  library(quelmaro)
})
args <- as.integer(commandArgs(TRUE))
n <- args[1]
q <- args[2]
levels <- args[3]
threads <- args[4]
runs <- if (length(args) > 4) args[5] else 1L
set.seed(1)
answers <- as.data.frame(lapply(seq_len(q), function(j)
  structure(sample.int(levels, n, replace = TRUE), levels = paste0("a", seq_len(levels)),
            class = "factor")), col.names = paste0("q", seq_len(q)))
timedRuns(sprintf("MCA %d x %d, %d levels, %d threads", n, q, levels, threads), runs,
          function() quelmaro::MCA(answers, threads = threads))
