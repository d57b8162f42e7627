# The R examples of the repository's README and docs/: every ```r block of a
# document runs, in the document's order and one environment. Skipped where
# the tests run without the repository around them (R CMD check of the
# tarball, which holds r/ alone).

repositoryDocuments <- function() {
  root <- normalizePath(file.path(getwd(), "..", "..", ".."), mustWork = FALSE)
  readme <- file.path(root, "README.md")
  if (!file.exists(readme) || !dir.exists(file.path(root, "r"))) return(character())
  c(readme, sort(Sys.glob(file.path(root, "docs", "*.md"))))
}

# The code of each ```r block of the file at `path`, as one string a block.
rBlocks <- function(path) {
  lines <- readLines(path, encoding = "UTF-8", warn = FALSE)
  blocks <- list()
  inside <- FALSE
  for (line in lines) {
    if (!inside && line == "```r") {
      inside <- TRUE
      current <- character()
    } else if (inside && line == "```") {
      inside <- FALSE
      blocks[[length(blocks) + 1]] <- paste(current, collapse = "\n")
    } else if (inside) {
      current <- c(current, line)
    }
  }
  unlist(blocks)
}

test_that("the README and docs/ show R examples, and each runs", {
  documents <- repositoryDocuments()
  if (length(documents) == 0) skip("not run from the repository")
  shown <- 0
  for (document in documents) {
    blocks <- rBlocks(document)
    where <- new.env(parent = globalenv())
    for (k in seq_along(blocks)) {
      shown <- shown + 1
      failure <- tryCatch({
        capture.output(eval(parse(text = blocks[[k]]), envir = where))
        NULL
      }, error = conditionMessage)
      expect_null(failure, info = paste(basename(document), "R block", k))
    }
  }
  expect_gt(shown, 0)
})
