#pragma once

namespace QNBackend {

// `skidline-backend op --operator HOST:PORT --token-file FILE COMMAND ...` (the words after "op"):
// calls the operator endpoint and prints its answer. Exit status 0 for a success, 1 for a refusal or
// no answer, 2 for bad usage.
int RunOperatorCommand(int argc, char** argv);

}  // namespace QNBackend
