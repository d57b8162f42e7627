// What the shared library exports: the interface's functions and the
// classes whose code or type a caller shares with it (the exceptions, the
// respondents' walk). Everything else in libquelmaro.so is hidden, so that
// its engines' symbols never meet those of another library in the same
// process (an R or Python session loads many).
#pragma once

#if defined(__GNUC__)
#define QUELMARO_API __attribute__((visibility("default")))
#else
#define QUELMARO_API
#endif
