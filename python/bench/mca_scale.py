"""quelmaro.MCA().fit on a categorical DataFrame against quelmaro-export
--mca on the same questionnaire as CSV, run alternately, medians of RUNS:
the fit's time (the reading excluded) and peak RSS beside the command's
whole run; the respondents' figures kept by both.

    python3 mca_scale.py QUESTIONNAIRE.csv QUELMARO_EXPORT [RUNS] [THREADS]

QUESTIONNAIRE.csv as bench/mca_generate makes it (1000000 40 5)."""
import sys

from common import arguments, load, median, python_fit, timed

READ = '''
import pandas as pd, quelmaro
data = pd.read_csv(%r, index_col=0, dtype="category")
size = data.memory_usage(index=True, deep=True).sum()
before = status("VmRSS")
'''


def main():
    path, exe, runs, threads = arguments(__doc__)
    opts = ["--threads", threads] if threads else []
    rows = {}
    for respondents in (False, True):
        fit = "quelmaro.MCA(threads=%s, respondents=%s).fit(data)" % (threads, respondents)
        flag = [] if respondents else ["--no-individuals"]
        fits, commands = [], []
        for _ in range(runs):
            fits.append(python_fit(READ % path, fit))
            commands.append(timed([exe, "--mca", path, *opts, *flag, "-o", "/dev/null",
                                   "--force"]))
        rows[respondents] = (fits, commands)
    print("load average %s; threads %s; %d runs each, medians" % (" ".join(load()),
                                                                   threads or "all", runs))
    for respondents, (fits, commands) in rows.items():
        f_s = median([f["seconds"] for f in fits])
        peak = median([f["peak_bytes"] for f in fits])
        before = median([f["before_bytes"] for f in fits])
        size = fits[0]["input_bytes"]
        c_s, c_peak = median([c[0] for c in commands]), median([c[1] for c in commands])
        print("respondents %s: fit %.2f s, peak RSS %.0f MB (DataFrame %.0f MB, process before "
              "the fit %.0f MB, growth %.0f MB); command %.2f s, %.0f MB; fit / command %.2f"
              % ("kept" if respondents else "left out", f_s, peak / 1e6, size / 1e6,
                 before / 1e6, (peak - before) / 1e6, c_s, c_peak / 1e6, f_s / c_s))


if __name__ == "__main__":
    main()
