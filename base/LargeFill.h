#pragma once
// Advice for a large block of new memory that is about to be filled (a
// picture's pixels, a list of tens of thousands of items): ask the kernel
// for huge pages, so that its first touch costs a few faults per 2 MB
// rather than one per 4 KB page (in a virtual machine each of those can
// cost ten microseconds or more).
//
// Only the whole 2 MB blocks inside the range are advised, only for a range
// of 8 MB or more, and only where the system has twice that much free in
// 2 MB blocks already: otherwise the first touch would wait while the
// kernel compacts memory to make them. Only advice; ignored where not
// offered.

#include <cstddef>

void AdviseLargeFill(void* data, size_t bytes);
