# quelmaro_map() draws the very bytes quelmaro-export writes for the same
# table and options (a CA with supplementary points, an MCA's categories and
# respondents), returns them or writes them to a file, and refuses what it
# cannot draw. The command is $QUELMARO_EXPORT (or quelmaro-export on the
# PATH); without it the test is skipped, or fails where QUELMARO_TESTS_STRICT
# is set.

commandPath <- function() {
  exe <- Sys.getenv("QUELMARO_EXPORT")
  if (!nzchar(exe)) exe <- Sys.which("quelmaro-export")
  if (nzchar(exe) && file.exists(exe)) return(unname(exe))
  if (nzchar(Sys.getenv("QUELMARO_TESTS_STRICT")))
    stop("quelmaro-export is missing (set QUELMARO_EXPORT)")
  skip("quelmaro-export is missing")
}

# Runs the command in `dir`, its exit status 0 expected.
runCommand <- function(dir, args) {
  exe <- commandPath()
  old <- setwd(dir)
  on.exit(setwd(old))
  out <- suppressWarnings(system2(exe, args, stdout = TRUE, stderr = TRUE))
  expect_null(attr(out, "status"), label = paste(c(args, out), collapse = " "))
}

fileBytes <- function(path) readBin(path, "raw", file.info(path)$size)

test_that("a CA's map is the command's, returned or written", {
  tab <- matrix(c(12, 3, 4, 9, 30, 20, 1, 45, 2, 3, 33, 5, 60, 22, 4, 25, 2, 1, 40, 0,
                  18, 4, 52, 6, 2, 14, 9, 0, 35, 1, 22, 3, 8, 31, 5, 6, 24, 2, 28, 7),
                8, byrow = TRUE,
                dimnames = list(c("anjou", "beaujolais", "bordeaux", "chablis", "medoc",
                                  "muscadet", "sancerre", "vouvray"),
                                c("dry", "sweet", "red", "white", "rose")))
  dir <- tempfile("map")
  dir.create(dir)
  write.csv(tab, file.path(dir, "t.csv"))
  cases <- list(list(args = character(), options = list()),
                list(args = c("--labels", "3", "--map", "colgreen", "--width", "500"),
                     options = list(labels = 3, map = "colgreen", width = 500)),
                list(args = c("--labels", "all", "--colour-by", "cos2", "--font-size", "10"),
                     options = list(labels = "all", colour.by = "cos2", font.size = 10)))
  res <- CA(tab, ncp = 3, row.sup = 4, col.sup = 5)
  for (case in cases) {
    unlink(file.path(dir, "maps"), recursive = TRUE)
    runCommand(dir, c("ca", "t.csv", "-k", "3", "--row-sup", "chablis", "--col-sup", "rose",
                      "--svg", "maps", "-o", "out.json", "--force", case$args))
    for (axes in list(c(1, 2), c(2, 3))) {
      name <- sprintf("map-%d-%d.svg", axes[1], axes[2])
      svg <- do.call(quelmaro_map, c(list(res, axes, input = "t.csv"), case$options))
      expect_type(svg, "character")
      expect_identical(charToRaw(svg), fileBytes(file.path(dir, "maps", name)), label = name)
    }
    written <- file.path(dir, "written.svg")
    expect_identical(do.call(quelmaro_map, c(list(res, c(1, 2), file = written, input = "t.csv"),
                                             case$options)), written)
    expect_identical(fileBytes(written), fileBytes(file.path(dir, "maps", "map-1-2.svg")))
  }
  # The default name is the expression the table was given as.
  expect_match(quelmaro_map(res), "<title>tab: ", fixed = TRUE)
})

test_that("an MCA's maps of the categories and the respondents are the command's", {
  answers <- data.frame(
    transport = c("bike", "car", "car", "bus", "walk", "bike", "car", "bus", "walk", "car"),
    diet = c("meat", "meat", "vegan", "meat", "vegan", "fish", "fish", "meat", "vegan", "fish"),
    sport = c("weekly", "never", "never", "daily", "daily", "weekly", "never", "never",
              "daily", "weekly"),
    region = c("north", "south", "north", "south", "north", "south", "north", "north",
               "south", "south"))
  dir <- tempfile("mca")
  dir.create(dir)
  write.csv(answers, file.path(dir, "q.csv"), row.names = FALSE)
  # The categories in the command's order: their answers' bytes.
  for (name in names(answers))
    answers[[name]] <- factor(answers[[name]], levels = sort(unique(answers[[name]]),
                                                              method = "radix"))
  runCommand(dir, c("mca", "q.csv", "--no-id", "-k", "3", "--quali-sup", "region",
                    "--category-labels", "full", "--svg", "maps", "-o", "out.json"))
  res <- MCA(answers, ncp = 3, quali.sup = 4)
  expect_identical(charToRaw(quelmaro_map(res, c(1, 3), category.labels = "full",
                                          input = "q.csv")),
                   fileBytes(file.path(dir, "maps", "map-1-3.svg")))
  expect_identical(charToRaw(quelmaro_map(res, c(1, 2), respondents = TRUE, input = "q.csv")),
                   fileBytes(file.path(dir, "maps", "respondents-1-2.svg")))
})

test_that("quelmaro_map refuses what it cannot draw, with the library's message", {
  res <- CA(matrix(c(5, 1, 2, 1, 6, 1, 2, 1, 7), 3), ncp = 2)
  expect_error(quelmaro_map(res, c(1, 3)), "factors")
  expect_error(quelmaro_map(res, c(2, 1)), "factors")
  expect_error(quelmaro_map(res, width = 100), "width")
  expect_error(quelmaro_map(res, map = "biplot"), "rowprincipal")
  expect_error(quelmaro_map(res, colour.by = "size"), "cos2")
  expect_error(quelmaro_map(res, labels = "most"), "labels")
  expect_error(quelmaro_map(res, labels = -1), "labels")
  expect_error(quelmaro_map(res, respondents = TRUE), "MCA")
  expect_error(quelmaro_map(list(eig = 1)), "CA\\(\\) or MCA\\(\\)")
})

test_that("a result saved and read again draws the same map", {
  res <- CA(matrix(c(5, 1, 2, 1, 6, 1, 2, 1, 7, 3, 3, 1), 4), ncp = 2, row.sup = 2)
  saved <- tempfile(fileext = ".rds")
  saveRDS(res, saved)
  again <- readRDS(saved)
  expect_identical(quelmaro_map(again, labels = "all"), quelmaro_map(res, labels = "all"))
  answers <- data.frame(a = factor(c("x", "y", "x", "z", "y")),
                        b = factor(c("p", "p", "q", "q", "p")),
                        c = factor(c("u", "v", "v", "u", "u")))
  res <- MCA(answers, ncp = 2, ind.sup = 5)
  saveRDS(res, saved)
  expect_identical(quelmaro_map(readRDS(saved), respondents = TRUE),
                   quelmaro_map(res, respondents = TRUE))
})
