#pragma once

namespace ardel {

// Elapsed wall-clock milliseconds since an arbitrary start, as a double.
double elapsed_milliseconds();

// Processor time used by the calling thread, in milliseconds, as a double.
double thread_processor_milliseconds();

}  // namespace ardel
