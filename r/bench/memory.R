# What the benchmarks share: the process's resident memory (VmRSS) and its
# peak (VmHWM) in MB, and a run timed with both.
memory <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}

# Runs `analyse()` `runs` times, printing `what`, its seconds, the RSS before
# the first run and the peak after each.
timedRuns <- function(what, runs, analyse) {
  invisible(gc())
  before <- memory("VmRSS")
  for (run in seq_len(runs)) {
    seconds <- system.time(analyse())[["elapsed"]]
    cat(sprintf("%s: %.2f s, RSS before %.0f MB, peak %.0f MB\n", what, seconds, before,
                memory("VmHWM")))
    invisible(gc())
  }
}
