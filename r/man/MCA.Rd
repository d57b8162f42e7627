% The help page of MCA(): the multiple correspondence analysis of a questionnaire.
\name{MCA}
\alias{MCA}
\alias{print.MCA}
\alias{summary.MCA}
\title{Multiple correspondence analysis of a questionnaire of any size}
\description{
The multiple correspondence analysis of respondents' answers to categorical
questions on the quelmaro library, with supplementary respondents, questions
and numeric variables. The arguments mean what they mean to
\code{FactoMineR::MCA}, and the result is an object of the same class,
components and names, so that scripts written for FactoMineR and the
functions of factoextra read it unchanged. Millions of respondents take
seconds and the memory of their answers and coordinates.
}
\usage{
MCA(X, ncp = 5, ind.sup = NULL, quanti.sup = NULL, quali.sup = NULL,
    excl = NULL, graph = FALSE, threads = NULL)
\method{print}{MCA}(x, \dots)
\method{summary}{MCA}(object, nb.dec = 3, nbelements = 10, ncp = 3, \dots)
}
\arguments{
\item{X}{a data.frame, one row a respondent. Every column not in
  \code{quanti.sup} is a question: a factor, read in place (its integer codes
  and levels as they are), or a character or logical column, made a factor.
  A missing answer is the category \code{"NA"} of its question. Every level
  of an active question must be the answer of some active respondent.}
\item{ncp}{the number of factors kept, at least 1. The default 5 is lowered
  without a word to what the questionnaire holds; a value given is lowered
  with a warning.}
\item{ind.sup}{indices (from 1) of the rows projected instead of analysed.}
\item{quanti.sup}{indices or names of numeric columns: each one's
  correlation with the factors (\code{$quanti.sup$coord}).}
\item{quali.sup}{indices or names of questions projected instead of
  analysed (\code{$quali.sup}).}
\item{excl}{the "junk" categories left out of the analysis (a specific
  MCA), as indices (from 1) among the active categories, in the order of
  \code{$call$marge.col}, or as their names there. The other categories
  keep their masses; those left out have no row in \code{$var}, a mass of 0
  in \code{$call$marge.col}, and their places (their respondents'
  barycentres) in \code{$svd$V}; \code{$eig} is then a data.frame with
  Benzecri's modified rates. Supplementary individuals are projected on the
  kept categories alone, so that one who answered as an active one lies
  where it does. At most 1,200 active categories.}
\item{graph}{must be \code{FALSE}: nothing is drawn here. Give the result to
  factoextra (\code{fviz_mca_var}, \code{fviz_mca_ind}, ...) to draw it.}
\item{threads}{the threads of the run: by default
  \code{getOption("mc.cores")}, else every core. The figures are the same to
  the last bit on any number of threads.}
\item{x, object}{a result of \code{MCA}.}
\item{nb.dec}{decimals of the eigenvalues \code{summary} prints.}
\item{nbelements}{how many points of each table \code{summary} prints.}
\item{\dots}{passed to \code{print} for the eigenvalues (\code{print}); unused
  (\code{summary}).}
}
\details{
A category is labelled with its answer, or \code{question_answer} where the
same answer belongs to another question too. Ctrl-C stops a run between its
steps, with R's interrupt. A questionnaire the library refuses (a question
with one category, a category no active respondent gave) stops with the
library's message, naming the question.
}
\value{
A list of class \code{c("MCA", "list")}, as \code{FactoMineR::MCA} returns:
\item{eig}{one row a non-trivial factor: its \code{eigenvalue},
  \code{percentage of variance} and \code{cumulative percentage of variance}.}
\item{call}{\code{X}, \code{marge.col} (the active categories' masses),
  \code{marge.row}, \code{ncp}, \code{row.w}, \code{excl}, \code{call},
  \code{N} (the active respondents times the active questions), \code{quali}
  (the active questions' columns), and \code{row.sup}, \code{ind.sup},
  \code{quali.sup}, \code{quanti.sup} when given. FactoMineR's \code{Xtot},
  the whole indicator table, is not kept: it grows with the respondents times
  the categories.}
\item{ind}{the active respondents' \code{coord}, \code{contrib} and
  \code{cos2}.}
\item{var}{the active categories' \code{coord}, \code{contrib}, \code{cos2}
  and \code{v.test}, and the active questions' \code{eta2}.}
\item{svd}{\code{vs} the singular values, \code{U} and \code{V} the
  respondents' and categories' standard coordinates.}
\item{ind.sup}{the supplementary respondents' \code{coord} and \code{cos2}.}
\item{quali.sup}{the supplementary categories' \code{coord}, \code{cos2},
  \code{v.test} and their questions' \code{eta2}.}
\item{quanti.sup}{\code{coord}: the numeric columns' correlations.}
}
\seealso{\code{\link{CA}}}
\examples{
answers <- data.frame(
  colour = factor(c("red", "blue", "red", "green", "blue", "red", "green", "blue")),
  size = factor(c("small", "large", "small", "large", "small", "large", "small", "large")),
  shape = factor(c("round", "round", "square", "square", "round", "square", "round", "round")),
  age = c(23, 35, 41, 29, 52, 38, 27, 44))
res <- MCA(answers, quanti.sup = "age", threads = 1)
res$eig
res$var$coord
res$quanti.sup$coord
}
\keyword{multivariate}
