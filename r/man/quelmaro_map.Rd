% The help page of quelmaro_map(): the factor map of a result, as SVG.
\name{quelmaro_map}
\alias{quelmaro_map}
\title{The factor map of a correspondence analysis, as quelmaro-export draws it}
\description{
  Draws the map of two factors of a result of \code{\link{CA}} or
  \code{\link{MCA}} as an SVG picture: the very bytes the command
  \code{quelmaro-export} writes as \code{map-H-V.svg} (for an MCA, the
  categories' map, or with \code{respondents = TRUE} the respondents'
  \code{respondents-H-V.svg}) for the same table and options. The picture is
  returned as a string or written to a file.
}
\usage{
quelmaro_map(res, axes = c(1, 2), file = NULL, labels = NULL, map = "symmetric",
             colour.by = "kind", width = 800, font.size = 13,
             category.labels = c("short", "full"), respondents = FALSE,
             input = NULL)
}
\arguments{
  \item{res}{a result of this package's \code{CA()} or \code{MCA()}, as
    returned or saved and read again: the analysis is run again from its
    \code{call} component (the table and the choices), which gives the same
    figures to the bit, for the library to draw.}
  \item{axes}{the factors across and up, \code{h < v}, at most the factors
    computed (\code{ncp}).}
  \item{file}{\code{NULL} to return the SVG text, or the name of the file to
    write it to (replaced if it exists).}
  \item{labels}{the points labelled in each kind, those contributing most
    to the map's two factors first: \code{NULL} (all of a kind of up to 200
    marks, else 50, as the map's area allows), a count (\code{0}: plain
    marks) or \code{"all"}; the command's \code{--labels}.}
  \item{map}{the map kind, the command's \code{--map}: \code{"symmetric"}
    (both kinds at principal coordinates), \code{"rowprincipal"} or
    \code{"colprincipal"} (the other kind at standard coordinates),
    \code{"rowgreen"} or \code{"colgreen"} (Greenacre's contribution
    biplots).}
  \item{colour.by}{what the marks' fill shows: \code{"kind"},
    \code{"contribution"} or \code{"cos2"} (\code{--colour-by}).}
  \item{width}{the picture's width in pixels when its data are wider than
    tall, 300 to 4000 (\code{--width}).}
  \item{font.size}{the labels' size in pixels, 6 to 48
    (\code{--font-size}).}
  \item{category.labels}{for an MCA: \code{"short"}, the answer alone where
    no other question has it, or \code{"full"}, \code{question=answer}
    (\code{--category-labels}).}
  \item{respondents}{for an MCA: the respondents' map (unlabelled unless
    \code{labels} asks) instead of the categories'; drawn for up to 100,000
    respondents.}
  \item{input}{the table's name in the map's title and description, as the
    command gives its file's name; \code{NULL}: the expression \code{X} was
    given as to \code{CA()} or \code{MCA()}.}
}
\value{
  The SVG file's text (a character string, UTF-8) when \code{file} is
  \code{NULL}; otherwise \code{file}, invisibly, once written.
}
\seealso{\code{\link{CA}}, \code{\link{MCA}}}
\examples{
tab <- matrix(c(12, 3, 4, 9, 20, 1, 45, 2, 33, 5, 60, 22, 25, 2, 1, 40), 4,
              byrow = TRUE, dimnames = list(c("anjou", "beaujolais", "bordeaux",
              "chablis"), c("dry", "sweet", "red", "white")))
res <- CA(tab, ncp = 2)
svg <- quelmaro_map(res, labels = 3)
substr(svg, 1, 38)
quelmaro_map(res, c(1, 2), file = file.path(tempdir(), "map-1-2.svg"))
}
