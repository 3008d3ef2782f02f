#pragma once

namespace skid {

// Raises this process's soft limit on open files towards `wanted`, never past the hard limit, for
// programs that hold one socket per client (the default soft limit, 1024, is smaller than a
// thousand clients and their files). Answers the soft limit now in force.
long RaiseOpenFileLimit(long wanted);

}  // namespace skid
