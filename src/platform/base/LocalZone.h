#pragma once
// The process's local time zone, read once.
namespace LocalZone {
// Without TZ the C library looks at /etc/localtime again on every local-time
// conversion, under one lock for all threads: the zip reader converts each
// entry's date, so pages read on several threads at once wait on each other.
// Naming the same file in TZ keeps the zone and reads it once. Call first in
// main, before any thread starts; a TZ already set is left as it is.
void Pin();
} // namespace LocalZone
