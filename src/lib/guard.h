// The library's error contract kept at its edge: whatever an engine or a
// step throws leaves a public entry as an InputError or a RunError
// (quelmaro/error.h), and a progress callback's "stop" as RunError
// (Reason::Stopped).
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "ca/engine.h"
#include "export/tables/fault_text.h"
#include "fault/fault.h"
#include "lib/analyse_double.h"
#include "lib/analyse_exact.h"
#include "mca/mca.h"
#include "quelmaro/error.h"
#include "quelmaro/run.h"

namespace quelmaro::lib {

// Thrown by a progress callback's adapter when the callback returns false.
struct Stopped {};

// The engine's progress hook for a callback that may ask to stop; none for
// none.
inline std::function<void(const std::string&)> stoppable(const Progress& progress) {
  if (!progress) return {};
  return [&progress](const std::string& what) {
    if (!progress(what)) throw Stopped{};
  };
}

// Tells the callback, when there is one, and stops when it says so.
inline void report(const Progress& progress, const char* what) {
  if (progress && !progress(what)) throw Stopped{};
}

// Runs `run`, turning every other failure into the two public kinds.
template <class Run>
auto guarded(Run&& run) -> decltype(run()) {
  using Origin = InputError::Origin;
  try {
    return std::forward<Run>(run)();
  } catch (const Error&) {
    throw;
  } catch (const Stopped&) {
    throw RunError(RunError::Reason::Stopped, "stopped");
  } catch (const SelectionError& e) {
    throw InputError(Origin::Options, e.what());
  } catch (const DoubleTableError& e) {
    throw InputError(Origin::Table, e.what());
  } catch (const ca::EngineError& e) {
    throw InputError(Origin::Table, e.what());
  } catch (const mca::AnalysisError& e) {
    throw InputError(Origin::Table, e.what());
  } catch (const RunEnd& end) {
    throw InputError(Origin::Table, companion::faultText(end.diagnostic));
  } catch (const std::bad_alloc&) {
    throw RunError(RunError::Reason::OutOfMemory, "out of memory");
  } catch (const std::exception& e) {
    throw RunError(RunError::Reason::Failed, e.what());
  } catch (...) {
    throw RunError(RunError::Reason::Failed, "an unknown failure");
  }
}

}  // namespace quelmaro::lib
