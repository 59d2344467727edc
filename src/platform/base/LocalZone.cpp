/*
 * Names the system's zone file in TZ unless already set.
 */
#include "platform/base/LocalZone.h"

#include <cstdlib>

namespace LocalZone {
void Pin() { setenv("TZ", ":/etc/localtime", 0); }
} // namespace LocalZone
