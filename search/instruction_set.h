#pragma once

#include <vector>

namespace ardel {

// The instruction sets the search kernels are compiled for. Every variant gives the same bits:
// lanes only change how many sums run side by side.
enum class InstructionSet { kBaseline, kAvx2 };

const char* instruction_set_name(InstructionSet set);

// The variants compiled into this build that the running machine can execute, baseline first.
std::vector<InstructionSet> runnable_instruction_sets();

// The one variant every kernel uses in this run: the last runnable one. Decided once.
InstructionSet chosen_instruction_set();

}  // namespace ardel
